#pragma once
// The compiled-code interface: the one header the game's compiled scripts and object events
// include. It gives them their value type with operators, the frame guard every compiled function
// opens on entry, the store into an object's variable, the four call gates to built-ins, scripts,
// methods and extension functions, and the records of the compiled-code table the game hands the
// runtime at start-up, with the binder that resolves them. Main thread only.
//
// The compiled calling form (every compiled script, global script and event function, and every
// compiled method body): QXMethodRoutine, that is
//     QXRValue& f(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
// The result is the callee's output and is returned; `args` holds `argc` borrowed pointers (may
// be null when argc is 0). Event functions take the same five and ignore the last three.
#include <cassert>
#include <cstdint>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC_Entries.h" // the families' direct entries
#include "Files/Code/RValue.h"
#include "Files/Code/With.h" // with blocks: WithBlock and the with gates
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Support/CompareVal.h"     // QXCompareVal
#include "Files/Variable/Variable_Main.h" // the variable gates by id

class CInstance;

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

// The script value of compiled code: exactly the fields of RValue (payload, flags, kind word)
// with member operators, so a QXRValue may be passed wherever an RValue is expected. A QXRValue
// owns its content: it is released when the value goes out of scope.
//
// Operators dispatch on the kind of the left value (the low 24 bits of the kind word, so a real
// carrying a container mark is a real). A pair of kinds an operator does not handle raises
// "invalid type for <op> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)" (QXOpError).
struct QXRValue : RValue
{
    // Undefined with a null payload.
    QXRValue() { SetUndefined(this); }
    explicit QXRValue(double value) { SetReal(this, value); }
    // The copy rule (a string or array gains a reference).
    QXRValue(const QXRValue& source) : QXRValue() { __localCopy(source); }
    explicit QXRValue(const RValue& source) : QXRValue() { __localCopy(source); }
    // The release rule; the kind is left as it was.
    ~QXRValue() { RELEASE_RValue(this); }

    // The copy rule into this value, whose old content must already be released.
    void __localCopy(const RValue& source)
    {
        v64 = 0;
        COPY_RValue(this, &source);
    }

    // The assignment rule: nothing when both are the same value, else release and copy.
    QXRValue& operator=(const QXRValue& value)
    {
        ASSIGN_RValue(this, &value);
        return *this;
    }
    QXRValue& operator=(const RValue& value)
    {
        ASSIGN_RValue(this, &value);
        return *this;
    }
    // Release, then a real (int, double) or an int64 (long long).
    QXRValue& operator=(int value);
    QXRValue& operator=(double value);
    QXRValue& operator=(long long value);
    // Release once, then a new string holding a copy of the text.
    QXRValue& operator=(const char* text);

    // Compound operators: change this value in place and return it.
    //  - int32 += int stays an int32 (32-bit wrap); int32 or int64 with a real right becomes a real.
    //  - string += string concatenates; string += a number raises "unable to add a number to
    //    string"; string -= / /= a number converts the text first.
    //  - a number *= a string repeats the text (a count of 0 or less gives ""); string *= anything
    //    raises.
    //  - integer / integer truncates; a zero divisor raises "DoDiv :: Divide by zero", the most
    //    negative integer / -1 raises "DoDiv :: Integer overflow".
    QXRValue& operator+=(const RValue& right);
    QXRValue& operator-=(const RValue& right);
    QXRValue& operator*=(const RValue& right);
    QXRValue& operator/=(const RValue& right);
    QXRValue& operator+=(int right);
    QXRValue& operator+=(double right);
    // ++undefined gives the real 1 and ++bool a real; --undefined raises; --bool stays a bool.
    QXRValue& operator++();
    QXRValue& operator--();
};

static_assert(sizeof(QXRValue) == sizeof(RValue), "compiled code shares the value layout");
static_assert(std::is_standard_layout_v<QXRValue>);

// A compiled-code view of a runtime value (the layouts are one).
inline QXRValue& AsQXRValue(RValue& value)
{
    return static_cast<QXRValue&>(value);
}
inline QXRValue* AsQXRValue(RValue* value)
{
    return static_cast<QXRValue*>(value);
}

// Two-operand operators: the left operand is copied, the compound operator applied, the copy
// returned; neither operand changes. A constant becomes a real first, except that value + int
// and value + double use += (int) and += (double): so int32 5 + 1 is the int32 6 while 5 - 1 and
// 5 * 2 are reals, 1 + "ab" raises the conversion error and "ab" + 1 raises "unable to add a
// number to string".
QXRValue operator+(const QXRValue& left, const QXRValue& right);
QXRValue operator+(const QXRValue& left, int right);
QXRValue operator+(const QXRValue& left, double right);
QXRValue operator+(int left, const QXRValue& right);
QXRValue operator-(const QXRValue& left, const QXRValue& right);
QXRValue operator-(const QXRValue& left, int right);
QXRValue operator-(const QXRValue& left, double right);
QXRValue operator-(int left, const QXRValue& right);
QXRValue operator*(const QXRValue& left, const QXRValue& right);
QXRValue operator*(const QXRValue& left, int right);
QXRValue operator*(const QXRValue& left, double right);
QXRValue operator*(int left, const QXRValue& right);
QXRValue operator*(double left, const QXRValue& right);
QXRValue operator/(const QXRValue& left, const QXRValue& right);
QXRValue operator/(const QXRValue& left, double right);
QXRValue operator/(double left, const QXRValue& right);

// The math epsilon of compiled comparisons (0.00001 at start; math_set_epsilon changes it).
extern double g_KSCMathEpsilon;

// Comparisons through QXCompareVal with g_KSCMathEpsilon: == with errors off, the orderings
// raising the comparison errors.
bool operator==(const QXRValue& left, int right);
bool operator==(const QXRValue& left, long long right);
bool operator==(const QXRValue& left, double right);
bool operator<(const QXRValue& left, int right);
bool operator<=(const QXRValue& left, int right);
bool operator>(const QXRValue& left, int right);
bool operator>=(const QXRValue& left, int right);

// Raises the invalid-type error for `op` with both operands as texts (undefined as "undefined").
// Returns only while errors are suppressed.
void QXOpError(const char* op, const RValue& left, const RValue& right);

// Integer remainder for compiled code: a zero divisor raises "DoMod :: Divide by zero" (0 when
// errors are suppressed); the most negative integer % -1 is 0.
int32_t QXKSC_Mod(int32_t left, int32_t right);
int64_t QXKSC_Mod(int64_t left, int64_t right);

// The argument values a compiled script works on: max(passed, declared) values, the passed ones
// copied in by the copy rule, the rest undefined. One engine-heap block holds the pointers and
// the values; the destructor releases every value and frees it.
struct QXLocalArgs
{
    int32_t count;
    QXRValue** args; // pointer i points at value i

    QXLocalArgs(int32_t passed, int32_t declared, QXRValue** values);
    ~QXLocalArgs();
    QXLocalArgs(const QXLocalArgs&) = delete;
    QXLocalArgs& operator=(const QXLocalArgs&) = delete;

    QXRValue& operator[](int32_t i) { return *args[i]; }
};

// A growable text for compiled string building. The text is an engine-heap block (null until
// something is appended), freed by the destructor.
struct QXStrBuilder
{
    char* text = nullptr;
    int32_t capacity = 0; // bytes of the block
    int32_t length = 0;   // bytes in use, not counting the terminating zero

    QXStrBuilder() = default;
    ~QXStrBuilder();
    QXStrBuilder(const QXStrBuilder&) = delete;
    QXStrBuilder& operator=(const QXStrBuilder&) = delete;

    // Makes room for `n` more bytes (growing by half) and returns the end of the text.
    char* ensureSpace(int32_t n);
    // Appends the value's text form; undefined raises "unable to add undefined to a string".
    QXStrBuilder& operator<<(const RValue& value);
    // Appends a zero-terminated text; null appends nothing.
    QXStrBuilder& operator<<(const char* piece);
};

// ---------------------------------------------------------------------------------------------
// Conventions of a compiled function
// ---------------------------------------------------------------------------------------------

// Array ownership of the running compiled code: stores `owner` (the self pointer as an integer)
// in g_CurrentArrayOwner.
inline void QXKSC_array_set_owner(int64_t owner)
{
    g_CurrentArrayOwner = owner;
}

// The frame of one compiled script, global script or event function, opened first thing on
// entry and closed by scope on every exit, a script exception included:
//  - on entry it links its stack-trace entry (the function's name, line 0) in front of
//    SQXStackTrace::s_pStart, keeps g_CurrentArrayOwner and makes self the array owner;
//  - the script forms also release the result to undefined (a direct C++ caller may hand in a
//    live value); the script form with a script id fetches that script's static-variables object
//    (QXKSC_GetStaticObject, made on first use);
//  - line(n) records the source line now running, for error reports;
//  - on exit it unlinks the entry and restores the owner. Debug builds assert that the context
//    stack is as deep as on entry (every push inside the function was popped).
// `name` must outlive the frame (compiled code passes its name literal).
class QXKSCFrame
{
public:
    // An event function.
    QXKSCFrame(const char* name, CInstance* self) : m_savedOwner(g_CurrentArrayOwner)
    {
        m_entry.next = SQXStackTrace::s_pStart;
        m_entry.name = name;
        m_entry.line = 0;
        SQXStackTrace::s_pStart = &m_entry;
        QXKSC_array_set_owner(reinterpret_cast<int64_t>(self));
#ifndef NDEBUG
        m_contextDepth = g_ContextStackTop;
#endif
    }
    // A global script: the result becomes undefined.
    QXKSCFrame(const char* name, CInstance* self, RValue& result) : QXKSCFrame(name, self)
    {
        FREE_RValue(&result);
    }
    // A script with its function id (100000 + script number): the result becomes undefined and
    // the script's static-variables object is fetched.
    QXKSCFrame(const char* name, CInstance* self, RValue& result, int32_t scriptId)
        : QXKSCFrame(name, self, result)
    {
        m_static = QXKSC_GetStaticObject(scriptId);
    }
    ~QXKSCFrame()
    {
        SQXStackTrace::s_pStart = m_entry.next;
        g_CurrentArrayOwner = m_savedOwner;
#ifndef NDEBUG
        assert(g_ContextStackTop == m_contextDepth && "a context-stack push was not popped");
#endif
    }
    QXKSCFrame(const QXKSCFrame&) = delete;
    QXKSCFrame& operator=(const QXKSCFrame&) = delete;

    void line(int32_t n)
    {
        m_entry.line = n;
    }
    // The script's static-variables object (null for the event and global-script forms).
    QXObjectBase* GetStatic() const
    {
        return m_static;
    }

private:
    SQXStackTrace m_entry;
    int64_t m_savedOwner;
    QXObjectBase* m_static = nullptr;
#ifndef NDEBUG
    int32_t m_contextDepth;
#endif
};

// Stores a copy of `value` (assignment rule) into variable `id` of `object`: the cell
// InternalGetQXVarRef gives, with the object on the context stack so the write barrier charges
// it as the container. Compiled code writes object variables only through this; a longer run of
// stores into one object may hold a ContextStackScope instead.
void QXKSC_StoreVar(QXObjectBase* object, int32_t id, const RValue& value);
inline void QXKSC_StoreVar(CInstance* self, int32_t id, const RValue& value)
{
    QXKSC_StoreVar(AsObject(self), id, value);
}

// ---------------------------------------------------------------------------------------------
// Call gates: (self, other, result, argument count, callee, arguments) in the compiled calling
// form; each returns `result`. Errors are raised through QXError and leave the gate.
// ---------------------------------------------------------------------------------------------

// Built-in row `index` (asserted to be a row): the arguments are copied bit for bit into a
// contiguous array (the built-in borrows the caller's references), the result is released to
// undefined, g_pFunction is the row during the call and is put back afterwards (an error leaves
// it at the failed row). The row runs through the built-in gate, Function_CallRoutine.
QXRValue& QXKSC_CallLegacyFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args);
// The script of compile index `id` (100000 may be added): the result becomes the real 0 and the
// script's compiled function runs with the caller's pointers. A number that names no script
// raises "attempting to call invalid function with script index %d".
QXRValue& QXKSC_CallScriptFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int id,
                                   QXRValue** args);
// A callable value: a method or function object, or a number (a built-in row, or 100000 + a
// script number) made into a method first. The result becomes undefined; a compiled body runs
// with its bound self (when it has one) and the caller's pointers, anything else through
// Call_ScriptRef with contiguous copies. Raises "attempting to call invalid function with script
// index %d" for a number naming nothing and "argument is not a method, unable to call" for any
// other value.
QXRValue& QXKSC_CallMethod(CInstance* self, CInstance* other, QXRValue& result, int argc,
                           const RValue& callable, QXRValue** args);
// Extension function `id` (500000 + n): the arguments are copied by the copy rule, the function
// is called through Extension_Call_DLL_Function, the copies released. The result is not reset: it
// keeps its old content when nothing is called (an id outside the tables included).
QXRValue& QXKSC_CallExtensionFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int id,
                                      QXRValue** args);

// The extension tables, indexed by extension function number (id - 500000) from 0 to
// maxfunction: how each function is called (0 a native library function, 2 the platform's own
// extension mechanism, -1 none) and its native function id (Files/Support/DLL). Null and 0 until
// the extension module fills them when the game is prepared.
extern int32_t* callkind;
extern int32_t* calllist;
extern int32_t maxfunction;

// Extension function `n` with `argc` values (borrowed): for n in 0 .. maxfunction whose callkind
// is 0, DLL_Call of its native function (the result is the real 0 when nothing is bound) and
// true; any other n calls nothing, leaves the result and gives false.
bool Extension_Call_DLL_Function(int n, int argc, RValue* args, RValue* result);
// Function id 500000 + n: Extension_Call_DLL_Function(n, ...).
bool Ext_Call(int id, int argc, RValue* args, RValue* result);

// The "method" built-in (self, other as usual; arguments: context, function). Context: undefined
// for none or an object value (an empty one binds nothing); an instance number is looked up
// (self -1, other -2, an instance id), raising "Unable to find instance for id %d" when nothing
// is found and it is not -16. Function: a method or function object (its script), or a number:
// a built-in row gives a function object for that built-in; 100000 + n script n; otherwise the
// result stays undefined. The result is a new method value (class "method") bound to the
// script's compiled function and static-variables object, and to the context when there is one.
BUILTIN_ROUTINE(F_Method);

// ---------------------------------------------------------------------------------------------
// Direct entries of the maths family's string, array and method built-ins.
// ---------------------------------------------------------------------------------------------

// The text form "string" gives, as a new engine-heap text the caller frees with QXFree.
char* QXKSC_string(const RValue& value);
// The code point of the text's first character; 0 for "" and for null.
uint32_t QXKSC_ord(const char* text);
// The byte at 1-based `index`, the index held to 1 .. the byte length; 0 for "" and null.
double QXKSC_StringByteAt(const char* text, int32_t index);
// As "array_get" (an array reference followed once): element `index` copied into `result`, or
// with `reference` a reference to it (an element that is not an array becomes an empty one
// first); out of range raises "array_get :: Index [%d] out of range [%d]". Anything but an array
// makes the result undefined. Returns `result`.
QXRValue& QXKSC_array_get(QXRValue& result, const RValue& array, int32_t index, bool reference);
// As "array_set": a copy of `value` stored at `index`, growing the array; raises "array_set ::
// argument 0 is not an array", "array_set :: takes 3 arguments" (an array value without an array)
// or "array_set :: variable Index [%d] out of range [%d]".
void QXKSC_array_set(const RValue& array, int32_t index, const RValue& value);
// As "array_set_2D": element i of the outer array (grown to i + 1; an element that is not an
// array becomes an empty one) gets a copy of `value` at index j, in place. Raises "array_set_2d ::
// argument 0 is not an array", "array_set_2D :: first referenced entry is not an array" or
// "array_set_2d :: variable Index [%d] out of range [%d]"; an array value without an array does
// nothing.
void QXKSC_array_set_2D(const RValue& array, int32_t i, int32_t j, const RValue& value);
// Compiled code's "method" with a known function: returns `result` unchanged.
QXRValue& QXKSC_method(CInstance* self, QXRValue& result, const RValue& function);

// ---------------------------------------------------------------------------------------------
// Direct entries of the maths family's random, numeric and geometry built-ins: the same results
// as the rows of those names (angles in degrees, y pointing down the screen).
// ---------------------------------------------------------------------------------------------

// "random": a real in [0, x) (in (x, 0] for negative x) from one draw.
double QXKSC_random(double x);
// "random_range": a real in [min(a, b), max(a, b)); a when a equals b.
double QXKSC_random_range(double a, double b);
// "irandom": an integer from 0 to n, n included, either side of 0, from one 63-bit draw.
double QXKSC_irandom(int64_t n);
// "irandom_range": an integer from min(a, b) to max(a, b), both included.
double QXKSC_irandom_range(int64_t a, int64_t b);
// An integer from 0 towards n, n excluded, from one 63-bit draw; 0 for n = 0.
int64_t iScript_Random(int64_t n);
// "choose" over `count` borrowed pointers: a copy of one value (the real 0 for none) in `result`,
// which may be one of them. Returns `result`.
QXRValue& QXKSC_choose(QXRValue& result, int32_t count, QXRValue** values);
// "min" and "max" over `count` borrowed pointers: a copy of the chosen value, its kind kept (the
// real 0 for none), in `result`, which may be one of them. Values that are not numbers raise the
// reader's type error. Return `result`.
QXRValue& QXKSC_min(QXRValue& result, int32_t count, QXRValue** values);
QXRValue& QXKSC_max(QXRValue& result, int32_t count, QXRValue** values);
double QXKSC_abs(double x);
// -1, 0 or 1 (NaN gives 1).
double QXKSC_sign(double x);
// sin and cos of radians in double precision, 0 below g_KSCMathEpsilon in magnitude.
double QXKSC_sins(double x);
double QXKSC_cos(double x);
double QXKSC_degtorad(double x);
// Single precision: the direction from the first point to the second, in [0, 360], never -0.
float QXKSC_point_direction(float x1, float y1, float x2, float y2);
// Single precision: the x and y of `length` along `direction`, snapped down to a whole number
// when within 0.0001 above it.
float QXKSC_lengthdir_x(float length, float direction);
float QXKSC_lengthdir_y(float length, float direction);

// ---------------------------------------------------------------------------------------------
// Direct entries of the INI built-ins: the same behaviour as "ini_open", "ini_open_from_string",
// "ini_close", "ini_read_real" and "ini_write_real" (the reads and writes raise when no document
// is open). QXKSC_ini_close gives the document's text as an engine-heap block the caller frees
// with QXFree, or null when none was open.
// ---------------------------------------------------------------------------------------------

void QXKSC_ini_open(const char* name);
void QXKSC_ini_open_from_string(const char* text);
char* QXKSC_ini_close();
double QXKSC_ini_read_real(const char* section, const char* key, double fallback);
void QXKSC_ini_write_real(const char* section, const char* key, double value);

// ---------------------------------------------------------------------------------------------
// Direct entries of the miscellaneous family. QXKSC_event_inherited runs the running event of the
// parent of the object that owns it (Current_Object) on self and other; the others run an event
// as "event_perform", "event_user" and "event_perform_object" do. QXKSC_show_debug_message
// prints the value's text on the release console as "show_debug_message" does.
// ---------------------------------------------------------------------------------------------

void QXKSC_event_inherited(CInstance* self, CInstance* other);
void QXKSC_event_perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void QXKSC_event_user(CInstance* self, CInstance* other, int32_t n);
void QXKSC_event_object(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);
void QXKSC_show_debug_message(const RValue& value);

// ---------------------------------------------------------------------------------------------
// The compiled-code table
// ---------------------------------------------------------------------------------------------

// One name the game's code refers to, resolved at start-up. The generated code defines one
// global record per name (g_VAR_<name>, g_FUNC_<name>, g_Script_<name>).
struct VariableRef
{
    const char* name;
    int32_t id; // 100000 + i for the generator's variables, -1 for built-in variables
};
struct BuiltinFunctionRef
{
    const char* name; // the first record is "@@This@@"
    int32_t id;       // 0 until bound
};
struct ScriptRef
{
    const char* name;
    int32_t id; // 100000 + its position among the scripts; the bound id when that is above 0
};

// One row of the compiled-code table: row n is code entry n.
struct CompiledCodeEntry
{
    const char* name; // "ksc_Script_<script>", "ksc_GlobalScript_<script>" or
                      // "ksc_Object_<object>_<event>_<number>"
    QXMethodRoutine function;
    ScriptRef* script; // may be null
};

// The record the game's generated code fills (InitLLVM) and hands to the runtime.
struct SLLVMVars
{
    uint8_t* pWad;                    // a data file linked into the program, or null
    int32_t nWadFileLength;           // its length in bytes
    int32_t nGlobalVariables;         // global variable count
    int32_t nInstanceVariables;       // instance variable count
    int32_t nCodeEntries;             // rows of pKSCFuncs
    VariableRef** ppVars;             // null-terminated
    BuiltinFunctionRef** ppFuncs;     // null-terminated
    CompiledCodeEntry* pKSCFuncs;     // nCodeEntries rows (not terminated)
    SQXStackTrace** ppStackTraceHead; // &SQXStackTrace::s_pStart
};

// The bound table, null while none is bound. Owned by the game's code (static data).
extern SLLVMVars* g_pLLVMVars;

// The number of rows of the bound table (0 when none is bound).
int32_t QXKSC_CodeEntryCount();
// Row `row` of the bound table (asserted to be a row).
CompiledCodeEntry* QXKSC_CodeEntry(int32_t row);

// The binder, run by the game-data load around its chunk walk. Each step returns false on a
// fault, with QXKSC_BindError() naming it.
// Before the chunks: binds `vars`; sets the variable counts (each when above 0); makes the
// variable name tables; names instance slots 0, 1, ... after the first instance-count variable
// references; adds the first global-count names to the global names; gives built-in variable
// references (id -1) their built-in row.
bool QXKSC_BindBeforeChunks(SLLVMVars* vars);
// After the chunks: every variable reference takes the id of its name (the first instance-count
// must land on 100000 + their position), every function reference the function id of its name
// (an unresolved name fails: "Error on load\nUnable to find function %s\n"), every script
// reference whose name resolves to an id above 0 that id; then the script map by compile index
// is built for the script gate.
bool QXKSC_BindAfterChunks();
// The fault of the last failed step, "" after a successful one.
const char* QXKSC_BindError();
// Forgets the bound table (shut-down and tests).
void QXKSC_Unbind();
