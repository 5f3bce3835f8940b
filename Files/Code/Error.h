#pragma once
// Runtime errors. QXError and VMError raise an error as a script exception carrying the error
// struct (see Exception.h) with the context of the running event; the top-level entry points hand
// what no script caught to QXCatchKSCException, which hands it to the script's handler or
// reports it, and ends the process. Also the error dialog, the record of block errors, the error
// stream console that assembles report texts, and the debug print. Main thread only.
//
// Formatted messages are cut at 1023 bytes, never inside a UTF-8 character. Text from outside
// is passed as an argument of "%s", never as the format.
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/Exception.h"
#include "Files/Code/RValue.h"

struct VMExec;

// Set by QXError while errors are suppressed, and by VMError and Code_Report_Error always;
// cleared before every code block runs.
extern bool Code_Error_Occured;
// While set, QXError and VMError only set Code_Error_Occured and return to their caller, which
// goes on with its fallback result.
extern bool g_fSuppressErrors;
// Set with g_fSuppressErrors by a conversion that suppresses its own errors (QXGetRealNoErr):
// script code the conversion runs raises as usual (Function_RunScript). Suppression set for a
// whole run (the fuzzing world, the debugger's watches) leaves it clear and holds in scripts too.
extern bool g_fConversionSuppressesErrors;
// The text of the first error Code_Report_Error recorded in the last code run (one reference),
// or null.
extern RefString* Code_Error_String;
// Sees each runtime error QXError or VMError raises, suppressed or not, before it is raised or
// suppressed: its message (formatted and cut as for the error) and the running execution record
// (g_pCurrentExec, may be null). Fuzzing compares the errors two runs of one file raised. Null (the
// default): a suppressed error's message is never formatted.
extern void (*g_RuntimeErrorWatch)(const char* message, const VMExec* exec);
// The last error Error_Show showed (one reference, or null), and whether one was shown.
extern RefString* Display_Error_Message;
extern bool Display_Error_Occurred;
// Set once an error ended the run; later Error_Show calls do nothing. Cleared when a game starts.
extern bool aborterror;
// Error options from the game options and the command line: every error aborts; errors show a
// dialog (also needs g_fNoErrorWindow clear).
extern bool option_aborterrors;
extern bool option_displayerrors;
// The process exit status.
extern int32_t g_ReturnCode;
// Set by the shader module while shaders compile: whether the failing shader is the fragment
// shader, and its name (not owned). Read by reports of event type -1.
extern bool g_ShaderVorP;
extern const char* g_ShaderErrorName;

// What error reports ask of the world: the names of the running event's object, event, timeline
// and room, the input clear after a shown error (keys held when the error came must not be seen
// as still down), and the remote debugger's hold of the game in place of the error form (true
// when a connected debugger was handed the text and let the game go on). The run installs the
// world's own at start-up; the defaults name nothing (a null name reads as empty), clear nothing
// and hold nothing.
struct ErrorContextHooks
{
    const char* (*objectName)(int32_t object);
    const char* (*eventName)(int32_t type, int32_t subtype);
    const char* (*timelineName)(int32_t timeline);
    const char* (*runningRoomName)();
    void (*clearInput)();
    bool (*debuggerHold)(const char* text);

    static ErrorContextHooks Default();
};
extern ErrorContextHooks g_ErrorContextHooks;

// The error dialog.
struct Code_Error
{
    char* text = nullptr; // engine-heap copy of the dialog text, or null
    uint8_t allowContinue = 0;

    // Nothing to prepare on this platform.
    void Create() {}
    // Shows the text in the message window; answers 1.
    int Show();
};
extern Code_Error ErrorForm;

// Raises a runtime error: formats the message (printf rules) and throws a QXKSCException holding
// the error struct (Error_Show_Action). While errors are suppressed it only sets
// Code_Error_Occured and returns.
void QXError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The interpreter's form: sets Code_Error_Occured; raises as QXError does, or, while errors are
// suppressed, makes `exec` (may be null) stop by moving its position to the end of its code.
void VMError(VMExec* exec, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats (cut as above) and writes the text unchanged to the debug console.
void QXprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the error's context for `message` (null counts as empty): the report text of the
// running event, the stack entries of SQXStackTrace (the innermost and outermost 32, with a line
// counting those left out between), the running script's name. A refusal while the report is
// made leaves the message alone as the report and no entries. With `show`
// false throws the QXKSCException (holding the message as a string while there is no global
// object yet); with `show` true shows the error (Error_Show).
void Error_Show_Action(const char* message, bool abort, bool show);
// Shows an error to the user and records it: the dialog when enabled, Display_Error_Message,
// "ERROR!!! :: <message>" on the release console; with `abort` (or option_aborterrors) the run
// stops at the end of the step. Nothing once aborterror is set.
void Error_Show(const char* message, bool abort);
// Puts the message into ErrorForm as dialog text (CR LF line breaks, tabs as seven spaces, under
// a line of 43 '_') and shows it; answers true when the run is to be aborted.
bool ShowForm(const char* message, bool allowContinue);

// Records an error at byte `position` (clamped to the text) of a block's source `text`: kind 2
// an expression, any other kind a code body. Only the first report per code run counts; the
// text goes to Code_Error_String. Lines and columns count from 1; '\r' takes no column.
void Code_Report_Error(int32_t kind, const char* text, int32_t position, const char* message);

// The handler of uncaught exceptions; never returns. With a method installed by
// "exception_unhandled_handler" it calls that method (self and other the global object, the
// exception's value as argument), suppresses errors for the rest of the run and exits with the
// method's result as status, showing nothing. Otherwise, or when the method itself raises, it
// reports the exception (a runtime-error struct as its long message and stack framed by lines
// of 92 '#', any other value as its text) through Error_Show and exits with status 1.
[[noreturn]] void QXCatchKSCException(const QXKSCException& exception);
// True when some running bytecode call is inside a try block with a catch or finally target:
// where UnwindExceptionStack would find a handler.
bool HasKSCExceptionHandler();
// Call inside a catch of a native exception that is not a QXKSCException: prints a line and the
// call-stack text on the release console and rethrows the exception being handled.
[[noreturn]] void QXCatchUnhandledCPUException();
// Walks the running call records and stops the program at a record without its mark.
void CheckAllVMCallStackFrames();
// For the interpreter. `*entry` points at a string value: on success the parsed number goes to
// `*out`, `*entry` points at `out`, `*outType` and `*typeSlot` become `newType`, and the answer is
// true. When nothing parses: raises "unable to convert string \"<text>\" to float"; while errors
// are suppressed, VMError(exec, message) stops the frame instead and the answer is false.
bool ConvertStackEntryStringToDouble(void** entry, double* out, int32_t* outType, int32_t* typeSlot,
                                     int32_t newType, VMExec* exec, const char* message);

// A console that collects its output in one engine-heap text, for assembling reports.
struct TErrStreamConsole final : tagIConsole
{
    int32_t m_capacity; // bytes of m_text
    char* m_text;       // the text so far

    TErrStreamConsole(); // an empty text of 102400 bytes
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Create(const wchar_t*, bool) override { return true; }
    // Appends the formatted text (each call cut at 16383 bytes).
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override;
    const char* Text() const { return m_text; }
};
