/*
 * Parses INI text into linked lists of sections and keys, answers lookups from them and turns them
 * back into text. Text arrives from a file or through SetText, and both leave its length in
 * g_LastFileSize, which ReadIniFile takes as the parse length. The parser steps share one cursor,
 * m_Position, and a line counter. Names and values are copied to the heap, so the text is freed
 * once parsed. SetKey and the deletes mark the document dirty; WriteIniFile sizes its buffer with
 * CalcFileSize, fills it, and saves it while that mark is set.
 */
#include "Files/Base/IniFile.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The source need not be NUL-terminated, so the parser can cut names and values straight out of
// the text.
char* HeapCopy(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* HeapCopy(const char* text)
{
    return HeapCopy(text ? text : "", text ? std::strlen(text) : 0);
}

bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Comment marks count as blanks, both when skipping ahead and when trimming the end of a key name.
bool IsBlankOrComment(char c)
{
    return IsBlank(c) || c == '#' || c == ';';
}

// Whether a key of this name would be read back under the same name.
bool KeyNameReadsBack(const char* key)
{
    if (std::strchr(key, '=')) return false;
    // An empty name does read back ("=1" parses as one), and returning here keeps the
    // last-character index below from going under zero.
    if (!key[0]) return true;
    return key[0] != '[' && !IsBlankOrComment(key[0]) && !IsBlankOrComment(key[std::strlen(key) - 1]);
}

// The quote character the value is written in: single quotes when it holds a double quote.
char QuoteFor(const char* value)
{
    return std::strchr(value, '"') && !std::strchr(value, '\'') ? '\'' : '"';
}

// Copies without a terminator or a bounds check: the buffer must already be sized by CalcFileSize,
// and the caller adds the final NUL.
void Append(char*& out, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
}
} // namespace

// Leaves `next` alone, so DeleteKey can unlink and delete one key without losing the rest of the
// list.
IniFile::Key::~Key()
{
    MemoryManager::Free(name);
    MemoryManager::Free(value);
}

IniFile::Section::~Section()
{
    while (keys)
    {
        Key* next = keys->next;
        delete keys;
        keys = next;
    }
    MemoryManager::Free(name);
}

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool readNow)
{
    m_pFileName = name ? HeapCopy(name) : nullptr;
    // When this read is skipped or gives nothing, ReadIniFile fetches the file itself.
    if (readNow && m_pFileName) m_pText = _sysReadIniFile(m_pFileName);
    ReadIniFile();
}

IniFile::~IniFile()
{
    while (m_pSections)
    {
        Section* next = m_pSections->next;
        delete m_pSections;
        m_pSections = next;
    }
    MemoryManager::Free(m_pFileName);
    MemoryManager::Free(m_pText);
}

char* IniFile::_sysReadIniFile(const char* name)
{
    if (!name) return nullptr;
    return LoadSave::ReadSaveOrBundleFile(name, &g_LastFileSize);
}

bool IniFile::_sysWriteIniFile(const char* name, const char* text, int length)
{
    return LoadSave::WriteFile(name, text, length, nullptr);
}

bool IniFile::SetText(const char* text)
{
    if (!text) return false;
    MemoryManager::Free(m_pText);
    m_pText = HeapCopy(text);
    if (!m_pText) return false;
    // ReadIniFile takes its length from this global, so it must be set after the copy and before
    // the parse.
    g_LastFileSize = int(std::strlen(text));
    return ReadIniFile();
}

// False at the end of the text, which is what stops SkipWhiteSpace there.
bool IniFile::IsWhiteSpace()
{
    return m_Position < m_TextLength && IsBlankOrComment(m_pText[m_Position]);
}

void IniFile::NextLine()
{
    while (m_Position < m_TextLength && m_pText[m_Position] != '\r' && m_pText[m_Position] != '\n')
        ++m_Position;
    if (m_Position < m_TextLength)
    {
        ++m_Position;
        // A CR LF pair (or a second line break) counts as one.
        if (m_Position < m_TextLength && (m_pText[m_Position] == '\r' || m_pText[m_Position] == '\n'))
            ++m_Position;
    }
    ++m_LineNumber;
}

void IniFile::SkipWhiteSpace()
{
    while (IsWhiteSpace())
    {
        const char c = m_pText[m_Position];
        if (c == '#' || c == ';')
        {
            NextLine();
            continue;
        }
        if (c == '\n') ++m_LineNumber;
        ++m_Position;
    }
}

// Moves to the next '[' and takes the name up to ']' unchanged, inner blanks included. On null the
// cursor has reached the end of the text, so ReadIniFile's loop ends too.
IniFile::Section* IniFile::GetSection()
{
    SkipWhiteSpace();
    while (m_Position < m_TextLength && m_pText[m_Position] != '[')
        ++m_Position;
    if (m_Position >= m_TextLength) return nullptr;
    const int start = ++m_Position;
    while (m_Position < m_TextLength && m_pText[m_Position] != ']')
        ++m_Position;
    if (m_Position >= m_TextLength) return nullptr;
    Section* section = new Section;
    section->name = HeapCopy(m_pText + start, size_t(m_Position - start));
    ++m_Position;
    return section;
}

IniFile::Key* IniFile::GetKey()
{
    SkipWhiteSpace();
    // The cursor stays on the '[', which tells ReadIniFile that a section starts here rather than
    // that a key was dropped.
    if (m_Position >= m_TextLength || m_pText[m_Position] == '[') return nullptr;

    const int nameStart = m_Position;
    while (m_Position < m_TextLength && m_pText[m_Position] != '=')
        ++m_Position;
    if (m_Position >= m_TextLength) return nullptr;
    int nameEnd = m_Position;
    // Trims back from the '=': "k ;=1" gives the name "k". KeyNameReadsBack refuses names this
    // would shorten.
    while (nameEnd > nameStart && IsBlankOrComment(m_pText[nameEnd - 1]))
        --nameEnd;
    ++m_Position;
    if (m_Position >= m_TextLength) return nullptr;

    // A value must start on the key's own line: "k=" then a line break drops k.
    const int line = m_LineNumber;
    SkipWhiteSpace();
    // The cursor is already past the '=', so ReadIniFile can simply call again and carry on with
    // the following line.
    if (m_LineNumber != line) return nullptr;

    int valueStart = m_Position;
    int valueEnd;
    const char quote = m_Position < m_TextLength ? m_pText[m_Position] : '\0';
    if (quote == '"' || quote == '\'')
    {
        valueStart = ++m_Position;
        // A missing closing quote ends the value at the line break instead of running into the
        // next line.
        while (m_Position < m_TextLength && m_pText[m_Position] != quote && m_pText[m_Position] != '\r' &&
               m_pText[m_Position] != '\n')
            ++m_Position;
        valueEnd = m_Position;
        if (m_Position < m_TextLength && m_pText[m_Position] == quote)
        {
            // Whatever follows the closing quote is dropped: k="a" ; note stores just a.
            while (m_Position < m_TextLength && m_pText[m_Position] != '\r' && m_pText[m_Position] != '\n')
                ++m_Position;
        }
    }
    else
    {
        // Without quotes a comment mark ends the value, so k=red ; note stores "red" once the
        // blank is trimmed. WriteIniFile quotes its values, which keeps ';' and '#' inside them.
        while (m_Position < m_TextLength && m_pText[m_Position] != '\r' && m_pText[m_Position] != '\n' &&
               m_pText[m_Position] != ';' && m_pText[m_Position] != '#')
            ++m_Position;
        valueEnd = m_Position;
        while (valueEnd > valueStart && (m_pText[valueEnd - 1] == ' ' || m_pText[valueEnd - 1] == '\t'))
            --valueEnd;
    }

    Key* key = new Key;
    key->name = HeapCopy(m_pText + nameStart, size_t(nameEnd - nameStart));
    key->value = HeapCopy(m_pText + valueStart, size_t(valueEnd - valueStart));
    return key;
}

bool IniFile::ReadIniFile()
{
    if (!m_pText)
    {
        if (!m_pFileName) return false;
        m_pText = _sysReadIniFile(m_pFileName);
        if (!m_pText) return false;
    }
    m_TextLength = g_LastFileSize;
    m_Position = 0;
    m_LineNumber = 0;
    // Steps over a UTF-8 byte order mark.
    if (m_TextLength >= 3 && std::memcmp(m_pText, "\xEF\xBB\xBF", 3) == 0) m_Position = 3;

    // Keys ahead of the first '[' are passed over here, as they have no section to belong to.
    Section* current = GetSection();
    if (current)
    {
        current->next = m_pSections;
        m_pSections = current;
    }
    while (m_Position < m_TextLength)
    {
        if (Key* key = GetKey())
        {
            if (!current)
            {
                delete key;
                continue;
            }
            key->next = current->keys;
            current->keys = key;
            continue;
        }
        // Anything else that made GetKey answer null was a dropped key or the end of the text, and
        // the loop condition deals with both.
        if (m_Position < m_TextLength && m_pText[m_Position] == '[')
        {
            Section* section = GetSection();
            if (!section) break;
            section->next = m_pSections;
            m_pSections = section;
            current = section;
        }
    }
    // The keys hold their own copies. With the text gone, another ReadIniFile call would fetch the
    // file again.
    MemoryManager::Free(m_pText);
    m_pText = nullptr;
    return true;
}

IniFile::Section* IniFile::GetSection(const char* name)
{
    if (!name) return nullptr;
    for (Section* section = m_pSections; section; section = section->next)
        if (std::strcmp(section->name, name) == 0) return section;
    return nullptr;
}

// Only the first section of that name is searched, even when a second one holds the key.
IniFile::Key* IniFile::GetKey(const char* section, const char* key)
{
    Section* found = GetSection(section);
    if (!found || !key) return nullptr;
    for (Key* k = found->keys; k; k = k->next)
        if (std::strcmp(k->name, key) == 0) return k;
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* fallback)
{
    const Key* found = GetKey(section, key);
    return found ? found->value : fallback;
}

// The fallback covers a missing key only: a stored "abc" reads as 0, and "12px" as 12.
int IniFile::ReadInt(const char* section, const char* key, int fallback)
{
    const Key* found = GetKey(section, key);
    return found ? std::atoi(found->value) : fallback;
}

float IniFile::ReadFloat(const char* section, const char* key, float fallback)
{
    const Key* found = GetKey(section, key);
    return found ? float(std::atof(found->value)) : fallback;
}

bool IniFile::SetKey(const char* section, const char* key, const char* value)
{
    m_Dirty = true;
    // This section name is reserved: whatever the key, nothing is stored and the answer is true.
    // The dirty flag set above makes the flush write a named document even when nothing else
    // changed.
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0)
    {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            MemoryManager::Free(WriteIniFile());
        return true;
    }
    if (!section || !key) return false;
    if (!value) value = "";

    // The names and the value are not printed: they may hold line breaks.
    if (std::strpbrk(value, "\r\n"))
    {
        dbg_csol->Output("IniFile: value refused: it holds a line break\n");
        return false;
    }
    // The value is written between quotes of one kind, so one holding both kinds would be cut
    // short when read.
    if (std::strchr(value, '"') && std::strchr(value, '\''))
    {
        dbg_csol->Output("IniFile: value refused: it holds both quote characters\n");
        return false;
    }
    if (!KeyNameReadsBack(key) || std::strchr(section, ']'))
    {
        dbg_csol->Output("IniFile: section or key name refused: it would read back differently\n");
        return false;
    }

    // Copied before anything is changed: a failed allocation leaves the lists as they were, and
    // `value` may be the very string freed below, as ReadString hands out stored values.
    char* copy = HeapCopy(value);
    if (!copy) return false;
    Key* found = GetKey(section, key);
    if (!found)
    {
        Section* target = GetSection(section);
        if (!target)
        {
            target = new Section;
            target->name = HeapCopy(section);
            target->next = m_pSections;
            m_pSections = target;
        }
        found = new Key;
        found->name = HeapCopy(key);
        found->next = target->keys;
        target->keys = found;
    }
    MemoryManager::Free(found->value);
    found->value = copy;
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    Section* found = GetSection(section);
    if (!found || !key) return false;
    // Walks the links rather than the keys, so the head and later entries unlink the same way.
    // With k=1 then k=2 in one section, the 2 goes first and k then reads as 1.
    for (Key** link = &found->keys; *link; link = &(*link)->next)
    {
        if (std::strcmp((*link)->name, key) != 0) continue;
        Key* doomed = *link;
        *link = doomed->next;
        delete doomed;
        m_Dirty = true;
        return true;
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section) return false;
    // Only the first match goes, so another section of the same name becomes the one found.
    for (Section** link = &m_pSections; *link; link = &(*link)->next)
    {
        if (std::strcmp((*link)->name, section) != 0) continue;
        Section* doomed = *link;
        *link = doomed->next;
        delete doomed;
        m_Dirty = true;
        return true;
    }
    return false;
}

// The 4 covers "[", "]" and CR LF; the 5 covers "=", two quotes and CR LF. Section A with k
// holding 1 takes 5 + 7 = 12 bytes. Any change to what WriteIniFile appends must be matched here,
// or its buffer overflows.
int IniFile::CalcFileSize()
{
    size_t size = 0;
    for (const Section* section = m_pSections; section; section = section->next)
    {
        size += std::strlen(section->name) + 4;
        for (const Key* key = section->keys; key; key = key->next)
            size += std::strlen(key->name) + std::strlen(key->value) + 5;
    }
    return int(size);
}

// Null when the block cannot be allocated; nothing is saved then and the dirty flag stays.
char* IniFile::WriteIniFile()
{
    const int size = CalcFileSize();
    char* text = static_cast<char*>(MemoryManager::Alloc(uint64_t(size) + 1, __FILE__, __LINE__));
    if (!text) return nullptr;
    char* out = text;
    for (const Section* section = m_pSections; section; section = section->next)
    {
        Append(out, "[");
        Append(out, section->name);
        Append(out, "]\r\n");
        for (const Key* key = section->keys; key; key = key->next)
        {
            // A one-character string, because Append takes NUL-terminated text.
            const char quote[2] = {QuoteFor(key->value), '\0'};
            Append(out, key->name);
            Append(out, "=");
            Append(out, quote);
            Append(out, key->value);
            Append(out, quote);
            Append(out, "\r\n");
        }
    }
    *out = '\0';

    // A failed write keeps the flag, so a later write tries again.
    if (m_Dirty && (!m_pFileName || _sysWriteIniFile(m_pFileName, text, size))) m_Dirty = false;
    return text;
}
