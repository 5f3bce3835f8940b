/*
 * Turns a script value into typed buffer items and back, recursing through arrays. Both directions
 * begin with the kind word, and its full value picks the payload, so the write switch and the read
 * switch have to stay in step. Writing carries the chain of open arrays and a failure flag that
 * silences every later write. Reading carries the nesting depth and an element budget taken from
 * the bytes left, which bounds what damaged counts can allocate.
 */
#include "Files/Code/ValueSerialise.h"

#include <algorithm>
#include <cstdint>

#include "Files/Buffer/Buffer.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"

namespace
{
// The smallest item of the form: a kind word.
constexpr int64_t kMinItemBytes = 4;

struct WriteState
{
    // Only the first `depth` entries are set. The rest hold no defined value, so a search must
    // stop at `depth`.
    const RefDynamicArrayOfRValue* path[kMaxSerialisedArrayNesting]; // arrays being written
    int depth = 0;
    bool ok = true;
};

struct ReadState
{
    int depth = 0;
    int64_t elementBudget = 0; // elements the rest of the buffer can still hold
};

void WriteItem(WriteState& state, IBuffer* buffer, eBuffer_Type type, const RValue& item)
{
    // Once `ok` is false nothing sets it back, so callers may issue several items in a row and
    // test it at the end.
    if (state.ok && buffer->Write(type, &item) != 0) state.ok = false;
}

void WriteInt32(WriteState& state, IBuffer* buffer, int32_t number)
{
    RValue item{};
    SetInt32(&item, number);
    WriteItem(state, buffer, eBuffer_S32, item);
}

void WriteReal(WriteState& state, IBuffer* buffer, double number)
{
    RValue item{};
    SetReal(&item, number);
    WriteItem(state, buffer, eBuffer_F64, item);
}

void WriteInt64(WriteState& state, IBuffer* buffer, int64_t number)
{
    RValue item{};
    SetInt64(&item, number);
    WriteItem(state, buffer, eBuffer_U64, item);
}

bool OnPath(const WriteState& state, const RefDynamicArrayOfRValue* array)
{
    // Compares array addresses, not contents: two equal but separate arrays are both written out
    // in full.
    return std::find(state.path, state.path + state.depth, array) != state.path + state.depth;
}

void Serialise(WriteState& state, const RValue* value, IBuffer* buffer)
{
    if (!state.ok) return;
    WriteInt32(state, buffer, int32_t(value->kind));
    // The whole kind word chooses the payload: a marked word has none.
    switch (value->kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteReal(state, buffer, value->val);
        break;
    case VALUE_STRING:
        if (state.ok && buffer->Write(RValue_Text(value)) != 0) state.ok = false;
        break;
    case VALUE_ARRAY:
    {
        const RefDynamicArrayOfRValue* array = value->pArray;
        // A cycle or a nesting past the limit is cut here, as the reader would cut it.
        if (!array || state.depth >= kMaxSerialisedArrayNesting || OnPath(state, array))
        {
            // The kind word is already in the buffer, so a count has to follow it even for a null
            // array. The depth test also keeps the push below inside `path`.
            WriteInt32(state, buffer, 0);
            break;
        }
        WriteInt32(state, buffer, array->length);
        state.path[state.depth++] = array;
        for (int32_t i = 0; i < array->length && state.ok; ++i)
            Serialise(state, &array->m_Array[i], buffer);
        // Popping lets the same array appear again beside itself: in [a, a] both are written in
        // full, and only an `a` inside `a` is cut.
        --state.depth;
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        WriteInt64(state, buffer, value->v64);
        break;
    case VALUE_INT32:
        WriteInt32(state, buffer, value->v32);
        break;
    default:
        break;
    }
}

// Reads one item with `type` into `item` (a real -3 when it lies outside the buffer).
void ReadItem(IBuffer* buffer, eBuffer_Type type, RValue* item)
{
    SetReal(item, 0.0);
    buffer->Read(type, item);
}

void DeSerialise(ReadState& state, RValue* value, IBuffer* buffer);

void ReadElements(ReadState& state, RefDynamicArrayOfRValue* array, IBuffer* buffer)
{
    // Must be open before the first element is read, since each nested array passes
    // GetContextStackTop() to DeterminePotentialRoot.
    ContextStackScope context(array);
    ++state.depth;
    for (int32_t i = 0; i < array->length; ++i)
        DeSerialise(state, &array->m_Array[i], buffer);
    --state.depth;
}

void DeSerialise(ReadState& state, RValue* value, IBuffer* buffer)
{
    // Clears all 64 bits first, so a kind without a payload, or one whose payload is dropped,
    // leaves 0.
    value->v64 = 0;
    const uint32_t kind = uint32_t(DeSerialise_Int32(buffer));
    value->kind = kind;

    RValue item;
    switch (kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        ReadItem(buffer, eBuffer_F64, &item);
        value->val = item.val;
        break;
    case VALUE_STRING:
        ReadItem(buffer, eBuffer_String, &item);
        // Any other result, such as the out-of-range real, becomes an empty text, so a string kind
        // never stays with a null reference from line one of this function.
        if (KIND_RValue(&item) == VALUE_STRING)
        {
            // The record read moves into the value.
            value->pRefString = item.pRefString;
            value->flags = 0;
        }
        else
        {
            QXCreateString(value, "");
        }
        break;
    case VALUE_ARRAY:
    {
        // Allocated before the count is checked, so every refusal below still leaves a valid empty
        // array in the value.
        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
        value->pArray = array;
        DeterminePotentialRoot(GetContextStackTop(), array);
        const int32_t count = DeSerialise_Int32(buffer);
        // Each element holds at least a kind word, so a count the buffer cannot hold is damage.
        if (state.depth >= kMaxSerialisedArrayNesting || count <= 0 || count > ARRAY_MAX_LENGTH ||
            count > DeSerialise_BytesLeft(buffer) / kMinItemBytes || count > state.elementBudget)
            break;
        if (!Array_SetLength(array, count)) break;
        // Charged before the elements are read and never given back, so all arrays of one value
        // together stay within the starting budget. This matters for a wrap buffer, whose bytes
        // left do not shrink as it is read.
        state.elementBudget -= count;
        ReadElements(state, array, buffer);
        break;
    }
    case VALUE_PTR:
        // Never restored: an address from outside is not a pointer.
        ReadItem(buffer, eBuffer_U64, &item);
        // The item is read only to move past it; `v64` keeps the 0 set at the top.
        break;
    case VALUE_INT64:
        ReadItem(buffer, eBuffer_U64, &item);
        // An item of another kind, such as the real -3 from outside the buffer, is converted
        // instead of having its bits copied.
        value->v64 = KIND_RValue(&item) == VALUE_INT64 ? item.v64 : INT64_RValue(&item);
        break;
    case VALUE_INT32:
        value->v32 = DeSerialise_Int32(buffer);
        break;
    default:
        break;
    }
}
} // namespace

bool Serialise_Int32(IBuffer* buffer, int32_t number)
{
    WriteState state;
    WriteInt32(state, buffer, number);
    return state.ok;
}

int32_t DeSerialise_Int32(IBuffer* buffer)
{
    RValue item;
    ReadItem(buffer, eBuffer_S32, &item);
    return QXGetInt32(&item, 0);
}

int64_t DeSerialise_BytesLeft(const IBuffer* buffer)
{
    if (buffer->GetKind() == eBuffer_Format_Wrap && buffer->GetSize() > 0) return buffer->GetSize();
    // A position beyond the end counts as 0 bytes left, so limits derived from this are never
    // negative.
    return std::max<int64_t>(0, buffer->GetSize() - buffer->GetPosition());
}

bool RValue_Serialise(const RValue* value, IBuffer* buffer)
{
    WriteState state;
    Serialise(state, value, buffer);
    return state.ok;
}

void RValue_DeSerialise(RValue* value, IBuffer* buffer)
{
    ReadState state;
    // With 48 bytes left the budget is 12. An outer array of 10 elements leaves 2 for all the
    // arrays nested in it.
    state.elementBudget = DeSerialise_BytesLeft(buffer) / kMinItemBytes;
    DeSerialise(state, value, buffer);
}
