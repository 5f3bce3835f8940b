/*
 * Fills, binds and releases one script record. Its content comes from a chunk entry (name and
 * index word) or from a legacy stream (text only), and both loaders call Clear so that nothing of
 * an earlier load remains. Compile then turns the index into either a new bytecode block or a
 * pointer into the compiled-code table, depending on g_fCompiledToVM.
 */
#include "Files/Script/Script_Class.h"

#include <cstdio>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int kStreamVersionCompressed = 400;
constexpr int kStreamVersionText = 800;

// Replaces the recorded compile error text.
void SetCodeErrorString(const char* text)
{
    if (Code_Error_String) Code_Error_String->dec();
    Code_Error_String = new RefString(text);
}
} // namespace

CScript::CScript(const char* name) : m_pName(name) {}

CScript::~CScript()
{
    Clear();
}

void CScript::Clear()
{
    delete m_pStream;
    m_pStream = nullptr;
    delete m_pCode;
    m_pCode = nullptr;
    MemoryManager::Free(m_pText);
    m_pText = nullptr;
    // The table row and the static-variables object are only let go here, not deleted; m_pName is
    // left as it was.
    m_pFunc = nullptr;
    m_pStaticObject = nullptr;
    m_index = 0;
}

void CScript::Free(CScript* script)
{
    delete script;
}

bool CScript::LoadFromChunk(const char* name, uint32_t indexWord)
{
    m_pName = name;
    Clear();
    // Set after Clear, which zeroes it. The whole word is kept: 0x80000005 gives compile index 5
    // with the constructor bit still set.
    m_index = int32_t(indexWord);
    return true;
}

bool CScript::LoadFromStream(CStream* stream)
{
    Clear();
    if (!stream) return false;
    const int start = stream->GetPosition();
    if (stream->GetSize() - start < 4) return false;
    const int version = stream->ReadInteger();
    if (version == kStreamVersionCompressed)
    {
        m_pStream = stream->ReadCompressedStream();
        return m_pStream != nullptr;
    }
    if (version == kStreamVersionText)
    {
        if (stream->GetSize() - stream->GetPosition() < 4) return false;
        m_pText = stream->ReadString();
        return true;
    }
    return false;
}

bool CScript::Compile()
{
    if (!Code_IndexValid(m_index))
    {
        char text[128];
        if (g_fCompiledToVM)
            std::snprintf(text, sizeof text, "code index %d is beyond the %d code entries", CompileIndex(),
                          g_CodeEntryCount);
        else
            std::snprintf(text, sizeof text, "code index %d is beyond the %d rows of the compiled-code table",
                          CompileIndex(), QXKSC_CodeEntryCount());
        SetCodeErrorString(text);
        return false;
    }
    if (!g_fCompiledToVM)
    {
        m_pFunc = QXKSC_CodeEntry(CompileIndex());
        return true;
    }
    delete m_pCode;
    // The block gets the whole index word, constructor bit included, whereas the table lookup
    // above takes the masked index.
    m_pCode = new CCode(m_index, false);
    return true;
}

char* CScript::GetText() const
{
    return QXStrDup(m_pText ? m_pText : "");
}
