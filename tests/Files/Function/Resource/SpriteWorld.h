#pragma once
// A packed game on the EGL context for the sprite rows: two data-file sprites, two instances of
// oA showing spr_a (the second deactivated after the first frame) and one oB showing spr_b but
// masked by spr_a; the room 320 × 240 in a 640 × 480 window. Rows are called through the row
// caller (the newer counts registered); the older counts through the family's own table. Box
// marks are recorded through the collision hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Png.h"
#include "Files/Function/Graphics/DrawWorld.h"
#include "support/ScopedOverride.h"

// A query row and the number it should answer.
struct Query
{
    const char* row;
    double expected;
};

inline std::set<int32_t> g_marked; // ids of the instances whose boxes were marked

class SpriteWorld : public DrawWorld
{
protected:
    static constexpr int32_t sprA = 0, sprB = 1;
    static constexpr int32_t kFirstA = 100001, kSecondA = 100002, kMaskedB = 100003;

    void SetUp() override
    {
        DrawWorld::SetUp();
        // spr_a: two 16 × 16 frames, red and green, origin (2, 3); spr_b: one 8 × 8 white frame.
        Art("red.png", Picture(16, 16, [](uint32_t, uint32_t) { return kRed; }));
        Art("green.png", Picture(16, 16, [](uint32_t, uint32_t) { return kGreen; }));
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        StartShown(R"({
          "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
          "sprites": [{"name": "spr_a", "frames": ["red.png", "green.png"], "origin": [2, 3],
                       "speed": 12, "speedType": 1},
                      {"name": "spr_b", "frames": ["white.png"]}],
          "objects": [{"name": "oA", "sprite": "spr_a"},
                      {"name": "oB", "sprite": "spr_b", "mask": "spr_a"}],
          "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
                     "instances": [{"object": "oA", "x": 10, "y": 10, "id": 100001},
                                   {"object": "oA", "x": 50, "y": 10, "id": 100002},
                                   {"object": "oB", "x": 90, "y": 10, "id": 100003}],
                     "layers": [{"name": "I", "type": "instances",
                                 "instances": [100001, 100002, 100003]}]}]
        })");
        Do("instance_deactivate_object", {Real(kSecondA)});
        ASSERT_EQ(Frames(1), 1);
        ShowRoom();
        m_collision.Restore();
        g_CollisionHooks.markDirty = [](CInstance* instance) { g_marked.insert(instance->m_ID); };
    }
    void TearDown() override
    {
        m_collision.Restore();
        DrawWorld::TearDown();
    }

    // Clears the recorded marks and the instances' box flags.
    static void ClearMarks()
    {
        g_marked.clear();
        for (const int32_t id : {kFirstA, kSecondA, kMaskedB})
            if (CInstance* instance = CInstance::Find(id)) instance->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    // The instances whose box flag is set; each must also have been marked in the tree.
    static std::set<int32_t> Flagged()
    {
        std::set<int32_t> flagged;
        for (const int32_t id : {kFirstA, kSecondA, kMaskedB})
            if (CInstance* instance = CInstance::Find(id);
                instance && (instance->m_InstFlags & INSTANCE_BBOX_DIRTY))
                flagged.insert(id);
        EXPECT_EQ(flagged, g_marked);
        return flagged;
    }

    // A row of the family's table with exactly this many arguments, registered or not.
    static RowCalled CallCounted(const char* name, const Args& args)
    {
        RowCalled out;
        for (const BuiltinFunctionRow* row = g_ResourceFunctionRows; row->name; ++row)
        {
            if (std::strcmp(row->name, name) != 0 || row->argc != int(args.size())) continue;
            std::vector<RValue> raw;
            for (const TestValue& arg : args)
                raw.push_back(arg.v);
            try
            {
                row->routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
            }
            catch (const QXKSCException& e)
            {
                out.error = e.Message() ? e.Message() : "";
            }
            return out;
        }
        ADD_FAILURE() << "no row " << name << " with " << args.size() << " arguments";
        return out;
    }

    // A PNG written to the save area decoded, or an empty image when there is none.
    PackImage SavedPng(const std::string& name) const
    {
        std::ifstream file(m_runner->save / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        PackImage image;
        std::string error;
        if (!bytes.empty())
            Pack_DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, error);
        return image;
    }

    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks};
};

// A sprite made by hand into a vector or skeleton kind for the kind checks; the kind goes back
// before the sprite is freed.
class KindOverride
{
public:
    KindOverride(int32_t sprite, int32_t kind) : m_sprite(Sprite_Data(sprite)), m_saved(m_sprite->m_kind)
    {
        m_sprite->m_kind = kind;
    }
    ~KindOverride() { m_sprite->m_kind = m_saved; }
    KindOverride(const KindOverride&) = delete;
    KindOverride& operator=(const KindOverride&) = delete;

private:
    CSprite* m_sprite;
    int32_t m_saved;
};
