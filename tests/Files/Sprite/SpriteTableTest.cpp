// The sprite table: lookup by name, deletion, run-time slots and assignment.
#include "SpriteTestSupport.h"

namespace
{
// Two names whose masked 31-bit hashes are equal.
constexpr const char* kCollidingA = "name_24149";
constexpr const char* kCollidingB = "name_60718";

PackSprite Named(const char* name)
{
    PackSprite sprite;
    sprite.name = name;
    sprite.frames = {Picture({"#.", ".#"})};
    return sprite;
}
} // namespace

// Names that share a hash are still told apart: each finds its own sprite, before and after
// the other is deleted. A deleted index reads "<undefined>" and is never handed out again.
TEST_F(SpriteFileTest, FindTellsHashCollidingNamesApart)
{
    using Lookup = CHashMap<const char*, int, 7>;
    ASSERT_EQ(Lookup::StoredHash(kCollidingA), Lookup::StoredHash(kCollidingB));

    std::vector<uint8_t> bytes = Build(
        [](PackFile& file) {
            Pack_Sprites(file, {Named("spr_first"), Named(kCollidingA), Named(kCollidingB)});
        });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Sprite_Find(kCollidingA), 1);
    EXPECT_EQ(Sprite_Find(kCollidingB), 2);
    EXPECT_EQ(Sprite_Find("name_00000"), -1);
    EXPECT_EQ(Sprite_Find(nullptr), -1);

    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_EQ(Sprite_Find(kCollidingA), -1);
    EXPECT_EQ(Sprite_Find(kCollidingB), 2);
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_EQ(CountSprites(), 2);

    // Deleting the other way round.
    ASSERT_TRUE(Sprite_Delete(2));
    EXPECT_EQ(Sprite_Find(kCollidingB), -1);
    EXPECT_EQ(Sprite_Find("spr_first"), 0);

    const int32_t added = Sprite_AddEmpty();
    EXPECT_EQ(added, 3);
    EXPECT_STREQ(Sprite_Name(added), "__newsprite3");
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3);
    EXPECT_EQ(Sprite_Data(added)->m_index, 3);
    EXPECT_EQ(Sprite_Data(added)->m_numFrames, 0);
    EXPECT_EQ(Sprite_Number(), 4);
    EXPECT_EQ(CountSprites(), 2);
    EXPECT_STREQ(Sprite_Name(-1), "<undefined>");
    EXPECT_STREQ(Sprite_Name(99), "<undefined>");
}

// Assignment copies a data-file sprite (sharing its page entries) into another slot, which
// keeps its own name and index; a missing source changes nothing.
TEST_F(SpriteFileTest, AssignCopiesIntoAnotherSlot)
{
    PackSprite source = Named("spr_source");
    source.xOrigin = 1;
    source.collisionKind = 2;
    std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Sprites(file, {source}); });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    const int32_t target = Sprite_AddEmpty();
    const int32_t gone = Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Delete(gone));

    EXPECT_FALSE(Sprite_Assign(target, gone));
    EXPECT_EQ(Sprite_Data(target)->m_numFrames, 0);
    EXPECT_FALSE(Sprite_Assign(target, 7));
    EXPECT_FALSE(Sprite_Assign(5, 0));

    ASSERT_TRUE(Sprite_Assign(target, 0));
    const CSprite& copy = *Sprite_Data(target);
    EXPECT_EQ(copy.m_numFrames, 1);
    EXPECT_EQ(copy.m_xOrigin, 1);
    EXPECT_EQ(copy.m_pageEntries[0], Sprite_Data(0)->m_pageEntries[0]);
    EXPECT_FALSE(copy.m_ownsPageEntries);
    EXPECT_FALSE(copy.m_rotatedRect); // not copied
    EXPECT_STREQ(Sprite_Name(target), "__newsprite1");
    EXPECT_EQ(copy.m_index, target);

    // Into the deleted slot: a new sprite, with no name of its own.
    ASSERT_TRUE(Sprite_Assign(gone, 0));
    EXPECT_TRUE(Sprite_Exists(gone));
    EXPECT_STREQ(Sprite_Name(gone), "<undefined>");
}
