/*
 * Turns rectangles on the screen into key and mouse-button input. ProcessVirtualKeys tests the
 * live pointer records against the slots in use, compares the hits with those of its previous call
 * and sets entries in the engine's key and button tables. It therefore has to run after
 * updateEvents has written the records and after the step's tables have been filled. Slots come
 * from the options file, from AllocateVirtualKey or from a save, and a slot whose flags are 0 is
 * free.
 */
#include "Files/IO/IO_VirtualKeys.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/Constant.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"

// Owned here: VirtualKeys_Make allocates the array and VirtualKeys_Free deletes it.
SVirtualKeyDef* g_pVirtualKeys = nullptr;
int32_t g_NumSoftwareKeys = 0;
// The slots that were pressed at the previous ProcessVirtualKeys call, one bit each.
uint64_t g_LastVirtualKeys[2] = {};

namespace
{
constexpr int32_t kSaveTag = 852;
// One saved slot takes two 16-bit and ten 32-bit fields, 44 bytes. It must follow the field lists
// of both save functions.
constexpr int64_t kSlotBytes = 2 * 2 + 10 * 4;

// A set of the 128 slots, bit n for slot n.
struct SlotSet
{
    uint64_t bits[2] = {};
    // The slot must be 0 to 127. Slot 70 lands in word 1 (70 >> 6), bit 6 (70 & 63).
    void Add(int32_t slot) { bits[slot >> 6] |= uint64_t(1) << (slot & 63); }
    bool Has(int32_t slot) const { return (bits[slot >> 6] >> (slot & 63)) & 1; }
};

// Without an array this is 0, so the loops that use it do nothing; otherwise it never exceeds the
// 128 allocated entries.
int32_t Slots()
{
    if (!g_pVirtualKeys) return 0;
    return g_NumSoftwareKeys < kVirtualKeySlots ? g_NumSoftwareKeys : kVirtualKeySlots;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A constant's value ignoring case, masked to 8 bits; 0 when there is none.
int32_t ConstantByte(const char* name)
{
    const RValue* value = Code_Constant_Find_IgnoreCase(name);
    if (!value) return 0;
    // The fraction is dropped and the low 8 bits are kept: 257 gives 1.
    return int32_t(int64_t(value->val)) & 0xFF;
}

// Sets (never clears) the three entries of a key or a button from the slot's pressed state P
// and its change Q.
void Apply(uint8_t& pressed, uint8_t& held, uint8_t& released, bool p, bool q)
{
    // A touch sets "pressed" in its first step, "held" in the following ones and "released" in the
    // step after it ends. Entries are not cleared here because the real keyboard or mouse may have
    // set them in the same step.
    if (p && q) pressed = 1;
    if (p && !q) held = 1;
    if (q && !p) released = 1;
}
} // namespace

void VirtualKeys_Make()
{
    // Slots that already exist are kept, so definitions read from the options file survive a later
    // call at start-up.
    if (g_pVirtualKeys) return;
    g_NumSoftwareKeys = kVirtualKeySlots;
    g_pVirtualKeys = new SVirtualKeyDef[kVirtualKeySlots]{};
    for (int32_t i = 0; i < kVirtualKeySlots; ++i)
        g_pVirtualKeys[i].slot = int16_t(i);
    g_LastVirtualKeys[0] = g_LastVirtualKeys[1] = 0;
}

void VirtualKeys_Free()
{
    delete[] g_pVirtualKeys;
    g_pVirtualKeys = nullptr;
    g_NumSoftwareKeys = 0;
}

SVirtualKeyDef* AllocateVirtualKey()
{
    // The slot is not reserved by this call. Until the caller sets its flags, the next call
    // returns the same slot.
    for (int32_t i = 0; i < Slots(); ++i)
        if (g_pVirtualKeys[i].flags == 0) return &g_pVirtualKeys[i];
    return nullptr;
}

void FreeVirtualKey(SVirtualKeyDef* key)
{
    // Only the flags are reset; the old rectangle and key stay in the slot, so its next user must
    // fill in every field.
    if (key) key->flags = 0;
}

void FreeVirtualKey(int32_t index)
{
    if (index >= 0 && index < Slots()) g_pVirtualKeys[index].flags = 0;
}

void DeleteAllVirtualKeys()
{
    for (int32_t i = 0; i < Slots(); ++i)
        g_pVirtualKeys[i].flags = 0;
}

int32_t VirtualKeys_KeyOf(const char* text)
{
    if (!text) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    if (StartsWith(text, "MB_") || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    // Any other text gives its first byte with the case kept: "A" is 65, "a" is 97, and an empty
    // text gives 0.
    return static_cast<unsigned char>(text[0]);
}

int32_t VirtualKeys_ButtonOf(const char* text)
{
    return text && StartsWith(text, "MB_") ? ConstantByte(text) : 0;
}

void IO_Setup(IniFile* ini)
{
    if (!ini) return;
    VirtualKeys_Make();
    const int32_t count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    for (int32_t i = 0; i < count; ++i)
    {
        SVirtualKeyDef* key = AllocateVirtualKey();
        // When all slots are taken, the remaining buttons of the options file are ignored.
        if (!key) return;
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        key->x1 = ini->ReadInt(section, "X", 0);
        key->y1 = ini->ReadInt(section, "Y", 0);
        key->w = ini->ReadInt(section, "W", 0);
        key->h = ini->ReadInt(section, "H", 0);
        key->u = ini->ReadInt(section, "U", 0);
        key->v = ini->ReadInt(section, "V", 0);
        // Added in 64 bits, because overflow of a signed 32-bit sum is undefined.
        key->x2 = int32_t(int64_t(key->x1) + key->w);
        key->y2 = int32_t(int64_t(key->y1) + key->h);
        key->key = VirtualKeys_KeyOf(ini->ReadString(section, "KEY", nullptr));
        key->button = VirtualKeys_ButtonOf(ini->ReadString(section, "BUTTON", nullptr));
        // This also marks the slot as taken, so the next round's AllocateVirtualKey moves on to
        // another one.
        key->flags = kVirtualKeyInUse;
    }
}

void ProcessVirtualKeys()
{
    if (!g_pVirtualKeys) return;
    SlotSet pressed;
    if (g_NumSoftwareKeys > 0)
    {
        const float* m = g_ScreenToGUITransform.m;
        for (SInputEvent& record : g_InputEvents)
        {
            if (record.flags >= 0) continue;
            const float x = float(record.x), y = float(record.y);
            // The transform takes the pointer from device pixels to the coordinates in which the
            // rectangles are given; m[12] and m[13] are its offsets.
            const int32_t gx = TruncToInt32(m[0] * x + m[4] * y + m[12]);
            const int32_t gy = TruncToInt32(m[1] * x + m[5] * y + m[13]);
            for (int32_t i = 0; i < Slots(); ++i)
            {
                const SVirtualKeyDef& key = g_pVirtualKeys[i];
                // Right and bottom edges are exclusive: x1 = 10 with width 20 covers 10 to 29, so
                // adjoining keys do not both react. There is no early exit, so overlapping keys
                // are all pressed.
                if ((key.flags & kVirtualKeyInUse) && gx >= key.x1 && gx < key.x2 && gy >= key.y1 &&
                    gy < key.y2)
                    pressed.Add(i);
            }
            // The record is used up: a second call before the next updateEvents finds no live
            // pointer and sees the keys as let go.
            record.flags = 0;
        }
    }
    else
        for (SInputEvent& record : g_InputEvents)
            if (record.flags < 0) record.flags = 0;

    SlotSet last;
    last.bits[0] = g_LastVirtualKeys[0];
    last.bits[1] = g_LastVirtualKeys[1];
    for (int32_t i = 0; i < Slots(); ++i)
    {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        if (!(key.flags & kVirtualKeyInUse)) continue;
        // q is true when the state differs from the previous call, in either direction.
        const bool p = pressed.Has(i), q = p != last.Has(i);
        // A slot with a key code never acts as a button, even when both are set.
        if (key.key != 0)
        {
            if (key.key < 0 || key.key > 255) continue;
            Apply(IO_KeyPressed[key.key], IO_KeyDown[key.key], IO_KeyReleased[key.key], p, q);
        }
        else if (key.button >= 1 && key.button <= kMouseButtons)
        {
            const int32_t slot = key.button - 1; // device 0
            Apply(IO_ButtonPressed[slot], IO_ButtonDown[slot], IO_ButtonReleased[slot], p, q);
        }
    }
    // Stored only after the loop, which still needs the previous bits to find the changes.
    g_LastVirtualKeys[0] = pressed.bits[0];
    g_LastVirtualKeys[1] = pressed.bits[1];
}

void IO_Render()
{
    int32_t shown = 0;
    for (int32_t i = 0; i < Slots(); ++i)
        if (g_pVirtualKeys[i].flags & kVirtualKeyShown) ++shown;
    if (shown == 0) return;

    GraphicsPerf::BeginDebugDraw();
    // Six vertices for each shown slot. The drawing loop must select slots by the same test as the
    // count, or it would write past this block.
    auto* vertex = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6 * shown));
    if (vertex)
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        Get_FullScreenOffset(left, top, right, bottom);
        const float W = float(g_DeviceWidth), H = float(g_DeviceHeight);
        const float gw = float(g_GUI_Width < 0 ? g_DeviceWidth : g_GUI_Width);
        const float gh = float(g_GUI_Height < 0 ? g_DeviceHeight : g_GUI_Height);
        // Maps GUI units to the picture between the borders. With a device width of 1920, a left
        // offset of 240 and a GUI width of 480 the scale is 3, so x = 100 is drawn at 540. A GUI
        // size of 0 gives scale 0 instead of a division by zero.
        const float sx = gw == 0 ? 0 : (W - 2.0f * float(left)) / gw;
        const float sy = gh == 0 ? 0 : (H - 2.0f * float(top)) / gh;
        for (int32_t i = 0; i < Slots(); ++i)
        {
            const SVirtualKeyDef& key = g_pVirtualKeys[i];
            if (!(key.flags & kVirtualKeyShown)) continue;
            const float x1 = float(key.x1) * sx + float(left), y1 = float(key.y1) * sy + float(top);
            const float x2 = float(key.x2) * sx + float(left), y2 = float(key.y2) * sy + float(top);
            const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
            for (const auto& corner : corners)
                *vertex++ = SVertex{corner[0], corner[1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
        }
    }
    GraphicsPerf::EndDebugDraw();
}

void VirtualKeys_Serialise(SaveWriter& out)
{
    out.S32(kSaveTag);
    const int32_t count = g_pVirtualKeys ? g_NumSoftwareKeys : 0;
    out.S32(count);
    // Free slots are written too, so each slot keeps its index after loading.
    for (int32_t i = 0; i < count; ++i)
    {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        out.S16(key.flags);
        out.S16(key.slot);
        for (int32_t field :
             {key.x1, key.y1, key.x2, key.y2, key.w, key.h, key.u, key.v, key.key, key.button})
            out.S32(field);
    }
}

bool VirtualKeys_DeSerialise(SaveReader& in)
{
    in.Record("virtual keys");
    int32_t tag = 0, count = 0;
    if (!in.S32(tag)) return false;
    if (tag != kSaveTag) return in.Fail();
    if (!in.S32(count)) return false;
    // The count is checked before any slot is touched, since the array has room for 128.
    if (count > kVirtualKeySlots || !in.Count(count, kSlotBytes)) return in.Fail();
    if (in.Applying())
    {
        VirtualKeys_Make();
        // The array keeps its 128 entries; a smaller saved count just makes Slots() leave out the
        // rest.
        g_NumSoftwareKeys = count;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        SVirtualKeyDef key{};
        in.S16(key.flags);
        in.S16(key.slot);
        for (int32_t* field :
             {&key.x1, &key.y1, &key.x2, &key.y2, &key.w, &key.h, &key.u, &key.v, &key.key, &key.button})
            in.S32(*field);
        if (in.Failed()) return false;
        // Stored only after the whole slot was read without failure. When the reader is not
        // applying, the same fields are read and checked but the live slots stay as they are.
        if (in.Applying()) g_pVirtualKeys[i] = key;
    }
    return true;
}
