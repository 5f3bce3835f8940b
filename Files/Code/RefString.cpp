/*
 * Builds, shares and frees the counted text records behind string values, along with plain heap
 * texts. A new record starts at count 1, and that reference passes to the value it is stored in;
 * sharing an existing record adds one instead. Dropping the last reference leads to Destroy().
 */
#include "Files/Code/RefString.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Base/TextUtils.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM.h"
#include "Platform/MemoryManager.h"

_RefThing<const char*>::_RefThing(const char* text) : m_thing(nullptr), m_refCount(1), m_size(0)
{
    if (!text) return;
    size_t length = std::strlen(text);
    VM_CountTextWork(length);
    char* copy = static_cast<char*>(MemoryManager::TryAlloc(length + 1, __FILE__, __LINE__));
    if (!copy) return; // the heap refused the block and reported it: the record stays empty
    std::memcpy(copy, text, length + 1);
    m_thing = copy;
    // A text longer than INT32_MAX bytes is kept whole, but its recorded length stops at
    // INT32_MAX.
    m_size = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
}

void _RefThing<const char*>::Destroy()
{
    // The defaulted destructor leaves the text alone, so it has to go before the record does.
    QXFree(const_cast<char*>(m_thing));
    m_thing = nullptr;
    m_size = 0;
    delete this;
}

// The new record is made (or the new reference taken) before the old content is released:
// the text or record may belong to the value being overwritten.
void QXCreateString(RValue* value, const char* text)
{
    RefString* record = new RefString(text);
    FREE_RValue(value);
    value->pRefString = record;
    value->kind = VALUE_STRING;
}

void QXCreateString(RValue* value, RefString* record)
{
    // When the value already holds this record at count 1, the count goes to 2, the release brings
    // it back to 1, and the record survives.
    if (record) record->inc();
    FREE_RValue(value);
    value->pRefString = record;
    value->kind = VALUE_STRING;
}

void QXSetString(RValue* value, const char* text)
{
    value->pRefString = new RefString(text);
    value->kind = VALUE_STRING;
}

void QXSetString(RValue* value, RefString* record)
{
    if (record) record->inc();
    value->pRefString = record;
    value->kind = VALUE_STRING;
}

char* QXKSC_AddString(const char* first, const char* second)
{
    if (!first) return QXStrDup(second);
    if (!second) return QXStrDup(first);
    size_t firstLength = std::strlen(first);
    size_t secondLength = std::strlen(second);
    char* result =
        static_cast<char*>(MemoryManager::TryAlloc(firstLength + secondLength + 1, __FILE__, __LINE__));
    if (!result) return nullptr; // refused and reported by the heap
    std::memcpy(result, first, firstLength);
    // The extra byte carries the terminator: "ab" and "cde" take 6 bytes, with 4 copied at offset
    // 2.
    std::memcpy(result + firstLength, second, secondLength + 1);
    return result;
}

char* QXStrDup(const char* text)
{
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(QXAlloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void QXStrFree(const char* text)
{
    QXFree(const_cast<char*>(text));
}

size_t QXstrnlen(const char* text, size_t n)
{
    const void* zero = std::memchr(text, 0, n);
    // For "abc", n = 2 gives 2 and n = 8 gives 3.
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n;
}

char* qxitoa(int32_t value, char* buffer, int radix)
{
    return _itoa(value, buffer, radix);
}
