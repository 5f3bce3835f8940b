#include "Files/Code/Error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM.h"
#include "Files/Code/VMFrame.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Platform/MemoryManager.h"

bool Code_Error_Occured = false;
bool g_fSuppressErrors = false;
bool g_fConversionSuppressesErrors = false;
void (*g_RuntimeErrorWatch)(const char* message, const VMExec* exec) = nullptr;
RefString* Code_Error_String = nullptr;
RefString* Display_Error_Message = nullptr;
bool Display_Error_Occurred = false;
bool aborterror = false;
bool option_aborterrors = false;
bool option_displayerrors = true;
int32_t g_ReturnCode = 0;
bool g_ShaderVorP = false;
const char* g_ShaderErrorName = nullptr;
Code_Error ErrorForm;

ErrorContextHooks ErrorContextHooks::Default()
{
    return {[](int32_t) -> const char* { return nullptr; },
            [](int32_t, int32_t) -> const char* { return nullptr; },
            [](int32_t) -> const char* { return nullptr; },
            []() -> const char* { return nullptr; },
            [] {},
            [](const char*) { return false; }};
}
ErrorContextHooks g_ErrorContextHooks = ErrorContextHooks::Default();

namespace
{
// Longest formatted message of QXError, VMError and QXprintf, and of a report text.
constexpr size_t kMessageLimit = 1023;
constexpr size_t kReportLimit = 32767;
// Longest piece one TErrStreamConsole::Output call appends.
constexpr size_t kStreamPieceLimit = 16383;
constexpr int32_t kStreamStartCapacity = 102400;
// Formats that are never cut.
constexpr size_t kNoLimit = SIZE_MAX - 4;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Where to cut `text`, which holds more than `limit` bytes, to keep at most `limit` bytes: a
// UTF-8 character the cut at `limit` would split is dropped whole.
size_t CutLength(const char* text, size_t limit)
{
    size_t cut = limit;
    // A character is at most four bytes, so at most three continuation bytes precede the cut.
    for (int i = 0; i < 3 && cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return (uint8_t(text[cut]) & 0xC0) == 0x80 ? limit : cut;
}

// Formats into `out`, cut at `limit` bytes on a character boundary. A failed format gives "".
void FormatCutV(std::string& out, size_t limit, const char* format, va_list args)
{
    out.clear();
    if (!format) return;
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return;
    // Three bytes beyond the limit show whether the cut falls inside a character.
    const size_t keep = size_t(needed) < limit + 4 ? size_t(needed) : limit + 3;
    out.resize(keep + 1);
    std::vsnprintf(out.data(), keep + 1, format, args);
    out.resize(keep);
    if (keep > limit) out.resize(CutLength(out.data(), limit));
}

__attribute__((format(printf, 3, 4))) void FormatCut(std::string& out, size_t limit, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatCutV(out, limit, format, args);
    va_end(args);
}

void ReplaceRecord(RefString** record, const char* text)
{
    if (*record) (*record)->dec();
    *record = text ? new RefString(text) : nullptr;
}

// The report text of the running event for message `message`; `action` is the action number.
std::string EventReport(const char* message, int32_t action)
{
    std::string report;
    switch (Current_Event_Type)
    {
    case 100000:
        FormatCut(report, kReportLimit,
                  "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "", action,
                  Current_Event_Number, OrEmpty(g_ErrorContextHooks.timelineName(Current_Object)), message);
        break;
    case -1:
        FormatCut(report, kReportLimit, "%s%s\n\n\n%s\n",
                  g_ShaderVorP ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                               : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                  OrEmpty(g_ShaderErrorName), message);
        break;
    case -2:
        FormatCut(report, kReportLimit, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                  OrEmpty(g_ErrorContextHooks.runningRoomName()), message);
        break;
    default:
        FormatCut(report, kReportLimit, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "",
                  action, OrEmpty(g_ErrorContextHooks.eventName(Current_Event_Type, Current_Event_Number)),
                  OrEmpty(g_ErrorContextHooks.objectName(Current_Object)), message);
        break;
    }
    return report;
}

// The dialog text of ShowForm.
std::string DialogText(const char* message)
{
    std::string text = "\r\n";
    text.append(43, '_');
    text += "\r\n";
    std::string line;
    for (const char* c = OrEmpty(message); *c; ++c)
    {
        if (*c == '\r' || *c == '\n')
        {
            text += line;
            text += "\r\n";
            line.clear();
            if (c[1] == '\r' || c[1] == '\n') ++c; // the second half of the same break
        }
        else if (*c == '\t')
            line.append(7, ' ');
        else
            line += *c;
    }
    return text + line;
}

// The report's frames: the innermost and the outermost kReportFrames entries of the stack trace,
// with one line between counting those left out, so the report of a deep stack stays short.
constexpr int32_t kReportFrames = 32;
constexpr int32_t kReportFrameLines = 2 * kReportFrames + 1;

// Fills `lines` (kReportFrameLines of them) with the report's frames, innermost first, and answers
// how many it filled; `script` gets the innermost entry's name. Throws std::bad_alloc when a
// line's text is refused.
int32_t ReportFrames(std::string* lines, const char*& script)
{
    int64_t total = 0;
    for (const SQXStackTrace* entry = SQXStackTrace::s_pStart; entry; entry = entry->next)
        ++total;
    int32_t count = 0;
    int64_t index = 0;
    for (const SQXStackTrace* entry = SQXStackTrace::s_pStart; entry; entry = entry->next, ++index)
    {
        const char* name = OrEmpty(entry->name);
        if (!script) script = name;
        if (index >= kReportFrames && index < total - kReportFrames)
        {
            if (index == kReportFrames)
                FormatCut(lines[count++], kReportLimit, "... %lld frames left out ...",
                          static_cast<long long>(total - 2 * kReportFrames));
            continue;
        }
        if (entry->line >= 0)
            FormatCut(lines[count++], kReportLimit, "%s (line %d)", name, entry->line);
        else
            lines[count++] = name;
    }
    return count;
}

// A message of QXError, VMError or QXprintf.
std::string MessageV(const char* format, va_list args)
{
    std::string message;
    FormatCutV(message, kMessageLimit, format, args);
    return message;
}

// The installed unhandled-exception handler, called as a method with self and other the global
// object and the exception's value as its one argument; answers whether it ran and, when it did,
// the exit status its result gives. Errors stay suppressed for the rest of the run. A handler
// that raises a runtime error of its own counts as not run: the exception is reported instead.
bool CallUnhandledExceptionHandler(const RValue& value, int32_t* status)
{
    if (!JS_IsCallable(&g_unhandledException)) return false;
    QXRValue result(1.0);
    QXRValue argument(value);
    QXRValue* arguments[1] = {&argument};
    try
    {
        QXKSC_CallMethod(AsInstance(g_pGlobal), AsInstance(g_pGlobal), result, 1, g_unhandledException,
                         arguments);
    }
    catch (const QXKSCException&)
    {
        return false;
    }
    g_fSuppressErrors = true;
    *status = INT32_RValue(&result);
    return true;
}

// The text of a value for the report, "" when it converts to no string.
std::string ValueText(const RValue& value)
{
    RValue text;
    text.kind = VALUE_UNSET;
    try
    {
        F_JS_ToString(&text, &value);
    }
    catch (const QXKSCException&)
    {
        // A conversion that raises leaves the text empty: the report must still be made.
    }
    std::string result = KIND_RValue(&text) == VALUE_STRING ? OrEmpty(RValue_Text(&text)) : "";
    FREE_RValue(&text);
    return result;
}

void WriteReport(TErrStreamConsole& report, const RValue& value)
{
    if (!IsKSCExceptionStruct(value))
    {
        report.Output("%s\n", ValueText(value).c_str());
        return;
    }
    const std::string frame(92, '#');
    QXObjectBase* error = value.pObj;
    RValue member;
    JS_GetOwnProperty(error, &member, "longMessage");
    const char* longMessage = KIND_RValue(&member) == VALUE_STRING ? OrEmpty(RValue_Text(&member)) : "";
    report.Output("%s\n", frame.c_str());
    report.Output("%s", longMessage);
    // The closing frame stands on a line of its own.
    const size_t length = std::strlen(longMessage);
    if (length > 0 && longMessage[length - 1] != '\n') report.Output("\n");
    report.Output("%s\n", frame.c_str());

    JS_GetOwnProperty(error, &member, "stacktrace");
    if (KIND_RValue(&member) != VALUE_ARRAY || !member.pArray) return;
    RefDynamicArrayOfRValue* entries = member.pArray;
    for (int32_t i = 0; i < Array_GetLength(entries); ++i)
    {
        const RValue* entry = Array_GetEntry(entries, i);
        report.Output("%s\n", KIND_RValue(entry) == VALUE_STRING ? OrEmpty(RValue_Text(entry)) : "");
    }
}
} // namespace

int Code_Error::Show()
{
    ShowMessage(OrEmpty(text));
    return 1;
}

namespace
{
// What a raised error counts against the instruction limit: its error object, texts and the
// search for a try cost as much as hundreds of instructions, so code that catches its own errors
// again and again (a damaged catch that raises before it unhooks its try) ends about as soon as
// a plain loop would. Without a limit nothing is counted.
constexpr int64_t kRaisedErrorInstructions = 100;

void CountRaisedError()
{
    if (g_VMInstructionLimit > 0) g_InstructionCount += kRaisedErrorInstructions;
}
} // namespace

void QXError(const char* format, ...)
{
    const auto watch = g_RuntimeErrorWatch;
    if (g_fSuppressErrors && !watch)
    {
        Code_Error_Occured = true;
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = MessageV(format, args);
    va_end(args);
    if (watch) watch(message.c_str(), g_pCurrentExec);
    if (g_fSuppressErrors)
    {
        Code_Error_Occured = true;
        return;
    }
    CountRaisedError();
    Error_Show_Action(message.c_str(), true, false);
}

void VMError(VMExec* exec, const char* format, ...)
{
    Code_Error_Occured = true;
    const auto watch = g_RuntimeErrorWatch;
    std::string message;
    if (watch || !g_fSuppressErrors)
    {
        va_list args;
        va_start(args, format);
        message = MessageV(format, args);
        va_end(args);
    }
    if (watch) watch(message.c_str(), exec ? exec : g_pCurrentExec);
    if (g_fSuppressErrors)
    {
        if (!exec) return;
        exec->position = exec->codeSize;
        g_vmErrorStop = {exec, exec->record, exec->currentInstruction};
        return;
    }
    CountRaisedError();
    Error_Show_Action(message.c_str(), true, false);
}

void QXprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = MessageV(format, args);
    va_end(args);
    dbg_csol->Output("%s", text.c_str());
}

void Error_Show_Action(const char* message, bool abort, bool show)
{
    const char* text = OrEmpty(message);
    VMExec* exec = g_pCurrentExec;
    // The interpreter frame's line and debug script name, when it has debug information; a
    // debug name of an object event ends in its action number.
    const VMDebugInfo* debug = exec ? VM::DebugInfo(exec->debugBuffer, exec->currentInstruction) : nullptr;
    char* debugName = nullptr;
    const int32_t line = debug ? VM::DebugLineNumber(debug, exec->sourceText, &debugName) : 0;
    int32_t action = Current_Action_Index + 1;
    if (debugName && std::strncmp(debugName, "ksc_Object", 10) == 0)
    {
        const char* digits = debugName + std::strlen(debugName);
        while (digits > debugName && std::isdigit(static_cast<unsigned char>(digits[-1])))
            --digits;
        if (*digits) action = int32_t(std::strtol(digits, nullptr, 10));
    }
    QXFree(debugName);

    // Made in the order of its parts; a refusal part way leaves the message alone as the report.
    std::string lines[kReportFrameLines];
    const char* script = nullptr;
    int32_t count = 0;
    std::string longMessage;
    const char* report = text;
    try
    {
        count = ReportFrames(lines, script);
        longMessage = EventReport(text, action);
        if (exec)
        {
            std::string where;
            if (debug)
                FormatCut(where, kReportLimit, " at %s (line %d) - %s\n",
                          count == 0 ? OrEmpty(exec->name) : script, line,
                          VM::DebugLine(debug, exec->sourceText));
            else
                FormatCut(where, kReportLimit, "at %s\n", OrEmpty(exec->name));
            longMessage += "\n" + where;
        }
        report = longMessage.c_str();
    }
    catch (const std::bad_alloc&)
    {
        count = 0;
    }
    if (!script) script = exec ? OrEmpty(exec->name) : "unknown";

    if (show)
    {
        Error_Show(report, abort);
        return;
    }
    // Before the game data made the global object there is no object world to hold a struct
    // (and no collector to free one): the exception carries the message itself.
    if (!g_pGlobal)
    {
        RValue value = {{0}, 0, VALUE_UNDEFINED};
        QXSetString(&value, text);
        QXKSCException exception(value);
        FREE_RValue(&value);
        throw exception;
    }
    const char* entryTexts[kReportFrameLines];
    for (int32_t i = 0; i < count; ++i)
        entryTexts[i] = lines[i].c_str();
    CInstance* self = exec ? exec->self : AsInstance(g_pGlobal);
    CInstance* other = exec ? exec->other : AsInstance(g_pGlobal);
    throw QXKSCException(self, other, text, report, script, line, entryTexts, count);
}

void Error_Show(const char* message, bool abort)
{
    if (aborterror) return;
    const char* text = OrEmpty(message);
    abort = abort || option_aborterrors;
    if (!g_fNoErrorWindow && option_displayerrors)
    {
        // STUB(renderer): ExitFullScreen, so the dialog is seen.
        if (abort)
            ShowForm(text, false);
        else
            abort = ShowForm(text, true);
    }
    g_ErrorContextHooks.clearInput();
    ReplaceRecord(&Display_Error_Message, text);
    if (!g_fSuppressErrors) rel_csol->Output("ERROR!!! :: %s\n", text);
    Display_Error_Occurred = true;
    if (abort)
    {
        aborterror = true;
        New_Room = -400; // the run stops at the end of the step; terminating needs nothing more here
    }
}

bool ShowForm(const char* message, bool allowContinue)
{
    const std::string text = DialogText(message);
    QXStrFree(ErrorForm.text);
    ErrorForm.text = QXStrDup(text.c_str());
    ErrorForm.allowContinue = allowContinue ? 1 : 0;
    // A connected debugger is handed the text and holds the game instead of the form; the game
    // then goes on.
    if (g_ErrorContextHooks.debuggerHold(text.c_str())) return false;
    return ErrorForm.Show() == 1;
}

void Code_Report_Error(int32_t kind, const char* text, int32_t position, const char* message)
{
    if (Code_Error_Occured) return;
    Code_Error_Occured = true;
    ReplaceRecord(&Code_Error_String, nullptr);

    const char* source = OrEmpty(text);
    const size_t length = std::strlen(source);
    const size_t at = position < 0 ? 0 : (size_t(position) > length ? length : size_t(position));
    int32_t line = 1;
    int32_t column = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < at; ++i)
    {
        if (source[i] == '\n')
        {
            ++line;
            column = 0;
            lineStart = i + 1;
        }
        else if (source[i] != '\r')
            ++column;
    }
    const char* lineEnd = std::strchr(source + lineStart, '\n');
    const std::string sourceLine(source + lineStart,
                                 lineEnd ? size_t(lineEnd - source) - lineStart : length - lineStart);

    std::string report;
    if (kind == 2)
        FormatCut(report, kNoLimit, "Error in expression: %s\n position %d: %s", source, column + 1,
                  OrEmpty(message));
    else
        FormatCut(report, kNoLimit, "Error in code at line %d:\n   %s\n\nat position %d: %s", line,
                  sourceLine.c_str(), column + 1, OrEmpty(message));
    ReplaceRecord(&Code_Error_String, report.c_str());
}

void QXCatchKSCException(const QXKSCException& exception)
{
    const RValue& value = exception.GetExceptionObject();
    int32_t status = 1;
    if (!CallUnhandledExceptionHandler(value, &status))
    {
        TErrStreamConsole report;
        WriteReport(report, value);
        Error_Show(report.Text(), true);
        status = 1;
    }
    g_ReturnCode = status;
    // The collector thread must not run while the process's statics are destroyed.
    EndGCThread();
    std::exit(status);
}

bool HasKSCExceptionHandler()
{
    // The walk of UnwindExceptionStack without its returns: a caller's stack stands just above
    // its callee's arguments.
    for (const VMExec* exec = g_pCurrentExec; exec; exec = exec->previous)
    {
        const VMCallRecord* record = exec->record;
        const uint8_t* top = exec->top;
        int32_t count = exec->argumentCount;
        const VMTryHandler* handler = VM_LiveTry(exec, record, top);
        for (int32_t depth = exec->callDepth; record && !handler && depth > 0; --depth)
        {
            top = reinterpret_cast<const uint8_t*>(record) + sizeof(VMCallRecord) +
                  int64_t(count) * int64_t(sizeof(RValue)) + record->padding;
            count = record->savedArgumentCount;
            record = VM_CallerRecord(exec, record);
            handler = VM_LiveTry(exec, record, top);
        }
        if (handler) return true;
    }
    return false;
}

void QXCatchUnhandledCPUException()
{
    rel_csol->Output("Unhandled native exception\n%s\n", vmGetCallStack());
    throw;
}

void CheckAllVMCallStackFrames()
{
    for (const VMExec* exec = g_pCurrentExec; exec; exec = exec->previous)
    {
        const VMCallRecord* record = exec->record;
        for (int32_t depth = exec->callDepth; record && depth >= 0; --depth)
        {
            if (record->mark != VM_CALL_RECORD_MARK)
            {
                rel_csol->Output("Corrupt call record in %s\n", OrEmpty(exec->name));
                std::abort();
            }
            record = VM_CallerRecord(exec, record);
        }
    }
}

bool ConvertStackEntryStringToDouble(void** entry, double* out, int32_t* outType, int32_t* typeSlot,
                                     int32_t newType, VMExec* exec, const char* message)
{
    const auto* value = static_cast<const RValue*>(*entry);
    const char* text = value && KIND_RValue(value) == VALUE_STRING ? OrEmpty(RValue_Text(value)) : "";
    double number = 0.0;
    if (tryParseDouble(text, &number))
    {
        *out = number;
        *entry = out;
        *outType = newType;
        *typeSlot = newType;
        return true;
    }
    QXError("unable to convert string \"%s\" to float", text);
    VMError(exec, "%s", OrEmpty(message));
    return false;
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kStreamStartCapacity),
      m_text(
          static_cast<char*>(MemoryManager::Alloc(uint64_t(kStreamStartCapacity), __FILE__, __LINE__, true)))
{
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(m_text);
}

void TErrStreamConsole::Output(const char* format, ...)
{
    // One piece buffer for every stream console: report assembly is main-thread only.
    static std::string piece;
    va_list args;
    va_start(args, format);
    FormatCutV(piece, kStreamPieceLimit, format, args);
    va_end(args);
    const size_t length = std::strlen(m_text);
    const size_t added = piece.size();
    if (length + added + 2 >= size_t(m_capacity))
    {
        const int64_t capacity = int64_t(m_capacity) + int64_t(added) + 1024;
        if (capacity > INT32_MAX) return; // a report this large is cut here
        m_text = static_cast<char*>(MemoryManager::ReAlloc(m_text, uint64_t(capacity), __FILE__, __LINE__));
        m_capacity = int32_t(capacity);
    }
    std::memcpy(m_text + length, piece.c_str(), added + 1);
}
