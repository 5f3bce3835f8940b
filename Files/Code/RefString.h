#pragma once
// Shared strings: a string value points at a counted record that owns one engine-heap copy
// of its text, so copying a string value costs one counter increment.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct RValue;

template <typename T> struct _RefThing;

// The shared text record. The count is atomic because the collector's thread drops references
// of the strings held by the objects it frees while the main thread copies and drops others:
// increments are relaxed (a holder already keeps the record alive), decrements acquire-release
// so the thread that frees the text sees every write made before the other drops.
template <> struct _RefThing<const char*>
{
    const char* m_thing;             // zero-terminated text on the engine heap, or null
    std::atomic<int32_t> m_refCount; // holders of this record
    int32_t m_size;                  // bytes of the text without its terminator

    // A record holding a fresh heap copy of `text` (null, or a copy the heap refused and reported,
    // gives no text, length 0), count 1.
    explicit _RefThing(const char* text);
    _RefThing(const _RefThing&) = delete;
    _RefThing& operator=(const _RefThing&) = delete;

    void inc() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the drop that reaches 0 frees the text and deletes the record.
    // Safe from any thread.
    void dec()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
    }
    const char* get() const { return m_thing; }
    int32_t size() const { return m_size; }

private:
    ~_RefThing() = default; // only the last dec() ends a record
    void Destroy();
};

using RefString = _RefThing<const char*>;

static_assert(sizeof(RefString) == 16, "text pointer, count and length");
static_assert(offsetof(RefString, m_refCount) == 8 && offsetof(RefString, m_size) == 12);

// String gates. Every text argument is copied; the caller keeps its own text.
// Releases the value's old content, then makes it a string of a new record holding `text`.
void QXCreateString(RValue* value, const char* text);
// Releases the value's old content, then makes it share `record` (one reference added; a null
// record leaves a string value with no record, read as the empty text).
void QXCreateString(RValue* value, RefString* record);
// For fresh values: sets the kind to string with a new record; neither releases the old
// content nor touches the flags.
void QXSetString(RValue* value, const char* text);
void QXSetString(RValue* value, RefString* record);

// The concatenation of two texts as a new heap text (a copy of the one present when the other
// is null; null when both are, or when the heap refused the block, which it reported). The caller
// frees it with QXFree.
char* QXKSC_AddString(const char* first, const char* second);
// A heap copy of `text` (length + 1 bytes), null for null; a refused block raises or ends the
// game as QXAlloc. The caller frees it with QXFree.
char* QXStrDup(const char* text);
// Frees a heap text from QXStrDup or QXKSC_AddString.
void QXStrFree(const char* text);
// Position of the first zero byte within the first `n` bytes of `text`, or n when there is none.
size_t QXstrnlen(const char* text, size_t n);
// Writes the signed 32-bit `value` in `radix` (2-36, digits 0-9 then a-z, '-' for a negative
// value) into `buffer`, which must hold 34 bytes; a radix outside 2-36 gives the empty text.
char* qxitoa(int32_t value, char* buffer, int radix);
