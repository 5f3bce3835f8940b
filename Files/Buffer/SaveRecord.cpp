/*
 * Turns game state into typed buffer items and reads them back with bounds checks. Writer items go
 * through the buffer's own writes, while the reader works out an aligned position, checks it,
 * copies the bytes and then seeks past them. The first failure sticks on either side and turns
 * later reads and writes into no-ops, so a caller can run a sequence and look at the result
 * afterwards. Script values are walked without being built in the checking pass, and that walk
 * must consume bytes just as RValue_DeSerialise does.
 */
#include "Files/Buffer/SaveRecord.h"

#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Code/ValueSerialise.h"
#include "Files/Instance/Array.h"

namespace
{
// Kind words the value form knows: a value kind (or the unset kind) with container marks only.
bool KnownKindWord(uint32_t word)
{
    if (word & ~(MASK_KIND_RVALUE | KIND_MARK_DS_MAP | KIND_MARK_DS_LIST)) return false;
    const uint32_t kind = word & MASK_KIND_RVALUE;
    return kind <= VALUE_ITERATOR || kind == VALUE_UNSET;
}

// The smallest item of the value form: a kind word.
constexpr int64_t kMinValueBytes = 4;
} // namespace

void SaveWriter::Script(const RValue& script)
{
    switch (KIND_RValue(&script))
    {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        S32(INT32_RValue(&script));
        return;
    default:
        S32(-1);
        return;
    }
}

// A double holds every 32-bit integer and every float exactly, so the trip through a real loses
// nothing. A non-zero result from Write means the item was refused.
void SaveWriter::Item(eBuffer_Type type, double value)
{
    if (!m_ok) return;
    RValue item{};
    SetReal(&item, value);
    if (m_buffer->Write(type, &item) != 0) m_ok = false;
}

void SaveWriter::Text(const char* text)
{
    if (m_ok && m_buffer->Write(text) != 0) m_ok = false;
}

void SaveWriter::Value(const RValue* value)
{
    if (m_ok && !RValue_Serialise(value, m_buffer)) m_ok = false;
}

int64_t SaveReader::BytesLeft() const
{
    const int64_t left = int64_t(m_view->GetSize()) - m_view->GetPosition();
    return left > 0 ? left : 0;
}

// Keeps the position and record of the first fault, so later failures cannot hide where the damage
// began.
bool SaveReader::Fail()
{
    if (!m_failed)
    {
        m_failed = true;
        m_faultAt = m_view->GetPosition();
        m_faultRecord = m_record;
    }
    return false;
}

bool SaveReader::Refuse(const std::string& reason)
{
    // Must come before Fail(), which sets m_failed; a reason stored after an earlier fault would
    // replace that fault's text in Fault().
    if (!m_failed) m_reason = reason;
    return Fail();
}

std::string SaveReader::Fault() const
{
    if (!m_failed) return {};
    if (!m_reason.empty()) return m_reason;
    return "damaged save data (" + m_faultRecord + ") at byte " + std::to_string(m_faultAt);
}

int64_t SaveReader::Next(int64_t width)
{
    if (m_failed) return -1;
    const int64_t alignment = m_view->GetAlignment();
    // Rounds up to the alignment: at position 5 with alignment 4, (5 + 3) / 4 * 4 gives 8. The
    // position itself is moved by the caller.
    const int64_t at = (m_view->GetPosition() + alignment - 1) / alignment * alignment;
    if (at + width > m_view->GetSize()) return Fail(), -1;
    return at;
}

template <typename T> bool SaveReader::Fixed(T& out)
{
    const int64_t at = Next(int64_t(sizeof(T)));
    if (at < 0) return false;
    std::memcpy(&out, m_view->GetData() + at, sizeof(T));
    m_view->Seek(eBuffer_Start, at + int64_t(sizeof(T)));
    return true;
}

bool SaveReader::S32(int32_t& out)
{
    return Fixed(out);
}

bool SaveReader::U32(uint32_t& out)
{
    return Fixed(out);
}

bool SaveReader::S16(int16_t& out)
{
    return Fixed(out);
}

bool SaveReader::F32(float& out)
{
    return Fixed(out);
}

bool SaveReader::F64(double& out)
{
    return Fixed(out);
}

bool SaveReader::Bool(bool& out)
{
    int32_t value = 0;
    if (!S32(value)) return false;
    out = value != 0;
    return true;
}

bool SaveReader::Text(const char*& out, bool noText)
{
    out = nullptr;
    // Width 0 lets a position equal to the size through, hence the size test before memchr below.
    const int64_t at = Next(0);
    if (at < 0) return false;
    const uint8_t* start = m_view->GetData() + at;
    const void* end =
        at < m_view->GetSize() ? std::memchr(start, 0, size_t(m_view->GetSize() - at)) : nullptr;
    if (!end) return Fail();
    const int64_t length = static_cast<const uint8_t*>(end) - start;
    m_view->Seek(eBuffer_Start, at + length + 1);
    out = reinterpret_cast<const char*>(start);
    if (noText && length == 1 && start[0] == 4) out = nullptr;
    return true;
}

bool SaveReader::Count(int64_t count, int64_t itemBytes)
{
    if (m_failed) return false;
    // Dividing avoids the overflow that count * itemBytes could have. With 10 bytes left and 4 an
    // item, 10 / 4 allows 2 and a count of 3 is damage.
    if (count < 0 || count > BytesLeft() / itemBytes) return Fail();
    return true;
}

bool SaveReader::InstanceId(int32_t id)
{
    if (m_failed) return false;
    // The limit starts at 0, so SetLastInstanceId must run before positive ids are checked.
    if (id > m_lastInstanceId || !m_instanceIds.insert(id).second) return Fail();
    return true;
}

bool SaveReader::CheckValue(int depth, int64_t& budget)
{
    int32_t word = 0;
    if (!S32(word)) return false;
    const uint32_t kind = uint32_t(word);
    if (!KnownKindWord(kind)) return Fail();
    // The payload follows the whole kind word, as the reader takes it: a marked word has none.
    switch (kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
    {
        double real = 0;
        return F64(real);
    }
    case VALUE_STRING:
    {
        const char* text = nullptr;
        return Text(text);
    }
    case VALUE_ARRAY:
    {
        int32_t count = 0;
        if (!S32(count)) return false;
        if (count == 0) return true;
        // The reader takes any other count it cannot hold as an empty array and would go on
        // reading the elements as the items after it.
        if (depth >= kMaxSerialisedArrayNesting || count < 0 || count > ARRAY_MAX_LENGTH ||
            count > BytesLeft() / kMinValueBytes || count > budget)
            return Fail();
        // The budget is shared by the whole value tree, so nested arrays cannot each claim the
        // same remaining bytes. From 40 bytes it starts at 10, and a 3-element array leaves 7.
        budget -= count;
        for (int32_t i = 0; i < count; ++i)
            if (!CheckValue(depth + 1, budget)) return false;
        return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    {
        uint64_t bits = 0;
        return Fixed(bits);
    }
    case VALUE_INT32:
    {
        int32_t number = 0;
        return S32(number);
    }
    default:
        return true;
    }
}

bool SaveReader::Value(RValue* out)
{
    if (m_failed) return false;
    if (!m_applying)
    {
        int64_t budget = BytesLeft() / kMinValueBytes;
        return CheckValue(0, budget);
    }
    RValue_DeSerialise(out, m_view);
    return true;
}
