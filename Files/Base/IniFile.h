#pragma once
// One INI document in memory: sections of keys with text values. Parsed once from a file or a
// text; changed by SetKey, DeleteKey and DeleteSection; written back as text with CR LF line ends
// (and to its file in the save area when it was changed).
//
// New sections and keys go to the front of their lists, when parsing and when set, so of two
// records with one name the later one in the text is found, and a document written back comes
// out in reverse order. Names compare exactly (case-sensitive).
//
// The text form has no escapes, so SetKey refuses what would not read back as stored: values
// holding CR or LF, or both quote characters, keys holding '=', starting with '[', '#', ';' or
// a blank or ending with a blank, '#' or ';', and sections holding ']'.

class IniFile
{
public:
    struct Key
    {
        Key* next = nullptr;
        char* name = nullptr;  // engine heap, owned
        char* value = nullptr; // engine heap, owned
        ~Key();
    };
    struct Section
    {
        Section* next = nullptr;
        Key* keys = nullptr;  // owned
        char* name = nullptr; // engine heap, owned
        ~Section();
    };

    // An empty document with no file name; never written to a file.
    IniFile();
    // Reads and parses the file `name` (save area when it exists there, else the bundle). A
    // missing file gives an empty document that keeps the name, so writing creates the file.
    // `readNow` only decides whether the constructor or the parser fetches the file.
    IniFile(const char* name, bool readNow);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of `text` (its strlen, also stored in g_LastFileSize); false for null.
    bool SetText(const char* text);
    // The parser: fetches the file when no text is held; false when there is none.
    bool ReadIniFile();
    // The whole text of file `name`, save area first, else bundle; a new engine-heap block the
    // caller frees, or null. g_LastFileSize receives its length.
    static char* _sysReadIniFile(const char* name);
    // Writes `length` bytes of `text` as the file `name` of the save area; true on success.
    static bool _sysWriteIniFile(const char* name, const char* text, int length);

    Section* GetSection(const char* name);
    Key* GetKey(const char* section, const char* key);
    // The stored value itself (valid until the key changes or the document goes), else `fallback`.
    const char* ReadString(const char* section, const char* key, const char* fallback);
    int ReadInt(const char* section, const char* key, int fallback);
    float ReadFloat(const char* section, const char* key, float fallback);
    // Stores a copy of `value` (empty for null) under the section and key, making them at the
    // front when missing. Always sets the dirty flag. Section "SYSTEM_COMMAND" with key
    // "INI_FILE_FLUSH" and value "NOW" writes the document and stores nothing (true). False for
    // a null name and for refused names and values (one debug-console line).
    bool SetKey(const char* section, const char* key, const char* value);
    // Remove the first matching key or section (with its keys); false, nothing changed, when
    // missing.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The byte count WriteIniFile produces, without the NUL.
    int CalcFileSize();
    // The document as text (a new engine-heap block the caller frees). When dirty and named, the
    // text is also written to the file; the flag is cleared when that write succeeds or there is
    // no file.
    char* WriteIniFile();

    bool IsDirty() const { return m_Dirty; }
    const char* FileName() const { return m_pFileName; }

    // Parser steps over the text being parsed.
    void NextLine();
    bool IsWhiteSpace();
    void SkipWhiteSpace();
    Section* GetSection();
    Key* GetKey();

private:
    char* m_pFileName = nullptr;
    int m_TextLength = 0;
    Section* m_pSections = nullptr;
    int m_Position = 0;
    char* m_pText = nullptr;
    int m_LineNumber = 0;
    bool m_Dirty = false;
};
