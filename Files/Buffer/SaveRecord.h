#pragma once
// The typed items of the whole-game-state save, shared by the game, room, layer, instance,
// camera and virtual-key records. Main thread only.
//
// Writing goes through the buffer's typed writes, each item passing through a real value as the
// buffer's scratch value does: s32 (type 6), u32 (5), u16/s16 (3/4), f32 (8), f64 (9), string
// (11: the bytes and a NUL; a null text is the one-character text "\x04").
//
// Reading is done twice over the same bytes: a checking pass, which reads and checks every item
// and changes nothing, and, only when the whole record passed, an applying pass. Both passes run
// the same reading code; the reader says which pass it is. Every read is a typed read at the
// buffer's alignment, checked against the buffer's bytes first: a read past the end is damage.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "Files/Buffer/Buffer.h"

struct RValue;

class SaveWriter
{
public:
    // Writes at `buffer`'s position; the buffer is borrowed for the writer's life.
    explicit SaveWriter(IBuffer* buffer) : m_buffer(buffer) {}

    void S32(int32_t value) { Item(eBuffer_S32, double(value)); }
    void U32(uint32_t value) { Item(eBuffer_U32, double(value)); }
    void S16(int16_t value) { Item(eBuffer_S16, double(value)); }
    void F32(float value) { Item(eBuffer_F32, double(value)); }
    void F64(double value) { Item(eBuffer_F64, value); }
    void Bool(bool value) { S32(value ? 1 : 0); }
    // The text and its NUL; null writes the one-character text "\x04".
    void Text(const char* text);
    // One value in the value binary form (ValueSerialise.h).
    void Value(const RValue* value);
    // A script slot as an s32: its script index, -1 for none or a method or other object (a
    // method cannot be restored from bytes).
    void Script(const RValue& script);

    // False once the buffer refused an item (a full fixed buffer, a grow buffer at its limit);
    // later items are then skipped.
    bool Ok() const { return m_ok; }

private:
    void Item(eBuffer_Type type, double value);

    IBuffer* m_buffer;
    bool m_ok = true;
};

class SaveReader
{
public:
    // Reads `view` (a fixed buffer over the saved bytes, borrowed) from its position. `applying`
    // says which pass this is.
    SaveReader(IBuffer* view, bool applying) : m_view(view), m_applying(applying) {}

    bool Applying() const { return m_applying; }
    // Names the record that later faults are reported in (a program-made text).
    void Record(const std::string& name) { m_record = name; }

    // Typed reads. False on damage (the fault is kept; every later read fails too).
    bool S32(int32_t& out);
    bool U32(uint32_t& out);
    bool S16(int16_t& out);
    bool F32(float& out);
    bool F64(double& out);
    bool Bool(bool& out); // an s32, true when not 0
    // A text whose NUL lies inside the buffer: the bytes in place, valid while the buffer lives
    // unchanged. With `noText`, the one-character text "\x04" (a null text written) gives null.
    bool Text(const char*& out, bool noText = false);
    // One value in the value binary form: in the checking pass every kind word must be one of
    // the value kinds (with container marks), every array count must fit the bytes left and the
    // reader's budget, and no array may nest deeper than the form allows; in the applying pass
    // the value is read into `out` (which must be empty).
    bool Value(RValue* out);
    // A count read from the record: 0 or more and, at `itemBytes` bytes an item at least, within
    // the bytes left. Damage otherwise.
    bool Count(int64_t count, int64_t itemBytes);
    // Records damage at the current position; false.
    bool Fail();
    // Records a refusal with its own reason (a program-made text); false.
    bool Refuse(const std::string& reason);

    // Instance ids: each saved id at most once and not above the saved last instance id.
    void SetLastInstanceId(int32_t id) { m_lastInstanceId = id; }
    bool InstanceId(int32_t id);

    bool Failed() const { return m_failed; }
    // The fault: a refusal's reason, else "damaged save data (<record>) at byte <n>" (empty
    // without a fault).
    std::string Fault() const;
    int64_t Position() const { return m_view->GetPosition(); }
    int64_t BytesLeft() const;

private:
    // The aligned position of the next item of `width` bytes, or -1 (damage recorded) when it
    // does not lie inside the buffer.
    int64_t Next(int64_t width);
    template <typename T> bool Fixed(T& out);
    bool CheckValue(int depth, int64_t& budget);

    IBuffer* m_view;
    bool m_applying;
    bool m_failed = false;
    int64_t m_faultAt = 0;
    std::string m_record;
    std::string m_faultRecord;
    std::string m_reason;
    int32_t m_lastInstanceId = 0;
    std::unordered_set<int32_t> m_instanceIds;
};
