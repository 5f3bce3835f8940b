#pragma once
// A script: a named, callable unit of the game's code, bound at preparation to its row of the
// compiled-code table. Its number is its slot in the script table and its function id is
// 100000 + that number. Main thread only.
#include <cstdint>

class CStream;
class CCode;
class QXObjectBase;
struct CompiledCodeEntry;

class CScript
{
public:
    CStream* m_pStream = nullptr;            // legacy source text, compressed; owned
    CCode* m_pCode = nullptr;                // a bytecode block; owned (none in this build)
    CompiledCodeEntry* m_pFunc = nullptr;    // the script's row of the compiled-code table
    QXObjectBase* m_pStaticObject = nullptr; // static-variables object, made on first use
    char* m_pText = nullptr;                 // legacy source text, an engine-heap copy
    int32_t m_index = 0;                     // bits 0-30 the compile index, bit 31 constructor
    const char* m_pName = nullptr;           // the name, in place in the data file (not owned)

    // A script with that name (not copied) and everything else empty.
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // A record of the data file's script chunk: the name (in place, kept) and the index word.
    bool LoadFromChunk(const char* name, uint32_t indexWord);
    // The legacy stream form: a 32-bit version, then for 400 a compressed sub-stream (kept as the
    // text stream), for 800 a text; any other version, or a stream that ends first, gives false.
    bool LoadFromStream(CStream* stream);
    // Binds the script to row (index & 0x7FFFFFFF) of the compiled-code table; false, with the
    // reason in Code_Error_String, when the table has no such row.
    bool Compile();
    CCode* GetCode() const { return m_pCode; }
    // The source text as a new engine-heap copy the caller frees with QXFree: the script's own text, else the
    // empty text (a scrambled text stream is not unscrambled).
    char* GetText() const;
    // Releases the text stream, the code block and the text, and empties the fields.
    void Clear();
    // Deletes a non-null script.
    static void Free(CScript* script);

    int32_t CompileIndex() const { return m_index & 0x7FFFFFFF; }
};
