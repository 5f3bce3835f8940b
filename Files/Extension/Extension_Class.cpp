// The extension records and their legacy stream form.
#include "Files/Extension/Extension_Class.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Support/Stream.h"

namespace
{
// Replaces an owned text with a copy of `text`.
void ReplaceText(char*& field, const char* text)
{
    // Passing the field's own pointer back, as in SetName(GetName()), must stop here: the free
    // below would release the very text the field then keeps.
    if (field == text) return;
    // The copy is made before the old block is freed, so `text` may point into the old text, for
    // example at a suffix of it.
    char* copy = QXStrDup(text);
    QXFree(field);
    field = copy;
}

// The field is nulled after the free, so the getters report no text and a Clear followed by the
// destructor cannot free the same block twice.
void DropText(char*& field)
{
    QXFree(field);
    field = nullptr;
}

// A text of the stream, owned from here on (the stream's texts are engine-heap blocks).
void ReadText(CStream* stream, char*& field)
{
    // The block returned by the stream is adopted as it is, without a second copy; the field's
    // previous text is released first.
    char* text = stream->ReadString();
    QXFree(field);
    field = text;
}

// The least bytes a record of the stream form takes: each 32-bit field and each text's count.
constexpr int kConstantBytes = 3 * 4;
// With 16 argument types this is (6 + 16 + 1) * 4 = 92 bytes: version, two text counts, kind, id
// and argument count make the 6, the return type the last 1. A field added to the stream form must
// be counted here too.
constexpr int kFunctionBytes = (6 + EXTENSION_MAX_ARG_TYPES + 1) * 4;

// A count of records read from the stream: a negative one counts as 0; false when the bytes left
// could not hold that many records of `bytes` bytes each.
bool ReadCount(CStream* stream, int bytes, int32_t& count)
{
    count = stream->ReadInteger();
    if (count < 0) count = 0;
    // Measured after the count itself has been read, so only the bytes that can hold records are
    // counted. The product below is 64-bit, so a huge count cannot wrap to a small one: 3
    // functions need 276 bytes, and 275 left give false.
    const int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    return int64_t(count) * bytes <= left;
}

// Exact, case-sensitive comparison; a missing record, a record without a name or a null search
// name is simply no match.
template <typename Record> bool NameIs(const Record* record, const char* name)
{
    return record && record->GetName() && name && std::strcmp(record->GetName(), name) == 0;
}
} // namespace

// Going from 5 to 2 deletes records 2, 3 and 4 and then shrinks the block; going from 2 to 5 keeps
// records 0 and 1 and makes 2, 3 and 4. Kept records stay at their addresses, since only the
// pointer array is reallocated.
template <typename Record> void ExtensionRecords<Record>::Resize(int32_t count)
{
    if (count < 0) count = 0;
    if (count == m_count) return;
    // The surplus records go before the array shrinks, because their pointers are lost with its
    // tail.
    for (int32_t i = count; i < m_count; ++i)
        delete m_items[i];
    if (count == 0)
    {
        QXFree(m_items);
        m_items = nullptr;
        m_count = 0;
        return;
    }
    m_items = static_cast<Record**>(QXRealloc(m_items, sizeof(Record*) * size_t(count)));
    for (int32_t i = m_count; i < count; ++i)
        m_items[i] = new Record();
    // Updated last: the loop above needs the old count as its first new slot.
    m_count = count;
}

template <typename Record> void ExtensionRecords<Record>::Assign(const ExtensionRecords& other)
{
    // Without this test the Resize(0) below would destroy the source as well.
    if (&other == this) return;
    // Emptying first makes every record fresh, so fields a record's Assign leaves alone, such as a
    // function's package, return to their defaults. Pointers taken earlier from At are dead
    // afterwards.
    Resize(0);
    Resize(other.m_count);
    for (int32_t i = 0; i < m_count; ++i)
        m_items[i]->Assign(other.m_items[i]);
}

// The bodies of Resize and Assign exist only in this source file, so each record type used with
// the array needs an instantiation here to link elsewhere.
template class ExtensionRecords<CExtensionConstant>;
template class ExtensionRecords<CExtensionFunction>;
template class ExtensionRecords<CExtensionFile>;

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------

void CExtensionConstant::Setname(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionConstant::SetValue(const char* value)
{
    ReplaceText(m_value, value);
}

void CExtensionConstant::Clear()
{
    DropText(m_name);
    DropText(m_value);
}

void CExtensionConstant::Assign(const CExtensionConstant* other)
{
    if (!other || other == this) return;
    Setname(other->m_name);
    SetValue(other->m_value);
}

bool CExtensionConstant::LoadFromExeStream(CStream* stream)
{
    // The version is tested before any field changes, so a refused record keeps its old contents,
    // though the stream has moved past the word.
    if (stream->ReadInteger() != EXTENSION_STREAM_VERSION) return false;
    ReadText(stream, m_name);
    ReadText(stream, m_value);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------

void CExtensionFunction::SetName(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionFunction::SetExternalName(const char* name)
{
    ReplaceText(m_externalName, name);
}

void CExtensionFunction::SetScript(const char* script)
{
    ReplaceText(m_script, script);
}

int32_t CExtensionFunction::GetArgType(int32_t index) const
{
    // The argument count is stored unclamped and may exceed 16, so a caller walking all arguments
    // can ask past the table; it gets real for those.
    if (index < 0 || index >= EXTENSION_MAX_ARG_TYPES) return EXTENSION_TYPE_REAL;
    return m_argTypes[index];
}

void CExtensionFunction::SetArgType(int32_t index, int32_t type)
{
    if (index < 0 || index >= EXTENSION_MAX_ARG_TYPES) return;
    m_argTypes[index] = type;
}

// Also runs as the constructor's body, where it gives the argument type table its first values.
// The package pointer is left as it is.
void CExtensionFunction::Clear()
{
    DropText(m_name);
    DropText(m_externalName);
    DropText(m_script);
    m_kind = 0;
    m_id = 0;
    m_argCount = -1;
    for (int32_t& type : m_argTypes)
        type = EXTENSION_TYPE_REAL;
    m_returnType = EXTENSION_TYPE_REAL;
}

void CExtensionFunction::Assign(const CExtensionFunction* other)
{
    if (!other || other == this) return;
    SetName(other->m_name);
    SetExternalName(other->m_externalName);
    SetScript(other->m_script);
    m_kind = other->m_kind;
    m_id = other->m_id;
    m_argCount = other->m_argCount;
    std::memcpy(m_argTypes, other->m_argTypes, sizeof m_argTypes);
    m_returnType = other->m_returnType;
}

// The script and the package are not part of the stream form and keep their values.
bool CExtensionFunction::LoadFromExeStream(CStream* stream)
{
    if (stream->ReadInteger() != EXTENSION_STREAM_VERSION) return false;
    ReadText(stream, m_name);
    ReadText(stream, m_externalName);
    m_kind = stream->ReadInteger();
    m_id = stream->ReadInteger();
    m_argCount = stream->ReadInteger();
    // All 16 types are present in the stream whatever the argument count says, so the loop must
    // not stop at the count or the following fields would be misread.
    for (int32_t& type : m_argTypes)
        type = stream->ReadInteger();
    const int32_t returnType = stream->ReadInteger();
    m_returnType = returnType == EXTENSION_TYPE_TEXT ? EXTENSION_TYPE_TEXT : EXTENSION_TYPE_REAL;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

void CExtensionFile::SetFileName(const char* name)
{
    ReplaceText(m_fileName, name);
}

void CExtensionFile::SetFunction_Init(const char* name)
{
    ReplaceText(m_init, name);
}

void CExtensionFile::SetFunction_Final(const char* name)
{
    ReplaceText(m_final, name);
}

void CExtensionFile::SetFunctionsData(int32_t index, const CExtensionFunction* function)
{
    // An index outside the array gives a null slot and is ignored; a null `function` leaves the
    // slot's record unchanged.
    if (CExtensionFunction* slot = m_functions.At(index)) slot->Assign(function);
}

void CExtensionFile::SetConstantsData(int32_t index, const CExtensionConstant* constant)
{
    if (CExtensionConstant* slot = m_constants.At(index)) slot->Assign(constant);
}

CExtensionFunction* CExtensionFile::FunctionFindName(const char* name) const
{
    for (int32_t i = 0; i < m_functions.Count(); ++i)
        if (NameIs(m_functions.At(i), name)) return m_functions.At(i);
    return nullptr;
}

// Ids are not checked for uniqueness: the lowest index wins, and records still at the default id 0
// match a search for 0.
CExtensionFunction* CExtensionFile::FunctionFindId(int32_t id) const
{
    for (int32_t i = 0; i < m_functions.Count(); ++i)
        if (m_functions.At(i)->GetId() == id) return m_functions.At(i);
    return nullptr;
}

CExtensionConstant* CExtensionFile::ConstantFindName(const char* name) const
{
    for (int32_t i = 0; i < m_constants.Count(); ++i)
        if (NameIs(m_constants.At(i), name)) return m_constants.At(i);
    return nullptr;
}

void CExtensionFile::Clear()
{
    DropText(m_fileName);
    DropText(m_init);
    DropText(m_final);
    m_kind = 0;
    m_functions.Resize(0);
    m_constants.Resize(0);
}

void CExtensionFile::Assign(const CExtensionFile* other)
{
    if (!other || other == this) return;
    SetFileName(other->m_fileName);
    SetFunction_Init(other->m_init);
    SetFunction_Final(other->m_final);
    m_kind = other->m_kind;
    m_functions.Assign(other->m_functions);
    m_constants.Assign(other->m_constants);
}

// A false return can leave the file partly filled, with the texts and records read before the
// failure still in place.
bool CExtensionFile::LoadFromExeStream(CStream* stream)
{
    if (stream->ReadInteger() != EXTENSION_STREAM_VERSION) return false;
    ReadText(stream, m_fileName);
    m_kind = stream->ReadInteger();
    ReadText(stream, m_init);
    ReadText(stream, m_final);

    int32_t count = 0;
    if (!ReadCount(stream, kFunctionBytes, count)) return false;
    // Sized to the count before reading, so each record loads in place; records already there are
    // reused and overwritten.
    m_functions.Resize(count);
    for (int32_t i = 0; i < count; ++i)
        if (!m_functions.At(i)->LoadFromExeStream(stream)) return false;

    if (!ReadCount(stream, kConstantBytes, count)) return false;
    m_constants.Resize(count);
    for (int32_t i = 0; i < count; ++i)
        if (!m_constants.At(i)->LoadFromExeStream(stream)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Packages
// ---------------------------------------------------------------------------------------------

CExtensionPackage::~CExtensionPackage()
{
    // Clear is not used here because it would allocate a new folder text that nothing would free.
    // The files are released by the destructor of m_files.
    DropText(m_name);
    DropText(m_folder);
    DropText(m_className);
}

void CExtensionPackage::SetName(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionPackage::SetFolder(const char* folder)
{
    ReplaceText(m_folder, folder);
}

void CExtensionPackage::SetClassName(const char* name)
{
    ReplaceText(m_className, name);
}

void CExtensionPackage::SetIncludesFile(int32_t index, const CExtensionFile* file)
{
    if (CExtensionFile* slot = m_files.At(index)) slot->Assign(file);
}

// When two files define the same name, the one in the earlier file hides the later one.
CExtensionFunction* CExtensionPackage::FunctionFindName(const char* name) const
{
    for (int32_t i = 0; i < m_files.Count(); ++i)
        if (CExtensionFunction* found = m_files.At(i)->FunctionFindName(name)) return found;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FunctionFindId(int32_t id) const
{
    for (int32_t i = 0; i < m_files.Count(); ++i)
        if (CExtensionFunction* found = m_files.At(i)->FunctionFindId(id)) return found;
    return nullptr;
}

CExtensionConstant* CExtensionPackage::ConstantFindName(const char* name) const
{
    for (int32_t i = 0; i < m_files.Count(); ++i)
        if (CExtensionConstant* found = m_files.At(i)->ConstantFindName(name)) return found;
    return nullptr;
}

void CExtensionPackage::Clear()
{
    DropText(m_name);
    DropText(m_className);
    m_files.Resize(0);
    // The folder is not dropped above because SetFolder frees the old text. The longest result,
    // such as "temp998", takes 8 of the 16 bytes with its terminator.
    char folder[16];
    std::snprintf(folder, sizeof folder, "temp%d", QXRandom(999));
    SetFolder(folder);
}

void CExtensionPackage::Assign(const CExtensionPackage* other)
{
    if (other == this) return;
    // Runs before the null test, so a null source still leaves an empty package with a new folder;
    // the self test has to come earlier still, or the source would be wiped.
    Clear();
    if (!other) return;
    SetName(other->m_name);
    SetFolder(other->m_folder);
    m_files.Assign(other->m_files);
}
