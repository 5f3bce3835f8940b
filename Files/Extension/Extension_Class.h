#pragma once
// The records of the extension list a game carries: packages, each with files, each with the
// native functions bound from it and the constants it defines. Every text is an engine-heap copy
// owned by its record (QXStrDup); setters replace it with a copy of the new one. Records own their
// arrays of records; an array's slots always hold a record. Main thread only.
#include <cstdint>

class CStream;
class CExtensionPackage;

// The version word of every record of the legacy stream form.
constexpr int32_t EXTENSION_STREAM_VERSION = 700;
// Argument and return types.
constexpr int32_t EXTENSION_TYPE_TEXT = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
// Only this many argument types are kept (the count is kept as given).
constexpr int32_t EXTENSION_MAX_ARG_TYPES = 16;
// A function of this kind uses the plain calling convention; any other kind the "_std" one.
constexpr int32_t EXTENSION_KIND_PLAIN = 12;

// An owned array of records: slots [0, Count()), each a record made with new.
template <typename Record> class ExtensionRecords
{
public:
    ExtensionRecords() = default;
    ~ExtensionRecords() { Resize(0); }
    ExtensionRecords(const ExtensionRecords&) = delete;
    ExtensionRecords& operator=(const ExtensionRecords&) = delete;

    int32_t Count() const { return m_count; }
    // The record at `index`, null outside the array.
    Record* At(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    // A negative count counts as 0; records past the new count are destroyed; new slots get fresh
    // default records.
    void Resize(int32_t count);
    // The same count of copies of `other`'s records (Assign).
    void Assign(const ExtensionRecords& other);

private:
    Record** m_items = nullptr; // engine heap
    int32_t m_count = 0;
};

class CExtensionConstant
{
public:
    CExtensionConstant() = default;
    ~CExtensionConstant() { Clear(); }
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;

    const char* GetName() const { return m_name; }
    void Setname(const char* name);
    const char* GetValue() const { return m_value; }
    void SetValue(const char* value);
    // Drops both texts.
    void Clear();
    // Copies both texts of `other` (nothing for null).
    void Assign(const CExtensionConstant* other);
    // The legacy stream form: version 700, name, value. False for another version.
    bool LoadFromExeStream(CStream* stream);
    // Deletes a non-null record.
    static void Free(CExtensionConstant* record) { delete record; }

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
};

class CExtensionFunction
{
public:
    CExtensionFunction() { Clear(); }
    ~CExtensionFunction() { Clear(); }
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetExternalName() const { return m_externalName; }
    void SetExternalName(const char* name);
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    int32_t GetArgCount() const { return m_argCount; }
    void SetArgCount(int32_t count) { m_argCount = count; }
    // Type of argument `index`: 1 text, 2 real; 2 outside 0-15 (where setting is ignored).
    int32_t GetArgType(int32_t index) const;
    void SetArgType(int32_t index, int32_t type);
    int32_t GetReturnType() const { return m_returnType; }
    void SetReturnType(int32_t type) { m_returnType = type; }
    const char* GetScript() const { return m_script; }
    void SetScript(const char* script);
    // The package that owns the function, set when the extensions are prepared (not owned).
    CExtensionPackage* GetPackage() const { return m_package; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }

    // The defaults: no texts, kind 0, id 0, argument count -1, every type real, real result.
    void Clear();
    // Copies the texts and every number of `other` (nothing for null); the package stays.
    void Assign(const CExtensionFunction* other);
    // The legacy stream form: version 700, name, external name, kind, id, argument count, 16
    // argument types, return type (anything but 1 or 2 reads as 2). False for another version.
    bool LoadFromExeStream(CStream* stream);
    static void Free(CExtensionFunction* record) { delete record; }

private:
    char* m_name = nullptr;
    char* m_externalName = nullptr;
    int32_t m_kind = 0;
    int32_t m_id = 0;
    int32_t m_argCount = -1;
    int32_t m_argTypes[EXTENSION_MAX_ARG_TYPES];
    int32_t m_returnType = EXTENSION_TYPE_REAL;
    char* m_script = nullptr;
    CExtensionPackage* m_package = nullptr;
};

class CExtensionFile
{
public:
    CExtensionFile() = default;
    ~CExtensionFile() { Clear(); }
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    const char* GetFileName() const { return m_fileName; }
    void SetFileName(const char* name);
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const char* GetFunction_Init() const { return m_init; }
    void SetFunction_Init(const char* name);
    const char* GetFunction_Final() const { return m_final; }
    void SetFunction_Final(const char* name);

    int32_t GetFunctionsCount() const { return m_functions.Count(); }
    // The record at `index`, null outside 0 .. count - 1.
    CExtensionFunction* GetFunctionsData(int32_t index) const { return m_functions.At(index); }
    CExtensionFunction* GetFunction(int32_t index) const { return GetFunctionsData(index); }
    // Copies `function` into the record at `index` (Assign); an index outside is ignored.
    void SetFunctionsData(int32_t index, const CExtensionFunction* function);
    void SetFunction(int32_t index, const CExtensionFunction* function) { SetFunctionsData(index, function); }
    // Resizes the functions (see ExtensionRecords::Resize).
    void SetCFunctions(int32_t count) { m_functions.Resize(count); }
    void SetFunctionsCount(int32_t count) { m_functions.Resize(count); }

    int32_t GetConstantsCount() const { return m_constants.Count(); }
    CExtensionConstant* GetConstantsData(int32_t index) const { return m_constants.At(index); }
    CExtensionConstant* GetConstant(int32_t index) const { return GetConstantsData(index); }
    void SetConstantsData(int32_t index, const CExtensionConstant* constant);
    void SetConstant(int32_t index, const CExtensionConstant* constant) { SetConstantsData(index, constant); }
    void SetCConstants(int32_t count) { m_constants.Resize(count); }
    void SetConstantsCount(int32_t count) { m_constants.Resize(count); }

    // The first match in array order, or null; a record without a name never matches.
    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int32_t id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    // Empties the file: no texts, kind 0, no functions, no constants.
    void Clear();
    // Copies texts, kind, functions and constants of `other` (nothing for null).
    void Assign(const CExtensionFile* other);
    // The legacy stream form: version 700, file name, kind, initialisation and finalisation
    // function names, a function count and the function records, a constant count and the
    // constant records. False for another version anywhere, and for a count the bytes left could
    // not hold, before anything is made for it.
    bool LoadFromExeStream(CStream* stream);
    static void Free(CExtensionFile* record) { delete record; }

private:
    char* m_fileName = nullptr;
    int32_t m_kind = 0;
    char* m_init = nullptr;
    char* m_final = nullptr;
    ExtensionRecords<CExtensionFunction> m_functions;
    ExtensionRecords<CExtensionConstant> m_constants;
};

class CExtensionPackage
{
public:
    // No name or class name, no files, the folder "temp<n>" for a random n below 999.
    CExtensionPackage() { Clear(); }
    ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetFolder() const { return m_folder; }
    void SetFolder(const char* folder);
    const char* GetClassName() const { return m_className; }
    void SetClassName(const char* name);

    int32_t GetIncludesCount() const { return m_files.Count(); }
    CExtensionFile* GetIncludesFile(int32_t index) const { return m_files.At(index); }
    CExtensionFile* GetIncludes(int32_t index) const { return GetIncludesFile(index); }
    void SetIncludesFile(int32_t index, const CExtensionFile* file);
    void SetIncludes(int32_t index, const CExtensionFile* file) { SetIncludesFile(index, file); }
    void SetCIncludes(int32_t count) { m_files.Resize(count); }
    void SetIncludesCount(int32_t count) { m_files.Resize(count); }

    // The first match over the files in order, then over each file's records in order; null
    // when none.
    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int32_t id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    // A new package's state (a new random folder).
    void Clear();
    // Clears, then copies name, folder and files of `other` (nothing more for null); the class
    // name stays empty.
    void Assign(const CExtensionPackage* other);
    static void Free(CExtensionPackage* record) { delete record; }

private:
    char* m_name = nullptr;
    char* m_folder = nullptr;
    char* m_className = nullptr;
    ExtensionRecords<CExtensionFile> m_files;
};
