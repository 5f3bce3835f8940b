/*
 * Implements the RegExp built-in and the String methods that take patterns, on top of the PCRE
 * library. JS_RegExp makes the object and CompileInto hangs the compiled pattern and its study
 * data on it; the matches then run through RunPattern, which bounds their nesting by the stack
 * left. SearchFrom adds the forward search, and DoRegExpExec adds the update of "lastIndex" that
 * exec and the global loops of match and replace build on. Positions are byte offsets into the
 * text, not character counts. JS_RegExpObjectSetup comes before the first RegExp, as new objects
 * take the prototype it makes.
 */
#include "Files/Javascript/JS_RegExp.h"

#include <pcre.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Javascript/JS_String.h"
#include "Files/Support/UTF8.h"

namespace
{
// PCRE's compile options: JavaScript compatibility always, caseless for i, multi-line for m.
constexpr int kCompileOptions = PCRE_JAVASCRIPT_COMPAT;
// Match vectors (pairs of byte offsets and PCRE's work space): the long one of exec, split and
// replace, the short one of test and search.
constexpr int kLongVector = 100;
// PCRE stores offsets only in the first two thirds of a vector. 100 ints therefore hold 33 pairs,
// the whole match and 32 groups, and 30 ints hold 10 pairs.
constexpr int kShortVector = 30;
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The messages of pcre_exec's errors on the debug console; exec and search spell the last one
// differently.
constexpr const char* kUnknownErrorExec = "unkown error\n";
constexpr const char* kUnknownErrorSearch = "unknown error\n";

// The old value is released before the kind changes, as the kind tells what the value holds.
void ReplaceNull(RValue& result)
{
    FREE_RValue(&result);
    result.kind = VALUE_NULL;
}

// Either pointer may be null: pcre_study gives null when it has nothing to add, and a pattern that
// failed to compile has neither.
void FreeCompiledPattern(void* pattern, void* study)
{
    if (study) pcre_free_study(static_cast<pcre_extra*>(study));
    if (pattern) pcre_free(pattern);
}

// Tells only the class. An object whose pattern failed to compile passes too, so code that matches
// must also check m_pCompiledPattern.
bool IsRegExp(const QXObjectBase* object)
{
    return object && object->m_class && std::strcmp(object->m_class, "RegExp") == 0;
}

bool IsRegExpValue(const RValue* value)
{
    return KIND_RValue(value) == VALUE_OBJECT && IsRegExp(value->pObj);
}

// Read through JS_PropertyRead, so a getter is honoured and the value it returns is released on
// leaving.
int32_t ReadInt32(QXObjectBase* object, const char* name)
{
    JS_PropertyRead read(object, name);
    return QXGetInt32(&read.v, 0);
}

bool ReadBool(QXObjectBase* object, const char* name)
{
    JS_PropertyRead read(object, name);
    // A missing property counts as false without being passed to the conversion.
    return KIND_RValue(&read.v) != VALUE_UNSET && QXGetBool(&read.v, 0);
}

void WriteLastIndex(QXObjectBase* regexp, double index, bool throwOnReject)
{
    // Written as an ordinary property put, so a script that has made "lastIndex" read-only is
    // respected: the write is dropped, or raises a TypeError when `throwOnReject` is set.
    RValue value = JS_RealValue(index);
    JS_Object_Put(regexp, &value, "lastIndex", throwOnReject);
}

// The nesting a match may use: the matcher goes a stack frame deeper for each backtracking point
// (a repeated group over a long text nests once per repetition), so it is given as many as the
// running thread's headroom holds, at twice the frame size PCRE estimates for itself.
unsigned long MatchNestingBudget()
{
    // Worked out once, on first use, since the frame size does not change while the program runs.
    static const int frameBytes = []
    {
        // With these arguments pcre_exec matches nothing and answers with its estimated frame size
        // as a negative number.
        const int answer = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        return answer < 0 ? std::max(-answer, 64) : 1024;
    }();
    // An example: an answer of -500 means 500 bytes a frame, so 1048576 bytes of headroom allow
    // 1048576 / 1000 = 1048 levels. The headroom is asked for at each match, because it depends on
    // how deep the caller already is.
    return static_cast<unsigned long>(NativeStack_Headroom() / (2 * uint64_t(frameBytes)));
}

// Runs the compiled pattern once from `start`; PCRE's answer. A match that would nest past the
// stack's headroom raises the nesting error.
int RunPattern(QXObjectBase* regexp, const char* text, int32_t length, int32_t start, int* vector, int size)
{
    // The limits go into a local copy, so the study data kept on the object is not changed by a
    // limit that holds for this call only. Without study data the block starts empty.
    pcre_extra limits{};
    if (const auto* study = static_cast<const pcre_extra*>(regexp->m_pPatternStudy)) limits = *study;
    // PCRE ignores match_limit_recursion unless this bit is set; the study's own bits are kept
    // beside it.
    limits.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    limits.match_limit_recursion = MatchNestingBudget();
    const int answer = pcre_exec(static_cast<const pcre*>(regexp->m_pCompiledPattern), &limits, text, length,
                                 start, 0, vector, size);
    if (answer == PCRE_ERROR_RECURSIONLIMIT) NativeStack_RaiseTooDeep("RegExp");
    return answer;
}

// The engine's failure goes only to the debug console; the script sees the search end without a
// match.
void ReportMatchError(int code, const char* unknown)
{
    switch (code)
    {
    case PCRE_ERROR_NULL:
        dbg_csol->Output("PCRE_ERROR_NULL error\n");
        break;
    case PCRE_ERROR_BADOPTION:
        dbg_csol->Output("PCRE_ERROR_BADOPTION error\n");
        break;
    case PCRE_ERROR_BADMAGIC:
        dbg_csol->Output("PCRE_ERROR_BADMAGIC error\n");
        break;
    case PCRE_ERROR_UNKNOWN_NODE:
        dbg_csol->Output("PCRE_ERROR_UNKNOWN_NODE error\n");
        break;
    case PCRE_ERROR_NOMEMORY:
        dbg_csol->Output("PCRE_ERROR_NOMEMORY error\n");
        break;
    default:
        dbg_csol->Output("%s", unknown);
        break;
    }
}

// The first match from `start` on, every failed attempt retried one byte further: PCRE's answer
// (0 or more) for a match, -1 when there is none or an engine error (reported) ended the search.
int SearchFrom(QXObjectBase* regexp, const char* text, int32_t length, int* vector, int size, int32_t start,
               const char* unknown)
{
    // A RegExp whose pattern failed to compile keeps its class but has no compiled pattern; it
    // matches nothing.
    if (!regexp->m_pCompiledPattern) return -1;
    // The end of the text is itself a valid start, since an empty match can succeed there.
    for (; start <= length; ++start)
    {
        const int answer = RunPattern(regexp, text, length, start, vector, size);
        if (answer >= 0) return answer;
        if (answer != PCRE_ERROR_NOMATCH)
        {
            ReportMatchError(answer, unknown);
            return -1;
        }
    }
    return -1;
}

// The substring count of a match: PCRE answers 0 when the vector was too small to hold them all,
// and the vector then holds size / 3 of them.
int SubstringCount(int answer, int size)
{
    // With the long vector an answer of 0 becomes 100 / 3 = 33 substrings; the groups beyond those
    // are lost to the caller.
    return answer == 0 ? size / 3 : answer;
}

// Makes the RegExp object in `result` from the pattern and flag texts.
void CompileInto(RValue& result, const char* pattern, const char* flags)
{
    bool global = false, ignoreCase = false, multiline = false;
    for (const char* f = flags; *f; ++f)
    {
        // An unknown letter maps to null and a repeated one finds its flag already set. Both are
        // refused: "gi" passes, "gg" fails on its second letter.
        bool* flag = *f == 'g' ? &global : *f == 'i' ? &ignoreCase : *f == 'm' ? &multiline : nullptr;
        if (!flag || *flag)
        {
            JSThrowSyntaxError("malformed flags in RegExp");
            return;
        }
        *flag = true;
    }
    const char* error = nullptr;
    int errorOffset = 0;
    // The g flag has no part here: it does not change how a pattern matches, only where exec
    // starts and whether match and replace go on after the first match.
    const int options = kCompileOptions | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    pcre* compiled = pcre_compile(pattern, options, &error, &errorOffset, nullptr);
    if (!compiled)
    {
        // The object is already in `result` at this point and stays there without a compiled
        // pattern.
        JSThrowSyntaxError(error ? error : "");
        return;
    }
    const char* studyError = nullptr;
    // A null answer is no failure: PCRE matches without study data as well, so the error text is
    // not looked at.
    pcre_extra* study = pcre_study(compiled, 0, &studyError);
    // Set before the object receives its pattern, so the means to free it is in place from the
    // start.
    g_ObjectBaseHooks.freeCompiledPattern = FreeCompiledPattern;
    QXObjectBase* regexp = result.pObj;
    regexp->m_pCompiledPattern = compiled;
    regexp->m_pPatternStudy = study;
    // Flags of 0 make these four properties read-only, hidden from enumeration and fixed; the
    // compiled pattern could not follow a change to them. "lastIndex" alone is writable, because
    // matching moves it.
    regexp->Add("source", pattern, 0);
    regexp->Add("global", global, 0);
    regexp->Add("ignoreCase", ignoreCase, 0);
    regexp->Add("multiline", multiline, 0);
    regexp->Add("lastIndex", 0.0, VALUE_FLAG_WRITABLE);
}

// The RegExp object a pattern method works with: the argument itself when it is one, else a new
// one made from it (left in `made`). Null when none could be made.
QXObjectBase* RegExpOf(const RValue* argument, OwnedValue* made)
{
    // The argument's own object is used as it is, so changes to its "lastIndex" are seen by the
    // script.
    if (IsRegExpValue(argument)) return argument->pObj;
    RValue copy = *argument;
    // The new object belongs to `made`, so the caller must keep `made` alive for as long as it
    // uses the returned pointer. JS_RegExp does not use its self and other parameters, hence the
    // nulls.
    JS_RegExp(made->v, nullptr, nullptr, 1, &copy);
    // A pattern that did not compile raised its error; the object it left is no RegExp to use.
    return IsRegExpValue(&made->v) && made->v.pObj->m_pCompiledPattern ? made->v.pObj : nullptr;
}

// Appends `count` bytes to a builder.
void AppendBytes(QXStrBuilder& builder, const char* bytes, size_t count)
{
    char* end = builder.ensureSpace(int32_t(count));
    std::memcpy(end, bytes, count);
    builder.length += int32_t(count);
    // The terminator is put back after the append because builder.text is read as a C string.
    builder.text[builder.length] = '\0';
}

void AppendText(QXStrBuilder& builder, const char* text)
{
    AppendBytes(builder, text, std::strlen(text));
}

// One match of a pattern replacement: the byte offsets of its substrings (-1 for a group that
// took no part), the whole match first.
struct MatchRecord
{
    std::vector<int> offsets; // start, end pairs
    int Count() const { return int(offsets.size() / 2); }
    int Start(int i = 0) const { return offsets[size_t(i) * 2]; }
    int End(int i = 0) const { return offsets[size_t(i) * 2 + 1]; }
    // PCRE counts substrings only up to the last group that matched. A group can thus lie past the
    // end of the record or stand in it as -1; neither has text.
    bool HasText(int i) const { return i < Count() && Start(i) >= 0; }
};

// The offsets are copied out because the caller's vector is overwritten by its next search. Two
// ints are kept for each substring, so a count of 3 copies 6.
MatchRecord RecordOf(const int* vector, int count)
{
    MatchRecord record;
    record.offsets.assign(vector, vector + size_t(count) * 2);
    return record;
}

void AppendGroup(QXStrBuilder& builder, const char* text, const MatchRecord& match, int group)
{
    if (match.HasText(group))
        AppendBytes(builder, text + match.Start(group), size_t(match.End(group) - match.Start(group)));
}

// Expands a replacement template for one match of a pattern.
void ExpandPatternTemplate(QXStrBuilder& builder, const char* templateText, const char* text, int32_t length,
                           int32_t from, const MatchRecord& match)
{
    for (const char* c = templateText; *c; ++c)
    {
        if (*c != '$')
        {
            AppendBytes(builder, c, 1);
            continue;
        }
        const char next = c[1];
        // A dollar sign at the very end stands for itself; stopping here also keeps the loop from
        // stepping past the terminator.
        if (next == '\0')
        {
            AppendText(builder, "$");
            break;
        }
        if (next >= '0' && next <= '9')
        {
            int group = next - '0';
            ++c;
            // A second digit counts only when the match holds at least 10 substrings. With 5 of
            // them "$12" is group 1 followed by a literal 2; with 13 it is group 12.
            if (match.Count() >= 10 && c[1] >= '0' && c[1] <= '9')
            {
                group = group * 10 + (c[1] - '0');
                ++c;
            }
            // A number beyond the record's substrings expands to nothing, and its digits are
            // dropped with it.
            if (group < match.Count()) AppendGroup(builder, text, match, group);
            continue;
        }
        ++c;
        // For S "abcde" and a match of "cd" at bytes 2 to 4, $& gives "cd", $` gives "ab" when
        // `from` is 0, and $' gives "e". Any other letter after the dollar is copied along with
        // the dollar.
        if (next == '&')
            AppendGroup(builder, text, match, 0);
        else if (next == '$')
            AppendText(builder, "$");
        else if (next == '`')
            AppendBytes(builder, text + from, size_t(match.Start() - from));
        else if (next == '\'')
            AppendBytes(builder, text + match.End(), size_t(length - match.End()));
        else
            AppendBytes(builder, c - 1, 2);
    }
}

// Builds the replaced text of S from its match records. Function mode calls the replacer per
// match; text mode expands the replacement value's text form. False when a replacer's exception
// is unwinding.
bool DoReplace(QXStrBuilder& builder, bool functionMode, const RValue* replaceValue, const RValue* textValue,
               int32_t from, const std::vector<MatchRecord>& records)
{
    const char* text = RValue_Text(textValue) ? RValue_Text(textValue) : "";
    const int32_t length = int32_t(std::strlen(text));
    QXStrBuilder templateText;
    if (!functionMode)
    {
        // The text form is made once, before the loop, and used for all matches.
        templateText << *replaceValue;
        // An empty replacement may leave the builder without a buffer; the empty append gives
        // ExpandPatternTemplate a terminated text to walk.
        if (!templateText.text) AppendText(templateText, "");
    }
    // Needs at least one record, which the caller checks before it calls.
    AppendBytes(builder, text + from, size_t(records.front().Start() - from));
    for (size_t r = 0; r < records.size(); ++r)
    {
        const MatchRecord& match = records[r];
        if (functionMode)
        {
            // The replacer gets the substrings, the match offset and S: a pattern with one matched
            // group makes 4 arguments. They start as undefined so that the releases below are
            // valid for each of them.
            std::vector<RValue> arguments(size_t(match.Count()) + 2, RValue{{0}, 0, VALUE_UNDEFINED});
            for (int g = 0; g < match.Count(); ++g)
            {
                // A group that took no part is passed as an empty string. The std::string supplies
                // the terminator that a slice of S lacks.
                const std::string group =
                    match.HasText(g)
                        ? std::string(text + match.Start(g), size_t(match.End(g) - match.Start(g)))
                        : std::string();
                QXCreateString(&arguments[size_t(g)], group.c_str());
            }
            arguments[size_t(match.Count())] = JS_RealValue(match.Start());
            // Counted, unlike a plain assignment, because the loop below releases this argument
            // along with the others.
            COPY_RValue(&arguments[size_t(match.Count()) + 1], textValue);
            OwnedValue returned;
            int answer = JS_CALL_DONE;
            try
            {
                answer = Call_ScriptRef(g_pScopeHead, g_pScopeHead, &returned.v,
                                        static_cast<CScriptRef*>(replaceValue->pObj), int(arguments.size()),
                                        arguments.data());
            }
            catch (...)
            {
                // An exception skips the normal clean-up, so the arguments are released here
                // before it travels on.
                for (RValue& argument : arguments)
                    FREE_RValue(&argument);
                throw;
            }
            for (RValue& argument : arguments)
                FREE_RValue(&argument);
            // Tested only after the arguments are released, so an early return leaks nothing.
            if (answer == JS_CALL_UNWINDING) return false;
            // A replacer's answer goes in as it is; dollar sequences in it are not expanded.
            builder << returned.v;
        }
        else
            ExpandPatternTemplate(builder, templateText.text, text, length, from, match);
        // Copies the stretch up to the next match, or to the end of S after the last one. With S
        // "a1b2c" and both digits matched, the stretches are "a" from before the loop, then "b"
        // and "c".
        const int32_t next = r + 1 < records.size() ? records[r + 1].Start() : length;
        AppendBytes(builder, text + match.End(), size_t(next - match.End()));
    }
    return true;
}

// The replacement of a match of a text (not a pattern) in S.
void ExpandTextTemplate(std::string& out, const char* templateText, const char* text, size_t matchStart,
                        size_t matchEnd, const char* matched)
{
    for (const char* c = templateText; *c; ++c)
    {
        // A dollar sign at the end of the template is copied like any other character.
        if (*c != '$' || c[1] == '\0')
        {
            out += *c;
            continue;
        }
        const char next = *++c;
        if (next == '$')
            out += '$';
        else if (next == '&')
            out += matched;
        else if (next == '`')
            out.append(text, matchStart);
        else if (next == '\'')
            out += text + matchEnd;
        else
        {
            // Unknown sequences stay as written. That includes "$1", since a plain text has no
            // groups.
            out += '$';
            out += next;
        }
    }
}

// The end of an occurrence found by utf8_strstr: as many characters on as `sought` holds.
const char* OccurrenceEnd(const char* found, const char* sought)
{
    // Both pointers move one character at a time, so the end is found by counting characters in S
    // and not by adding the byte length of `sought`.
    while (utf8_extract_char(&sought))
        utf8_extract_char(&found);
    return found;
}

// Appends a piece of S (bytes `from` to `to`) as the next element of the split result; true once
// the result holds `limit` pieces.
bool AppendPiece(QXObjectBase* store, const char* text, int32_t from, int32_t to, uint32_t limit)
{
    OwnedValue piece;
    QXCreateString(&piece.v, std::string(text + from, size_t(to - from)).c_str());
    // Storing at the current count extends the result by one.
    SetArrayEntry(store, int32_t(store->m_slotCount), &piece.v);
    // The limit is tested after the append, so it must be at least 1; the split routine does not
    // call these helpers with 0.
    return store->m_slotCount >= limit;
}

bool AppendValue(QXObjectBase* store, const RValue* value, uint32_t limit)
{
    SetArrayEntry(store, int32_t(store->m_slotCount), value);
    return store->m_slotCount >= limit;
}

void SplitByText(QXObjectBase* store, const RValue* textValue, const char* separator, uint32_t limit)
{
    const char* text = RValue_Text(textValue) ? RValue_Text(textValue) : "";
    const int32_t length = int32_t(std::strlen(text));
    const int32_t separatorLength = int32_t(std::strlen(separator));
    if (length == 0)
    {
        // An empty S gives one element, S itself, except with an empty separator, which gives an
        // empty array.
        if (separatorLength > 0) AppendValue(store, textValue, limit);
        return;
    }
    int32_t p = 0;
    // `p` is where the current piece starts and `q` the position being tried. A match sets both to
    // its end, which is at most `length`, so `q` cannot jump over the stop value.
    for (int32_t q = 0; q != length;)
    {
        const int32_t e = q + separatorLength;
        // The length test comes first to keep memcmp inside S. The test against `p` stops an empty
        // separator from matching at the start of a piece: "abc" split by "" steps to 1, cuts "a",
        // steps to 2, cuts "b" and leaves "c".
        if (e <= length && std::memcmp(text + q, separator, size_t(separatorLength)) == 0 && e != p)
        {
            if (AppendPiece(store, text, p, q, limit)) return;
            p = q = e;
        }
        else
            ++q;
    }
    // The rest after the last separator, which is empty when S ends with one: "a," gives "a" and
    // "".
    AppendPiece(store, text, p, length, limit);
}

void SplitByPattern(QXObjectBase* store, QXObjectBase* regexp, const RValue* textValue, uint32_t limit)
{
    const char* text = RValue_Text(textValue) ? RValue_Text(textValue) : "";
    const int32_t length = int32_t(std::strlen(text));
    int vector[kLongVector];
    if (!regexp->m_pCompiledPattern) return;
    if (length == 0)
    {
        // An empty S yields no element if the pattern can match empty text, and S itself if it
        // cannot.
        if (RunPattern(regexp, text, 0, 0, vector, kLongVector) < 0) AppendValue(store, textValue, limit);
        return;
    }
    int32_t p = 0;
    for (int32_t q = 0; q != length;)
    {
        const int answer = RunPattern(regexp, text, length, q, vector, kLongVector);
        // A match that ends where the piece starts is empty and would cut nothing, so the search
        // moves on a byte. The vector is read only when the answer is positive, since a failed run
        // leaves no valid offsets.
        if (answer <= 0 || vector[1] == p)
        {
            ++q;
            continue;
        }
        // The match may begin later than `q`, as PCRE searches forward itself, so the piece ends
        // at vector[0].
        if (AppendPiece(store, text, p, vector[0], limit)) return;
        for (int g = 1; g < answer; ++g)
        {
            // Captured groups become elements between the pieces: "a1b" split by (\d) gives "a",
            // "1", "b". A group that took no part gives an empty piece through the offsets 0 and
            // 0.
            const int32_t start = vector[g * 2] < 0 ? 0 : vector[g * 2];
            const int32_t end = vector[g * 2] < 0 ? 0 : vector[g * 2 + 1];
            if (AppendPiece(store, text, start, end, limit)) return;
        }
        p = q = vector[1];
    }
    AppendPiece(store, text, p, length, limit);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the search step

BUILTIN_ROUTINE(JS_RegExp)
{
    QXObjectBase* regexp = JS_NewPlainObject();
    FREE_RValue(&result);
    // The object is placed in `result` before the arguments are examined, so each early return
    // below leaves an object without a compiled pattern there.
    result = JS_ObjectValue(regexp);
    regexp->m_prototype = JS_Standard_Builtin_RegExp_Prototype;
    regexp->m_class = "RegExp";

    const RValue* pattern = JS_Argument(argc, args, 0);
    const RValue* flags = JS_Argument(argc, args, 1);
    OwnedValue patternText;
    OwnedValue flagText;
    std::string flagsMade;
    bool flagsGiven = false;
    if (IsRegExpValue(pattern))
    {
        // A RegExp argument brings its own flags, so giving any others is an error.
        if (KIND_RValue(flags) != VALUE_UNDEFINED)
        {
            JSThrowTypeError("flags is not undefined at RegExp construction");
            return;
        }
        QXObjectBase* source = pattern->pObj;
        RValue sourceValue;
        JS_GetProperty(source, &sourceValue, "source");
        // A throwing status means an exception is already under way, so the routine leaves without
        // raising another.
        if (F_JS_ToString(&patternText.v, &sourceValue) == JS_STATUS_THROWING) return;
        // The flag letters are rebuilt from the source's properties and the pattern is compiled
        // anew, so each object owns its compiled pattern and frees only that.
        if (ReadBool(source, "global")) flagsMade += 'g';
        if (ReadBool(source, "ignoreCase")) flagsMade += 'i';
        if (ReadBool(source, "multiline")) flagsMade += 'm';
        flagsGiven = true;
    }
    else if (KIND_RValue(pattern) != VALUE_UNDEFINED)
    {
        const int status = F_JS_ToString(&patternText.v, pattern);
        if (status == JS_STATUS_THROWING) return;
        if (status != JS_STATUS_DONE)
        {
            JSThrowTypeError("Could not convert pattern argument to a string in new RegExp");
            return;
        }
    }
    if (!flagsGiven && KIND_RValue(flags) != VALUE_UNDEFINED)
    {
        const int status = F_JS_ToString(&flagText.v, flags);
        if (status == JS_STATUS_THROWING) return;
        if (status != JS_STATUS_DONE)
        {
            JSThrowTypeError("Could not convert flags argument to a string in new RegExp");
            return;
        }
        flagsMade = JS_StringText(&flagText.v);
    }
    CompileInto(result, JS_StringText(&patternText.v), flagsMade.c_str());
}

// Does just what JS_RegExp does, so even a RegExp argument comes back as a new object and not as
// itself.
BUILTIN_ROUTINE(F_JSRegExpCall)
{
    JS_RegExp(result, self, other, argc, args);
}

int DoRegExpExec(QXObjectBase* regexp, const char* text, int32_t length, int* vector, int size, int* count,
                 int32_t start)
{
    // A start outside the text counts as no match, without running the pattern. This is how a
    // global loop ends once "lastIndex" has gone past the end.
    const int answer = start < 0 || start > length
                           ? -1
                           : SearchFrom(regexp, text, length, vector, size, start, kUnknownErrorExec);
    if (answer < 0)
    {
        // A failed search rewinds the pattern, so the next exec of a global one begins at 0 again.
        WriteLastIndex(regexp, 0, false);
        return -1;
    }
    // Done for patterns without the g flag too. Finding "b" in "abc" fills the vector with 1 and
    // 2, so "lastIndex" becomes 2, which is also the answer; `*count` is set only on this path.
    WriteLastIndex(regexp, vector[1], true);
    *count = SubstringCount(answer, size);
    return vector[1];
}

// ---------------------------------------------------------------------------------------------
// RegExp prototype

namespace
{
// What exec and test start from: self must be a RegExp object, `input` becomes the argument's
// text, and `*start` "lastIndex" for a global pattern, else 0. False when an error was raised or
// a thrown value is unwinding.
bool ExecStart(QXObjectBase* regexp, int argc, RValue* args, RValue* input, int32_t* start)
{
    if (!IsRegExp(regexp))
    {
        JSThrowTypeError("NoMessage");
        return false;
    }
    const int status = F_JS_ToString(input, JS_Argument(argc, args, 0));
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("Could not convert pattern argument to a string in new RegExp");
        return false;
    }
    // Only a global pattern uses this value. The others start at 0, although DoRegExpExec writes
    // "lastIndex" for them as well.
    const int32_t lastIndex = ReadInt32(regexp, "lastIndex");
    *start = ReadBool(regexp, "global") ? lastIndex : 0;
    return true;
}
} // namespace

BUILTIN_ROUTINE(JS_RegExp_prototype_exec)
{
    QXObjectBase* regexp = AsObject(self);
    OwnedValue input;
    int32_t start;
    if (!ExecStart(regexp, argc, args, &input.v, &start)) return;
    // Points into `input`, which must therefore live until the last substring has been taken.
    const char* text = JS_StringText(&input.v);
    const int32_t length = int32_t(std::strlen(text));

    int vector[kLongVector];
    int count = 0;
    if (DoRegExpExec(regexp, text, length, vector, kLongVector, &count, start) < 0)
    {
        ReplaceNull(result);
        return;
    }
    // The array is sized by the groups in the pattern, not by those that matched, so its length is
    // the same for each match of one pattern.
    int groups = 0;
    pcre_fullinfo(static_cast<const pcre*>(regexp->m_pCompiledPattern),
                  static_cast<const pcre_extra*>(regexp->m_pPatternStudy), PCRE_INFO_CAPTURECOUNT, &groups);

    F_JSNewArray_NoArguments(&result, nullptr, nullptr, groups + 1);
    QXObjectBase* array = result.pObj;
    // Makes the array the context-stack top while its properties are being stored.
    ContextStackScope context(array);
    array->Add("index", double(vector[0]), kAll);
    array->Add("input", input.v, kAll);
    RValue lengthValue = JS_RealValue(groups + 1);
    JS_Object_Put(array, &lengthValue, "length", false);
    QXObjectBase* store = JS_ArrayElementStore(array);
    for (int j = 0; j <= groups; ++j)
    {
        OwnedValue element;
        const char* substring = nullptr;
        // Fails for a group past the last one that matched; the element then stays as OwnedValue
        // made it. A skipped group before that one gives an empty string.
        if (pcre_get_substring(text, vector, count, j, &substring) >= 0)
        {
            QXCreateString(&element.v, substring);
            // PCRE allocated the substring itself, so it has to be given back through PCRE's own
            // routine.
            pcre_free_substring(substring);
        }
        SetArrayEntry(store, j, &element.v);
    }
}

BUILTIN_ROUTINE(JS_RegExp_prototype_test)
{
    QXObjectBase* regexp = AsObject(self);
    OwnedValue input;
    int32_t start;
    if (!ExecStart(regexp, argc, args, &input.v, &start)) return;
    const char* text = JS_StringText(&input.v);
    const int32_t length = int32_t(std::strlen(text));
    // The short vector is enough because only success counts: an overflow answers 0, which still
    // means a match.
    int vector[kShortVector];
    // The range is checked here because SearchFrom does not test for a negative start.
    const bool found = start >= 0 && start <= length &&
                       SearchFrom(regexp, text, length, vector, kShortVector, start, kUnknownErrorExec) >= 0;
    ReplaceBool(result, found);
}

BUILTIN_ROUTINE(JS_RegExp_prototype_toString)
{
    QXObjectBase* regexp = AsObject(self);
    if (!IsRegExp(regexp))
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    OwnedValue source;
    RValue sourceValue;
    JS_GetProperty(regexp, &sourceValue, "source");
    if (F_JS_ToString(&source.v, &sourceValue) == JS_STATUS_THROWING) return;
    // The text is put together from the properties, with the flags in fixed order: source "a+b"
    // with g and m gives "/a+b/gm".
    std::string text = "/";
    text += JS_StringText(&source.v);
    text += '/';
    if (ReadBool(regexp, "global")) text += 'g';
    if (ReadBool(regexp, "ignoreCase")) text += 'i';
    if (ReadBool(regexp, "multiline")) text += 'm';
    QXCreateString(&result, text.c_str());
}

// ---------------------------------------------------------------------------------------------
// String methods with patterns

BUILTIN_ROUTINE(JS_String_prototype_search)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return;
    OwnedValue made;
    QXObjectBase* regexp = RegExpOf(JS_Argument(argc, args, 0), &made);
    if (!regexp)
    {
        // A pattern that could not be made is answered with -1, the same as one that is not found.
        ReplaceReal(result, -1);
        return;
    }
    int vector[kShortVector];
    const int32_t length = int32_t(std::strlen(JS_StringText(&text.v)));
    // Calls SearchFrom directly, so "lastIndex" plays no part: the search begins at 0 and leaves
    // the property as it was.
    const int answer =
        SearchFrom(regexp, JS_StringText(&text.v), length, vector, kShortVector, 0, kUnknownErrorSearch);
    ReplaceReal(result, answer < 0 ? -1 : vector[0]);
}

BUILTIN_ROUTINE(JS_String_prototype_match)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return;
    OwnedValue made;
    QXObjectBase* regexp = RegExpOf(JS_Argument(argc, args, 0), &made);
    if (!regexp) return;
    CInstance* regexpSelf = AsInstance(regexp);
    if (!ReadBool(regexp, "global"))
    {
        // Without the g flag the answer is that of exec, with its groups, "index" and "input".
        JS_RegExp_prototype_exec(result, regexpSelf, regexpSelf, 1, &text.v);
        return;
    }
    // A global match covers all of S, wherever an earlier exec left off.
    WriteLastIndex(regexp, 0, false);
    OwnedValue matches;
    F_JSNewArray_NoArguments(&matches.v, nullptr, nullptr, 0);
    QXObjectBase* store = JS_ArrayElementStore(matches.v.pObj);
    int32_t previous = 0;
    OwnedValue found;
    JS_RegExp_prototype_exec(found.v, regexpSelf, regexpSelf, 1, &text.v);
    // The first search stands outside the loop so that no match at all answers null and not an
    // empty array.
    if (KIND_RValue(&found.v) != VALUE_OBJECT)
    {
        ReplaceNull(result);
        return;
    }
    while (KIND_RValue(&found.v) == VALUE_OBJECT)
    {
        const int32_t thisIndex = ReadInt32(regexp, "lastIndex");
        // An unmoved index means an empty match, which would be found again forever, so the index
        // is pushed on by one. For "ab" and x* the matches end at 0, 1 and 2; the index is then
        // set to 3, past the end, and the next exec fails.
        if (thisIndex == previous)
        {
            WriteLastIndex(regexp, double(thisIndex) + 1, false);
            previous = thisIndex + 1;
        }
        else
            previous = thisIndex;
        OwnedValue matched;
        RValue zero = JS_RealValue(0);
        // Element 0 of exec's answer is the whole match; the groups are not collected here.
        JSArrayGet(&found.v, &zero, &matched.v);
        SetArrayEntry(store, int32_t(store->m_slotCount), &matched.v);
        JS_RegExp_prototype_exec(found.v, regexpSelf, regexpSelf, 1, &text.v);
    }
    FREE_RValue(&result);
    result = matches.v;
    // The array's reference has moved to `result`, so the local is emptied to keep its destructor
    // from releasing it.
    matches.v = RValue{{0}, 0, VALUE_UNSET};
}

BUILTIN_ROUTINE(JS_String_prototype_split)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return;
    F_JSNewArray_NoArguments(&result, nullptr, nullptr, 0);
    QXObjectBase* store = JS_ArrayElementStore(result.pObj);
    // With no limit given, the largest 32-bit count stands for no limit.
    uint32_t limit = 0xFFFFFFFFu;
    const RValue* limitArgument = JS_Argument(argc, args, 1);
    if (argc >= 2 && KIND_RValue(limitArgument) != VALUE_UNDEFINED)
    {
        OwnedValue converted;
        if (F_JS_ToUint32(&converted.v, limitArgument) == JS_STATUS_THROWING) return;
        limit = uint32_t(converted.v.val);
    }
    const RValue* separator = JS_Argument(argc, args, 0);
    if (KIND_RValue(separator) == VALUE_UNDEFINED)
    {
        SetArrayEntry(store, 0, &text.v);
        return;
    }
    if (IsRegExpValue(separator))
    {
        // A limit of 0 leaves the new array empty. It must be caught here, as the append helpers
        // add a piece before they test the limit.
        if (limit > 0) SplitByPattern(store, separator->pObj, &text.v, limit);
        return;
    }
    OwnedValue separatorText;
    const int status = F_JS_ToString(&separatorText.v, separator);
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    if (limit > 0) SplitByText(store, &text.v, JS_StringText(&separatorText.v), limit);
}

BUILTIN_ROUTINE(JS_String_prototype_replace)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return;
    const RValue* searchValue = JS_Argument(argc, args, 0);
    const RValue* replaceValue = JS_Argument(argc, args, 1);
    const char* subject = JS_StringText(&text.v);
    const int32_t length = int32_t(std::strlen(subject));

    if (IsRegExpValue(searchValue))
    {
        QXObjectBase* regexp = searchValue->pObj;
        const bool global = ReadBool(regexp, "global");
        const bool functionMode = JS_IsCallable(replaceValue);
        if (!functionMode)
        {
            // This conversion only brings out its errors before any matching is done; DoReplace
            // makes the text it uses by itself.
            OwnedValue check;
            const int status = F_JS_ToString(&check.v, replaceValue);
            if (status == JS_STATUS_THROWING) return;
            if (status != JS_STATUS_DONE)
            {
                JSThrowTypeError("NoMessage");
                return;
            }
        }
        // All matches are collected before the first replacer runs, so a replacer that changes the
        // RegExp cannot disturb the search.
        std::vector<MatchRecord> records;
        int vector[kLongVector];
        int count = 0;
        if (!global)
        {
            // Starts at 0 whatever "lastIndex" holds, since the pattern is not global.
            if (DoRegExpExec(regexp, subject, length, vector, kLongVector, &count, 0) >= 0)
                records.push_back(RecordOf(vector, count));
        }
        else
        {
            WriteLastIndex(regexp, 0, false);
            // Every match is replaced, however many there are.
            for (int32_t start = 0;;)
            {
                const int end = DoRegExpExec(regexp, subject, length, vector, kLongVector, &count, start);
                if (end < 0) break;
                records.push_back(RecordOf(vector, count));
                // An empty match ends where it started, so the next search begins a byte later or
                // the loop would not end. For "ab" and x* the starts are 0, 1, 2 and 3, and 3 lies
                // past the end.
                start = end == start ? end + 1 : end;
            }
        }
        if (records.empty())
        {
            QXCreateString(&result, subject);
            return;
        }
        QXStrBuilder builder;
        // A false answer means a replacer's exception is unwinding; `result` is left as it was.
        if (!DoReplace(builder, functionMode, replaceValue, &text.v, 0, records)) return;
        QXCreateString(&result, builder.text ? builder.text : "");
        return;
    }

    OwnedValue searchText;
    const int status = F_JS_ToString(&searchText.v, searchValue);
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    // Only the first occurrence is replaced when the search value is plain text: "a.b.c" with "."
    // and "-" gives "a-b.c".
    const char* found = utf8_strstr(subject, JS_StringText(&searchText.v));
    if (!found)
    {
        QXCreateString(&result, subject);
        return;
    }
    const size_t matchStart = size_t(found - subject);
    const size_t matchEnd = size_t(OccurrenceEnd(found, JS_StringText(&searchText.v)) - subject);
    std::string out(subject, matchStart);
    if (JS_IsCallable(replaceValue))
    {
        // Plain copies without references, so they are not released here; `searchText` and `text`
        // own the strings and outlive the call.
        RValue arguments[3] = {searchText.v, JS_RealValue(double(matchStart)), text.v};
        OwnedValue returned;
        if (Call_ScriptRef(g_pScopeHead, g_pScopeHead, &returned.v,
                           static_cast<CScriptRef*>(replaceValue->pObj), 3, arguments) == JS_CALL_UNWINDING)
            return;
        OwnedValue replacement;
        if (F_JS_ToString(&replacement.v, &returned.v) == JS_STATUS_THROWING) return;
        // The function's answer is added unexpanded; only a replacement text goes through
        // ExpandTextTemplate.
        out += JS_StringText(&replacement.v);
    }
    else
    {
        OwnedValue replacement;
        const int replaceStatus = F_JS_ToString(&replacement.v, replaceValue);
        if (replaceStatus == JS_STATUS_THROWING) return;
        if (replaceStatus != JS_STATUS_DONE)
        {
            JSThrowTypeError("NoMessage");
            return;
        }
        ExpandTextTemplate(out, JS_StringText(&replacement.v), subject, matchStart, matchEnd,
                           JS_StringText(&searchText.v));
    }
    // Everything after the occurrence is copied unchanged.
    out += subject + matchEnd;
    QXCreateString(&result, out.c_str());
}

// ---------------------------------------------------------------------------------------------
// Set-up

namespace
{
// Leaves out the enumerable bit, so the prototype's methods stay hidden from enumeration while
// scripts can still replace them.
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

constexpr JS_BuiltinRow kRegExpPrototypeRows[] = {
    {"toString", JS_RegExp_prototype_toString, 0, kMethodFlags},
    {"exec", JS_RegExp_prototype_exec, 1, kMethodFlags},
    {"test", JS_RegExp_prototype_test, 1, kMethodFlags},
};
} // namespace

void JS_RegExpObjectSetup()
{
    // The prototype is made first because the rows and the constructor are attached to it.
    // JS_RegExp gives the same global prototype to each object it makes.
    QXObjectBase* prototype = JS_NewBuiltinPrototype("RegExp", &JS_Standard_Builtin_RegExp_Prototype);
    JS_AddBuiltinRows(prototype, kRegExpPrototypeRows);
    // Takes both routines, but F_JSRegExpCall leads straight to JS_RegExp, so either way a new
    // object is made.
    CScriptRef* constructor = JS_NewBuiltinConstructor(F_JSRegExpCall, 2, JS_RegExp, prototype, 0);
    JS_AddGlobal("RegExp", constructor, 0);
}
