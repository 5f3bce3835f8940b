#pragma once
// Code blocks: one executable body of the game (an object event, a script, a timeline moment, a
// room's creation code). A compiled game binds each block to a row of the compiled-code table; a
// bytecode game (a data file with code entries) gives it its entry's bytecode, which runs through
// the interpreter (VM.h).
// Also the table of blocks, the single entry point that runs a block, the static-variables
// objects of scripts and blocks, and the objects compiled code makes through them. Main thread
// only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/ObjectBase.h"

struct CompiledCodeEntry;
class CScript;

// Bytecode of a block (its instructions, or its line table), as the interpreter reads it.
struct VMBuffer
{
    int32_t size = 0;         // bytes of code
    int32_t locals = 0;       // local variables
    int32_t argumentWord = 0; // low 13 bits the argument count, upper 3 bits flags
    uint8_t* start = nullptr; // the first code word
    void* extra1 = nullptr;   // the handler array once converted (one per instruction, and a spare)
    void* extra2 = nullptr;   // the index table once converted (size / 4 + 1 entries)
    bool ownsCode = false;    // the code lies outside the loaded data file and is freed too

    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    virtual ~VMBuffer();

    // Prepares the code for the release loop once: the handler of each instruction in code order
    // (the special forms for local pops, integer-to-variable conversions and calls by a constant
    // id) and, per word where an instruction starts, its index. The code must have been checked
    // (every operand inside the code).
    void convertBuffer();
};

// What blocks ask of the data-file loader above them; g_CodeBlockHooks starts as Default(), and
// start-up installs the run's (Run_InstallHooks).
struct CodeBlockHooks
{
    // The line table of code entry `index` from the debug side file: `*count` numbers (pairs of a
    // code offset and a source position) at `*pairs`, checked to lie in the file. False without.
    bool (*debugInfo)(int32_t index, const int32_t** pairs, int32_t* count) = nullptr;

    // No debug side file: no line tables.
    static CodeBlockHooks Default();
};
extern CodeBlockHooks g_CodeBlockHooks;

// Block kinds.
constexpr int32_t CODE_KIND_BODY = 1;
constexpr int32_t CODE_KIND_EXPRESSION = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;
// Bit 31 of a code index (and of a block's code flags): the script is a constructor.
constexpr uint32_t CODE_INDEX_CONSTRUCTOR = 0x80000000u;
constexpr int32_t CODE_INDEX_MASK = 0x7FFFFFFF;

class CCode
{
public:
    CCode* m_pNext = nullptr; // the list of all blocks
    int32_t m_kind = CODE_KIND_BODY;
    const char* m_text = "";          // source text (the empty text when none is known)
    RValue m_value;                   // the constant of a kind-3 block; zero otherwise
    VMBuffer* m_pVM = nullptr;        // bytecode, owned
    VMBuffer* m_pDebugInfo = nullptr; // line table, owned
    const char* m_pCode = "";         // the text again
    const char* m_name = nullptr;     // the compiled-code entry's name, not owned
    int32_t m_CodeIndex = 0;          // the code index without bit 31
    CompiledCodeEntry* m_pFunc = nullptr;
    bool m_keepList = false; // set: the destructor leaves the list of all blocks alone
    int32_t m_offset = 0;    // offset inside its code-chunk function (bytecode only)
    int32_t m_locals = 0;
    int32_t m_args = 0;
    uint32_t m_flags = 0;              // bit 31 of the code index, and the argument-word flags
    QXObjectBase* m_pStatic = nullptr; // static-variables object, made on first use

    // A block for code index `codeIndex` (bit 31: constructor): bound to that row of the
    // compiled-code table when the row exists, else nameless and empty. Kind 1, or 2 with
    // `expression`. Linked in front of the list of all blocks.
    CCode(int32_t codeIndex, bool expression);
    // Unlinks the block (unless m_keepList) and deletes the bytecode buffers.
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    const char* GetText() const { return m_text; }
    // The block's static-variables object, made (a global root) on first call.
    QXObjectBase* GetStatic();
};

// The list of all blocks and its length.
extern CCode* g_pFirstCode;
extern int32_t g_TotalCodeBlocks;
// The block table: entries (null allowed), capacity and entries in use. It only grows.
extern CCode** g_ppCodeEntries;
extern int32_t g_nCodeEntries;
extern int32_t g_nCodeCurrEntry;

// The game's code entries: the rows of the compiled-code table, or in a bytecode game the entries
// of the data file's code chunk.
int32_t Code_EntryCount();
// True when `codeIndex` (bit 31 ignored) names one of them: what the loaders check before they
// make a block from an index read from the data file.
bool Code_IndexValid(int32_t codeIndex);
// Adds a block for `codeIndex` to the table (a null entry for -1) and returns its position. The
// first growth takes the compiled-code entry count as capacity, later ones (3 × capacity + 1) / 2;
// with no compiled code at all nothing is stored and 0 is returned.
int32_t Code_CreateEntry(int32_t codeIndex, bool expression);
// In a bytecode game, the first block made after `before` (the list's head then; null: every
// block) whose name or code no longer matches its code entry as the file holds it now, or null.
// Blocks take their entry while the chunks are walked, and a later chunk's reference chain can
// rewrite the entry or its offset after the block took it: the load refuses such a file.
CCode* Code_BlockChangedSince(const CCode* before);
// The block at `index`, null outside the entries in use.
CCode* Code_GetEntry(int32_t index);
// Frees every block of the table and empties it: with the rooms whose placed instances they
// serve (Room_Free, at each load and at shut-down), and in tests.
void Code_FreeEntries();
// Run a block with self and other: a compiled block calls its function with (self, other,
// result, 0, null); a bytecode block runs through the interpreter (VM::Exec) on the arguments of
// the frame running now, lent to it: the running execution record's, or with none the native
// caller's (Argument, g_ArgumentCount); a constant block copies its constant into the result.
// Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);
bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);
bool ExecuteIt(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);
// The same with the `argc` values at `args` lent to a bytecode block as its arguments (the block
// takes counted copies and gives back what it assigned; the caller keeps owning them).
bool Code_ExecuteWithArguments(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc,
                               RValue* args);

// A plain struct with no prototype, class `className` (kept, not copied), extensible, the default
// get-own routine and a "toString" member calling `toString` (null: the struct one): the shape of
// the prototypes of runtime-made objects.
QXObjectBase* Code_NewPrototypeObject(const char* className, BuiltinRoutine toString);
// The same of class "[[Method]]", kept alive as a global object: static-variables objects and the
// prototypes of methods and function objects.
QXObjectBase* Code_NewMethodPrototype(BuiltinRoutine toString);
// A new static-variables object (a method prototype whose "toString" is the struct one).
QXObjectBase* Code_CreateStatic();
// The static-variables object of script or block id `id` (ids from 100000: the script of number
// id - 100000, else the block of index id - 100000), made on first use; null below 100000 and
// for an id that names neither.
QXObjectBase* QXKSC_GetStaticObject(int32_t id);
// An object's prototype; and setting it (no write barrier).
QXObjectBase* QXKSC_GetStaticObject(QXObjectBase* object);
void QXKSC_SetStaticObject(QXObjectBase* object, QXObjectBase* other);
// Gives a non-null object its class name once; later calls change nothing. `name` must live
// for the run.
void QXKSC_SetObjectConstructorName(QXObjectBase* object, const char* name);

// Makes `value` an object value holding a new plain struct: the instance-variable count of
// slots (no slot array), default kind unset, object type 0, registered with the collector. The
// value's flags and old content are not touched (the caller has released it).
void QXSetInstance(RValue* value);
// The same with a new, empty script reference.
void QXSetScriptRef(RValue* value);
// A method bound to the compiled function `function` and, when given, to `self` (an object value
// stored through the write barrier). When a script has that compiled function, the method takes
// its static-variables object and, for a constructor script, the constructor flag.
void QXSetScriptRef(RValue* value, QXMethodRoutine function, CInstance* self);
// The same for a bytecode script (its method runs the script's block through the interpreter).
void QXSetScriptRef(RValue* value, CScript* script, CInstance* self);
// A script's static-variables object, made on first use; a bytecode script shares its block's.
QXObjectBase* Script_StaticObject(CScript* script);
// The variable id of the mark a static-variables object holds once its statics are initialised.
int32_t Code_StaticsMarkSlot();
// The locals object of a bytecode frame: `n` slots, class "Locals", no prototype.
QXObjectBase* QXAllocLocalStackNew(int32_t n);
// The "toString" of methods: "function", or "function <name>" for a method with a name.
BUILTIN_ROUTINE(F_KSC_Method_toString);

// The "relative" checkbox of drag-and-drop actions.
extern uint8_t Argument_Relative;
bool Code_Main_GET_Argument_Relative();
void Code_Main_SET_Argument_Relative(double value); // set when value == 1
void FINALIZE_Code_Main();
