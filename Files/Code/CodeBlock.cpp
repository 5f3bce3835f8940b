/*
 * Makes the game's executable blocks, keeps them in a linked list and a growing table, and runs
 * them either as a compiled function or through the interpreter. A block takes its code when it is
 * constructed, from a compiled-code row or from a view into the loaded data file, so that file
 * must stay loaded while bytecode blocks exist. Every run goes through Code_ExecuteWithArguments,
 * which chooses by block kind and then by which code the block holds. The rest builds runtime
 * objects: prototypes, static-variables objects shared between a script and its block, method
 * references and locals. The list, the table and the error flag are unlocked globals.
 */
#include "Files/Code/CodeBlock.h"

#include <cassert>

#include "Files/Code/CodeChunks.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Code/ScriptEntry.h"
#include "Files/Code/VM.h"
#include "Files/Code/VMFrame.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Profiler.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

CCode* g_pFirstCode = nullptr;
int32_t g_TotalCodeBlocks = 0;
CCode** g_ppCodeEntries = nullptr;
int32_t g_nCodeEntries = 0;
int32_t g_nCodeCurrEntry = 0;
uint8_t Argument_Relative = 0;

namespace
{
// A negative count becomes 0 here, since a plain cast to unsigned would ask for billions of slots.
uint32_t InstanceSlots()
{
    return g_nInstanceVariables > 0 ? uint32_t(g_nInstanceVariables) : 0;
}
} // namespace

// The two conversion tables always belong to the buffer, but the code itself usually points into
// the data file and is freed only when ownsCode is set.
VMBuffer::~VMBuffer()
{
    MemoryManager::Free(extra1);
    MemoryManager::Free(extra2);
    if (ownsCode) MemoryManager::Free(start);
}

CodeBlockHooks CodeBlockHooks::Default()
{
    return {};
}
CodeBlockHooks g_CodeBlockHooks = CodeBlockHooks::Default();

namespace
{
// A bytecode block's code from its entry of the data file's code chunk, read as the file holds
// it now: name, buffer, and with sub-functions its offset, locals and argument count; the
// argument word's flags. Its line table when the debug side file has one. An entry that reaches
// outside the file leaves a nameless block without code; the loader refuses the file when a
// block made during its walk no longer matches the entry it checked last (Code_BlockChangedSince).
void LoadBytecode(CCode& block, int32_t index)
{
    // The view is filled completely or the block stays untouched, so a failed read leaves both
    // m_name and m_pVM null. MatchesEntry relies on that pairing.
    CodeEntryView entry;
    if (!Code_ReadEntry(index, entry)) return;
    block.m_name = entry.name;
    auto* buffer = new VMBuffer();
    buffer->size = entry.size;
    buffer->locals = entry.locals;
    buffer->argumentWord = entry.argumentWord;
    buffer->start = entry.start;
    if (g_subFunctionsOption)
    {
        block.m_offset = entry.offset;
        block.m_locals = buffer->locals;
        // The low 13 bits are the argument count and the top three are flags: a word of 0x8002
        // gives 2 arguments here and the flag value 4 below.
        block.m_args = buffer->argumentWord & 0x1FFF;
    }
    block.m_pVM = buffer;
    // Merged with OR because the constructor has already put bit 31 of the code index in m_flags.
    // The word has 16 bits, so its flags land in bits 0 to 2 and cannot touch that bit.
    block.m_flags |= uint32_t(buffer->argumentWord) >> 13;
    const int32_t* pairs = nullptr;
    int32_t count = 0;
    if (g_CodeBlockHooks.debugInfo && g_CodeBlockHooks.debugInfo(index, &pairs, &count))
    {
        // The line table reuses VMBuffer as a plain holder of borrowed memory. ownsCode stays
        // false, so deleting it leaves the pairs alone; size is in bytes, so 6 numbers give 24.
        block.m_pDebugInfo = new VMBuffer();
        block.m_pDebugInfo->start = reinterpret_cast<uint8_t*>(const_cast<int32_t*>(pairs));
        block.m_pDebugInfo->size = count * 4;
    }
}

// The block holds what its entry says now (nothing when the entry reaches outside the file).
bool MatchesEntry(const CCode& block)
{
    CodeEntryView entry;
    // An entry that cannot be read now matches only a block that got nothing from it either.
    if (!Code_ReadEntry(block.m_CodeIndex, entry)) return !block.m_pVM && !block.m_name;
    const VMBuffer* code = block.m_pVM;
    // Name and code start are compared as addresses, not by content: both point into the loaded
    // file, so a changed offset shows up as a different pointer.
    return code && block.m_name == entry.name && code->start == entry.start && code->size == entry.size &&
           code->locals == entry.locals && code->argumentWord == entry.argumentWord &&
           (!g_subFunctionsOption || block.m_offset == entry.offset);
}
} // namespace

CCode::CCode(int32_t codeIndex, bool expression)
{
    m_CodeIndex = codeIndex & CODE_INDEX_MASK;
    SetReal(&m_value, 0.0);
    // Keeps bit 31 alone: 0x80000005 gives m_CodeIndex 5 and m_flags 0x80000000. This must come
    // before LoadBytecode, which adds its own flags to the field.
    m_flags = uint32_t(codeIndex) & CODE_INDEX_CONSTRUCTOR;
    // A compiled game binds the row of the compiled-code table; a bytecode game takes the entry
    // of its code chunk. An index beyond either leaves a nameless block that runs nothing (the
    // loaders refuse such indices first).
    if (Code_IndexValid(codeIndex))
    {
        if (g_fCompiledToVM)
        {
            LoadBytecode(*this, m_CodeIndex);
        }
        else
        {
            m_pFunc = QXKSC_CodeEntry(m_CodeIndex);
            m_name = m_pFunc->name;
        }
    }
    m_kind = expression ? CODE_KIND_EXPRESSION : CODE_KIND_BODY;
    // New blocks go in front, so the list runs from newest to oldest. Code_BlockChangedSince
    // depends on this order.
    m_pNext = g_pFirstCode;
    g_pFirstCode = this;
    ++g_TotalCodeBlocks;
}

CCode::~CCode()
{
    if (!m_keepList)
    {
        // Walks the links rather than the blocks, so removing the head needs no special case. The
        // search is linear in the number of blocks.
        for (CCode** link = &g_pFirstCode; *link; link = &(*link)->m_pNext)
        {
            if (*link != this) continue;
            *link = m_pNext;
            --g_TotalCodeBlocks;
            break;
        }
    }
    RELEASE_RValue(&m_value);
    delete m_pVM;
    delete m_pDebugInfo;
}

QXObjectBase* CCode::GetStatic()
{
    if (!m_pStatic) m_pStatic = Code_CreateStatic();
    return m_pStatic;
}

int32_t Code_EntryCount()
{
    return g_fCompiledToVM ? g_CodeEntryCount : QXKSC_CodeEntryCount();
}

bool Code_IndexValid(int32_t codeIndex)
{
    // Masking makes the index non-negative, so one upper bound is enough. An index of -1 becomes
    // 0x7FFFFFFF, which no 32-bit count exceeds, and is therefore invalid.
    return (codeIndex & CODE_INDEX_MASK) < Code_EntryCount();
}

CCode* Code_BlockChangedSince(const CCode* before)
{
    if (!g_fCompiledToVM) return nullptr;
    // Because new blocks are put in front, stopping at the old head visits just the blocks made
    // since then.
    for (CCode* block = g_pFirstCode; block && block != before; block = block->m_pNext)
    {
        const bool ownCode = block->m_pVM && block->m_pVM->ownsCode;
        // Skips blocks that have no entry to compare with: compiled ones, ones with code of their
        // own, and ones whose index lies past the code chunk.
        if (block->m_pFunc || ownCode || block->m_CodeIndex >= g_CodeEntryCount) continue;
        if (!MatchesEntry(*block)) return block;
    }
    return nullptr;
}

int32_t Code_CreateEntry(int32_t codeIndex, bool expression)
{
    if (g_nCodeCurrEntry >= g_nCodeEntries)
    {
        const int64_t entries = Code_EntryCount();
        // Computed in 64 bits so that tripling cannot overflow. With 10 entries the capacity goes
        // 10, 15, 23; the added 1 makes even a capacity of 1 grow, to 2.
        const int64_t capacity = g_nCodeEntries == 0 ? entries : (3 * int64_t(g_nCodeEntries) + 1) / 2;
        if (capacity <= g_nCodeEntries) return 0; // no code entries at all: no storage
        MemoryManager::SetLength(g_ppCodeEntries, uint64_t(capacity) * sizeof(CCode*), __FILE__, __LINE__);
        g_nCodeEntries = int32_t(capacity);
    }
    const int32_t position = g_nCodeCurrEntry++;
    // The test for -1 has to see the raw index, before the constructor would read it as a
    // constructor flag plus an index. The null entry still uses up a position.
    g_ppCodeEntries[position] = codeIndex != -1 ? new CCode(codeIndex, expression) : nullptr;
    return position;
}

CCode* Code_GetEntry(int32_t index)
{
    if (index < 0 || index >= g_nCodeCurrEntry) return nullptr;
    return g_ppCodeEntries[index];
}

void Code_FreeEntries()
{
    // Each delete also unlinks its block from the list of all blocks, unless m_keepList is set;
    // null entries are harmless to delete.
    for (int32_t i = 0; i < g_nCodeCurrEntry; ++i)
        delete g_ppCodeEntries[i];
    MemoryManager::Free(g_ppCodeEntries);
    g_ppCodeEntries = nullptr;
    g_nCodeEntries = 0;
    g_nCodeCurrEntry = 0;
}

bool Code_ExecuteWithArguments(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc,
                               RValue* args)
{
    // Cleared even when there is no block to run, so an error flag from an earlier run does not
    // survive this call.
    Code_Error_Occured = false;
    if (!code) return true;
    ProfileBlock profile(kProfileCode, code->m_CodeIndex);
    QXRValue scratch;
    // Gives the code a place to write its result when the caller passes none.
    RValue* out = result ? result : &scratch;
    switch (code->m_kind)
    {
    case CODE_KIND_BODY:
    case CODE_KIND_EXPRESSION:
        Function_RunScript(code->m_name,
                           [&]
                           {
                               // Compiled code takes precedence and is called with no arguments;
                               // argc and args reach only the interpreter. A block with neither
                               // function nor bytecode leaves the result as it was.
                               if (code->m_pFunc && code->m_pFunc->function)
                                   code->m_pFunc->function(self, other, *AsQXRValue(out), 0, nullptr);
                               else if (code->m_pVM && code->m_pVM->size > 0)
                                   VM::Exec(code, self, other, out, nullptr, argc, args, nullptr);
                           });
        break;
    case CODE_KIND_CONSTANT:
        RELEASE_RValue(out);
        COPY_RValue(out, &code->m_value);
        break;
    default:
        break;
    }
    return true;
}

bool ExecuteIt(CInstance* self, CInstance* other, CCode* code, RValue* result, int)
{
    // Read from the running record, not the globals: they may still name a frame a caught error
    // returned from.
    const VMExec* running = g_pCurrentExec;
    return Code_ExecuteWithArguments(self, other, code, result,
                                     running ? running->argumentCount : g_ArgumentCount,
                                     running ? running->arguments : Argument);
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags)
{
    return ExecuteIt(self, other, code, result, flags);
}

bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags)
{
    return ExecuteIt(self, other, code, result, flags);
}

QXObjectBase* Code_NewPrototypeObject(const char* className, BuiltinRoutine toString)
{
    RValue value;
    // Cleared by hand because QXSetInstance writes only the pointer and the kind.
    value.v64 = 0;
    value.flags = 0;
    QXSetInstance(&value);
    QXObjectBase* object = value.pObj;
    object->m_prototype = nullptr;
    object->m_class = className;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = nullptr;
    object->m_defineOwnProperty = nullptr;
    object->Add("toString", JS_SetupFunction(toString ? toString : F_KSC_Object_prototype_toString, 0, false),
                VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    return object;
}

QXObjectBase* Code_NewMethodPrototype(BuiltinRoutine toString)
{
    QXObjectBase* object = Code_NewPrototypeObject("[[Method]]", toString);
    AddGlobalObject(object);
    return object;
}

QXObjectBase* Code_CreateStatic()
{
    return Code_NewMethodPrototype(nullptr);
}

QXObjectBase* QXKSC_GetStaticObject(int32_t id)
{
    if (id < FUNCTION_ID_SCRIPT) return nullptr;
    // Scripts are tried before blocks: id 100007 means script 7, and the block with code index 7
    // only if there is no such script.
    if (CScript* script = Script_Data(id - FUNCTION_ID_SCRIPT)) return Script_StaticObject(script);
    for (CCode* code = g_pFirstCode; code; code = code->m_pNext)
        if (int64_t(code->m_CodeIndex) + FUNCTION_ID_SCRIPT == id) return code->GetStatic();
    return nullptr;
}

QXObjectBase* QXKSC_GetStaticObject(QXObjectBase* object)
{
    return object ? object->m_prototype : nullptr;
}

void QXKSC_SetStaticObject(QXObjectBase* object, QXObjectBase* other)
{
    if (object) object->m_prototype = other;
}

void QXKSC_SetObjectConstructorName(QXObjectBase* object, const char* name)
{
    // The flag, not the present class name, decides whether a name was already given, so a default
    // class can still be replaced once.
    if (!object || (object->m_flags & OBJECT_FLAG_CONSTRUCTOR_NAME_SET)) return;
    object->m_class = name;
    object->m_flags |= OBJECT_FLAG_CONSTRUCTOR_NAME_SET;
}

void QXSetInstance(RValue* value)
{
    value->pObj = QXObjectBase::Alloc(InstanceSlots(), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    value->kind = VALUE_OBJECT;
}

void QXSetScriptRef(RValue* value)
{
    value->pObj = new CScriptRef(InstanceSlots(), VALUE_UNSET);
    value->kind = VALUE_OBJECT;
}

namespace
{
// A new method bound to `self` (when given) for `script` (may be null): the script's constructor
// flag and static-variables object.
CScriptRef* NewMethod(RValue* value, CInstance* self, CScript* script)
{
    QXSetScriptRef(value);
    CScriptRef* method = static_cast<CScriptRef*>(value->pObj);
    if (self)
    {
        RValue bound;
        bound.pObj = AsObject(self);
        bound.flags = 0;
        bound.kind = VALUE_OBJECT;
        method->SetBoundSelf(bound);
    }
    // Without a script the method is still usable, but has no constructor flag and gets no
    // static-variables object here.
    if (!script) return method;
    if (uint32_t(script->m_index) & CODE_INDEX_CONSTRUCTOR) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    method->m_staticObject = Script_StaticObject(script);
    return method;
}
} // namespace

QXObjectBase* Script_StaticObject(CScript* script)
{
    // Going through the block's GetStatic makes lookups by script and by block return the same
    // object. The result is cached on the script.
    if (!script->m_pStaticObject)
        script->m_pStaticObject = script->m_pCode ? script->m_pCode->GetStatic() : Code_CreateStatic();
    return script->m_pStaticObject;
}

int32_t Code_StaticsMarkSlot()
{
    return Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@statics@@");
}

void QXSetScriptRef(RValue* value, QXMethodRoutine function, CInstance* self)
{
    NewMethod(value, self, Script_FindCallQXC(function))->m_compiled = function;
}

void QXSetScriptRef(RValue* value, CScript* script, CInstance* self)
{
    NewMethod(value, self, script)->m_script = script;
}

QXObjectBase* QXAllocLocalStackNew(int32_t n)
{
    QXObjectBase* locals =
        QXObjectBase::Alloc(n > 0 ? uint32_t(n) : 0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    locals->m_class = "Locals";
    locals->m_prototype = nullptr;
    return locals;
}

BUILTIN_ROUTINE(F_KSC_Method_toString)
{
    QXObjectBase* object = AsObject(self);
    const char* name = nullptr;
    // The object type is checked first because the cast itself checks nothing, and self may be any
    // kind of object.
    if (object && object->m_objectType == OBJECT_KIND_SCRIPTREF)
        name = static_cast<CScriptRef*>(object)->m_name;
    if (!name)
    {
        QXCreateString(&result, "function");
        return;
    }
    char* text = QXKSC_AddString("function ", name);
    QXCreateString(&result, text);
    QXStrFree(text);
}

bool Code_Main_GET_Argument_Relative()
{
    return Argument_Relative != 0;
}

void Code_Main_SET_Argument_Relative(double value)
{
    // Only exactly 1.0 sets it; 0.5 or 2.0 clears it.
    Argument_Relative = value == 1.0 ? 1 : 0;
}

void FINALIZE_Code_Main() {}
