#pragma once
// Variable lists: small keyed stores of variables (a key, a value and the key's hash) in four
// hash chains chosen by the hash's low two bits, with a shared free pool of records, and the
// text dump of values. Main thread only; the pool is an unguarded global.
#include <cstdint>

#include "Files/Code/RValue.h"

struct tagIConsole;
class IBuffer;

// Game option: reading an unknown variable of a list gives 12345678.9 and false.
extern bool option_variableerrors;
// The epsilon of maths comparisons, 1e-05 at start.
extern double g_KSCMathEpsilon;

struct RVariable
{
    RVariable* m_pNext = nullptr;     // next in the same hash chain
    RVariable* m_pPoolNext = nullptr; // next in the free pool while pooled
    RValue m_key;
    RValue m_value;
    int32_t m_hash = 0; // low two bits choose the chain

    // Key an int32 variable id (hash id & 3); value real 0.
    explicit RVariable(int32_t id);
    // Key a string of the text (hash: its CRC-32); value real 0.
    explicit RVariable(const char* name);
    // Key a copy of the value (hash: HASH_RValue); value real 0.
    explicit RVariable(const RValue& key);
    // Copies of both.
    RVariable(const RValue& key, const RValue& value);
    // A copy of another variable's key, value and hash; the links cleared.
    explicit RVariable(const RVariable& other);
    RVariable& operator=(const RVariable&) = delete;
    ~RVariable();

    // Releases this key and value and copies the other's in; the links cleared.
    void Assign(const RVariable& other);
};

class CVariableList
{
public:
    RVariable* m_pChains[4] = {};
    int32_t m_count = 0;

    // Records freed by every list, taken first by the Alloc family.
    static RVariable* ms_freeEntries;

    CVariableList() = default;
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;
    // Frees every variable into the pool.
    virtual ~CVariableList();

    // New variables (pooled records first), not yet in any list.
    static RVariable* Alloc(int32_t id);
    static RVariable* Alloc(const char* name);
    static RVariable* Alloc(const RValue& key);
    static RVariable* Alloc(const RVariable& other);

    // Puts the variable at the head of its chain; returns the chain.
    int32_t Add(RVariable* variable);
    // The variable keyed by the int32 id; by a string key of that text; by a key that compares
    // equal to the value (within g_KSCMathEpsilon; variables keyed by id carry another hash and
    // are not found this way). Null when none.
    RVariable* Find(int32_t id) const;
    RVariable* Find(const char* name) const;
    RVariable* Find(const RValue& key) const;
    bool Exists(int32_t id) const { return Find(id) != nullptr; }
    // The variable of id, made and added (value real 0) when absent.
    RVariable* Init(int32_t id);
    // Stores the value (or element arrayIndex of it) into the variable of id, made when absent.
    void SetVar(int32_t id, int32_t arrayIndex, RValue* value);
    // Reads the variable of id (or its element arrayIndex) into `result`. An unknown id gives
    // the real 0 and true, or 12345678.9 and false under option_variableerrors.
    bool GetVar(int32_t id, int32_t arrayIndex, RValue* result) const;

    // Unlinks the variable, releases its key and value and pools it.
    void Remove(RVariable* variable);
    // Releases the key and value and pools the record, without unlinking it.
    static void Free(RVariable* variable);
    // The same into a private pool (head, tail), to be joined to the shared one by the caller.
    static void Free(RVariable* variable, RVariable** poolHead, RVariable** poolTail);
    // Frees every variable (chain by chain) and empties the list.
    void Clear();
    void Clear(RVariable** poolHead, RVariable** poolTail);
    // Frees every variable of the list into the private pool and empties it.
    static void FreeRange(CVariableList* list, RVariable** poolHead, RVariable** poolTail);
    // Frees every variable of the list into the shared pool; the chain heads are left as they
    // were, for a list that is going away.
    static void FreeRange(CVariableList* list);
    // Clears this list, then adds copies of every variable of the other.
    void Assign(const CVariableList& other);

    // Saved form at the buffer's position: the count (s32), then per variable (chains 0 to 3)
    // its variable name as a buffer text and its value in the binary form (ValueSerialise.h).
    // False when the buffer refused part of it.
    bool Serialise(IBuffer* buffer) const;
    // Clears the list and reads a saved form. Names are looked up as the writer names ids (the
    // name lookup under sub-functions, else the flat name list); an unknown name prints
    // "WARNING: Load game failed to find variable" on the debug console and its value is
    // dropped; a name met twice keeps its last value. A count below 0 or above what the bytes
    // left can hold reads nothing; reading stops where the buffer ends.
    void DeSerialise(IBuffer* buffer);

    // One line per variable, chains 0 to 3.
    void Dump(tagIConsole* console) const;
};

// Copies `source` into `dest` by the copy rule, releasing dest's old content first.
void GetVariable(RValue* dest, const RValue* source);
// "name = value\n" for one variable (a string key by its text, an id by its variable name).
void OutputVariable(tagIConsole* console, const RVariable* variable);
// The text of a value for dumps (arrays up to 30 elements).
void OutputValue(tagIConsole* console, const RValue* value);
