// The sprite query and property rows on a packed game: the data-file sprite's properties, missing
// indices, which changes mark which instances (active and deactivated, never a mask-only one,
// nothing without a room), the box modes, precise checking and collision masks with their kind
// errors and the clamped tolerance, transparency from another sprite, and the playback speed.
#include <filesystem>

#include "SpriteWorld.h"
#include "support/SpritePictures.h"

// Each test drives the sprite rows by name through the fixture's helpers and reads the result back
// through other rows, the debug text, the marked instances or the sprite's own data. sprA and sprB
// come from the data file, while AddRunTimeSprite makes sprites whose frames are CPU-side, and
// several rows accept only the latter. Marks and debug text accumulate, so they are cleared right
// before the calls whose effect is compared. Global changes, such as a sprite's kind or a null
// Run_Room, are held to a scope so that later checks see the normal state.
TEST_F(SpriteWorld, QueriesReadTheDataFileSprite)
{
    const Query queries[] = {
        {"sprite_exists", 1},          {"sprite_get_number", 2},       {"sprite_get_width", 16},
        {"sprite_get_height", 16},     {"sprite_get_xoffset", 2},      {"sprite_get_yoffset", 3},
        {"sprite_get_bbox_mode", 0},   {"sprite_get_bbox_left", 0},    {"sprite_get_bbox_top", 0},
        {"sprite_get_bbox_right", 15}, {"sprite_get_bbox_bottom", 15}, {"sprite_get_transparent", 1},
        {"sprite_get_smooth", 0},      {"sprite_get_preload", 1},      {"sprite_get_speed", 12},
        {"sprite_get_speed_type", 1},
    };
    for (const Query& q : queries)
        EXPECT_EQ(Num(q.row, {Real(sprA)}), q.expected) << q.row;
    // The expected value comes from the sprite's own flag, so this checks that the row reports the
    // stored state and not one fixed answer.
    EXPECT_EQ(Num("sprite_get_precise", {Real(sprA)}), Sprite_Data(sprA)->m_precise ? 1 : 0);
    EXPECT_EQ(RowText("sprite_name", {Real(sprB)}), "spr_b");
    EXPECT_EQ(RowText("sprite_get_name", {Real(sprA)}), "spr_a");
    for (const char* row : {"sprite_set_cache_size", "sprite_set_cache_size_ext", "sprite_get_tpe"})
        EXPECT_EQ(Num(row, {Real(sprA), Real(0), Real(0)}), 0) << row;
}

// Every index-taking row given -1, the table's size and the largest index answers as for a
// missing sprite; the speed rows print their line; nothing changes and nothing is raised.
TEST_F(SpriteWorld, MissingSpritesAnswerAsMissing)
{
    // sprite_duplicate and sprite_delete belong here too: on a missing index they answer -1 like
    // the queries and leave the table alone, which the count after the loop confirms.
    const char* const negativeQueries[] = {
        "sprite_get_number",     "sprite_get_width",       "sprite_get_height",      "sprite_get_xoffset",
        "sprite_get_yoffset",    "sprite_get_bbox_mode",   "sprite_get_bbox_left",   "sprite_get_bbox_top",
        "sprite_get_bbox_right", "sprite_get_bbox_bottom", "sprite_get_transparent", "sprite_get_smooth",
        "sprite_get_preload",    "sprite_get_precise",     "sprite_duplicate",       "sprite_delete",
    };
    // Indices run from 0 to this count less one, so the count itself is the first index past the
    // table.
    const int32_t before = Sprite_Number();
    // The three values sit just below the range, just past it, and at the largest 32-bit index,
    // where adding one before the bounds check would overflow.
    for (const double missing : {-1.0, double(before), 2147483647.0})
    {
        for (const char* row : negativeQueries)
            EXPECT_EQ(Num(row, {Real(missing)}), -1) << row << " " << missing;
        EXPECT_EQ(Num("sprite_exists", {Real(missing)}), 0);
        EXPECT_EQ(RowText("sprite_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(RowText("sprite_get_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(Num("sprite_replace",
                      {Real(missing), Str("red.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
                  -1);

        ClearMarks();
        // Cleared here because the text is compared whole at the end of the pass, and output from
        // the previous index would break the match.
        m_runner->debug.text.clear();
        Do("sprite_set_offset", {Real(missing), Real(1), Real(1)});
        Do("sprite_set_bbox_mode", {Real(missing), Real(1)});
        Do("sprite_set_bbox", {Real(missing), Real(0), Real(0), Real(1), Real(1)});
        Do("sprite_set_precise", {Real(missing), Real(1)});
        Do("sprite_set_alpha_from_sprite", {Real(missing), Real(sprA)});
        // The destination exists here and only the source is missing; the row must stay as silent
        // as when the destination is missing.
        Do("sprite_set_alpha_from_sprite", {Real(sprA), Real(missing)});
        Do("sprite_collision_mask",
           {Real(missing), Real(1), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
        Do("sprite_add_from_screen", {Real(missing), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0)});
        Do("sprite_add_from_surface",
           {Real(missing), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0)});
        Do("sprite_save", {Real(missing), Real(0), Str("missing.png")});
        Do("sprite_save_strip", {Real(missing), Str("missing.png")});
        Do("sprite_set_speed", {Real(missing), Real(5), Real(0)});
        EXPECT_EQ(Num("sprite_get_speed", {Real(missing)}), -1);
        EXPECT_EQ(Num("sprite_get_speed_type", {Real(missing)}), -1);
        const std::string line = "Sprite id " + std::to_string(int32_t(missing)) + " not found\n";
        // Three lines, one each from sprite_set_speed, sprite_get_speed and sprite_get_speed_type.
        // The exact match also shows that the other calls since the clear, the two saves among
        // them, print nothing for a missing sprite.
        EXPECT_EQ(m_runner->debug.text, line + line + line);
        EXPECT_TRUE(g_marked.empty());
        // These two raise an error where the other rows answer quietly, so they are called through
        // ErrorOfRow. Only the presence of a text is checked here; its wording is covered with the
        // run-time rows.
        for (const char* row : {"sprite_assign", "sprite_merge"})
            EXPECT_NE(ErrorOfRow(row, {Real(missing), Real(sprA)}), "") << row;
    }
    EXPECT_EQ(Sprite_Number(), before);
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "missing.png"));
}

// The frame argument past the frames (or negative) has no bitmap: the save prints its line.
TEST_F(SpriteWorld, MissingFramesSaveNothing)
{
    // One frame of 2 × 2 pixels, so 0 is the only valid frame and 1 is the first one past the end.
    // The sprite is a run-time one on purpose: a data-file sprite has no CPU-side bitmap and
    // prints the same line even for a valid frame.
    const int32_t sprite = AddRunTimeSprite({{"##", "##"}});
    for (const double frame : {-1.0, 1.0, 2147483647.0})
    {
        m_runner->debug.text.clear();
        Do("sprite_save", {Real(sprite), Real(frame), Str("frame.png")});
        EXPECT_EQ(m_runner->debug.text, "sprite_save() failed - no bitmap data available\n");
    }
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "frame.png"));
}

// Runs each changing row on sprA and compares the exact set of flagged instances, so both a missed
// instance and an extra one fail.
TEST_F(SpriteWorld, BoxChangesMarkTheInstancesShowingTheSprite)
{
    // The expected sets count on kSecondA being deactivated; if it were active, the test would no
    // longer show that marking reaches deactivated instances.
    ASSERT_TRUE(CInstance::Find(kSecondA)->Deactivated());
    struct Case
    {
        const char* row;
        Args args;
        bool marks;
    };
    // The cases run in order on the same sprite and their changes add up. Mode 1 is set first and
    // the refused mode 7 leaves it in place, so the sprite_set_bbox that follows runs outside
    // manual mode: it stores no box and still has to mark.
    const Case cases[] = {
        {"sprite_set_offset", {Real(sprA), Real(4), Real(5)}, true},
        {"sprite_set_bbox_mode", {Real(sprA), Real(1)}, true},
        {"sprite_set_bbox_mode", {Real(sprA), Real(7)}, true}, // no change, still marked
        {"sprite_set_bbox", {Real(sprA), Real(1), Real(1), Real(2), Real(2)}, true},
        {"sprite_set_precise", {Real(sprA), Real(1)}, true},
        {"sprite_set_alpha_from_sprite", {Real(sprA), Real(sprB)}, false},
        {"sprite_collision_mask",
         {Real(sprA), Real(0), Real(1), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)},
         false},
        {"sprite_set_speed", {Real(sprA), Real(3), Real(0)}, false},
        {"sprite_duplicate", {Real(sprA)}, false},
    };
    for (const Case& c : cases)
    {
        // A flag stays set until it is cleared, so without this a case expecting no marks would
        // see those of the case before it.
        ClearMarks();
        CallRow(c.row, c.args); // alpha from a data-file sprite raises; it marks nothing either way
        const std::set<int32_t> expected =
            c.marks ? std::set<int32_t>{kFirstA, kSecondA} : std::set<int32_t>{};
        EXPECT_EQ(Flagged(), expected) << c.row;
    }

    // Without a room the sprite changes and nothing is marked.
    ClearMarks();
    {
        // The override ends with this block, so Run_Room is back before the flags and the origin
        // are read below.
        ScopedOverride noRoom(Run_Room, static_cast<CRoom*>(nullptr));
        Do("sprite_set_offset", {Real(sprA), Real(7), Real(8)});
    }
    EXPECT_TRUE(Flagged().empty());
    EXPECT_EQ(Num("sprite_get_xoffset", {Real(sprA)}), 7);
    EXPECT_EQ(Num("sprite_get_yoffset", {Real(sprA)}), 8);
}

// Modes 0 and 1 compute the box and mode 2 keeps the one it is given, so the same sprite_set_bbox
// call is made in mode 0 and again in mode 2.
TEST_F(SpriteWorld, TheBoxIsStoredOnlyInManualMode)
{
    // Reads the edges as left, top, right, bottom, the order in which sprite_set_bbox takes them,
    // so the result compares directly with the arguments.
    const auto box = []
    {
        return std::vector<double>{
            Num("sprite_get_bbox_left", {Real(sprA)}), Num("sprite_get_bbox_top", {Real(sprA)}),
            Num("sprite_get_bbox_right", {Real(sprA)}), Num("sprite_get_bbox_bottom", {Real(sprA)})};
    };
    // The data-file sprite starts in mode 0 with the box 0, 0, 15, 15, which differs from the box
    // written next in each of its edges.
    const std::vector<double> automatic = box();
    Do("sprite_set_bbox", {Real(sprA), Real(3), Real(4), Real(9), Real(10)});
    EXPECT_EQ(box(), automatic);
    Do("sprite_set_bbox_mode", {Real(sprA), Real(2)});
    EXPECT_EQ(Num("sprite_get_bbox_mode", {Real(sprA)}), 2);
    Do("sprite_set_bbox", {Real(sprA), Real(3), Real(4), Real(9), Real(10)});
    EXPECT_EQ(box(), (std::vector<double>{3, 4, 9, 10}));
    // The nearest values outside the modes 0 to 2. They are ignored, neither clamped nor wrapped,
    // so the mode stays 2.
    for (const double mode : {-1.0, 3.0})
    {
        Do("sprite_set_bbox_mode", {Real(sprA), Real(mode)});
        EXPECT_EQ(Num("sprite_get_bbox_mode", {Real(sprA)}), 2) << mode;
    }
    // The full-image mode recomputes the box over the whole frame.
    Do("sprite_set_bbox_mode", {Real(sprA), Real(1)});
    // The manual box 3, 4, 9, 10 is gone. Right and bottom are inclusive, so a 16 × 16 frame ends
    // at 15.
    EXPECT_EQ(box(), (std::vector<double>{0, 0, 15, 15}));
}

TEST_F(SpriteWorld, PreciseAndMaskRowsCheckTheKind)
{
    const int32_t sprite = AddRunTimeSprite({{"##", "##"}});
    {
        // Kind 1 makes the rows treat this ordinary sprite as a vector sprite until the block
        // ends.
        KindOverride vector(sprite, 1);
        // Precise checking on a vector sprite is refused when it has no masks, so they are removed
        // to reach that error.
        Sprite_Data(sprite)->m_masks.clear();
        EXPECT_EQ(ErrorOfRow("sprite_set_precise", {Real(sprite), Real(1)}),
                  "sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
                  "generated");
        // Turning precise off needs no masks, so the same sprite accepts it without an error.
        Do("sprite_set_precise", {Real(sprite), Real(0)});
        EXPECT_EQ(Num("sprite_get_precise", {Real(sprite)}), 0);
        EXPECT_EQ(ErrorOfRow("sprite_collision_mask", {Real(sprite), Real(0), Real(1), Real(0), Real(0),
                                                       Real(1), Real(1), Real(0), Real(0)}),
                  "sprite_collision_mask: not supported for vector sprites");
        // The source here is a data-file sprite, which has an error of its own further down.
        // Getting the vector text instead shows that the destination's kind is checked before the
        // source's frames.
        EXPECT_EQ(
            ErrorOfRow("sprite_set_alpha_from_sprite", {Real(sprite), Real(sprA)}),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
            "sprite");
        EXPECT_EQ(ErrorOfRow("sprite_set_alpha_from_sprite", {Real(sprA), Real(sprite)}),
                  "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                  "transparency from is a vector sprite");
    }
    // Alpha from a data-file sprite: its frames are not CPU-side.
    EXPECT_EQ(ErrorOfRow("sprite_set_alpha_from_sprite", {Real(sprite), Real(sprA)}),
              "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");

    // A sprite without frames: the mask row changes nothing, not even the precise flag.
    const int32_t empty = Sprite_AddEmpty();
    // Starts the flag at false so that a change would show: with the same kind argument, 0, the
    // row turns precise on for a sprite that has frames.
    Sprite_Data(empty)->m_precise = false;
    Do("sprite_collision_mask",
       {Real(empty), Real(0), Real(1), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_EQ(Num("sprite_get_precise", {Real(empty)}), 0);
}

// The tolerance is clamped to an alpha byte: 300 acts as 255 (no pixel passes) and -1 as 0 (every
// pixel with alpha passes). Unclamped, 300 << 24 would wrap and let the half-alpha pixels through.
TEST_F(SpriteWorld, CollisionMaskToleranceIsClamped)
{
    // In these patterns # is opaque, h is half alpha and a dot is transparent, so each row of the
    // 4 × 2 image holds one opaque pixel, one half-alpha pixel and two clear ones.
    const int32_t sprite = AddRunTimeSprite({{"#h..", "#h.."}});
    // Starts at false so that the first call to the lambda proves the mask row sets the flag
    // itself.
    Sprite_Data(sprite)->m_precise = false;
    const auto maskWith = [&](double tolerance)
    {
        Do("sprite_collision_mask",
           {Real(sprite), Real(1), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(tolerance)});
        const CSprite* s = Sprite_Data(sprite);
        EXPECT_TRUE(s->m_precise);
        // Returns the first frame's mask, one byte per pixel in row order. If no mask was made it
        // returns an empty list, so the comparison fails cleanly instead of indexing an empty
        // vector.
        return s->m_masks.empty() ? std::vector<uint8_t>{} : s->m_masks[0].bytes;
    };
    const std::vector<uint8_t> none = maskWith(255), any = maskWith(0);
    EXPECT_EQ(any, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(none, (std::vector<uint8_t>(8, 0)));
    // 300 is 0x12C, so an unclamped shift by 24 would keep only 0x2C, and a tolerance of 44 lets
    // both the opaque and the half-alpha pixels through.
    EXPECT_EQ(maskWith(300), none);
    EXPECT_EQ(maskWith(-1), any);
    EXPECT_EQ(maskWith(0x7F), any);
    // A pixel passes only when its alpha is greater than the tolerance. Half alpha is 0x80, so it
    // passes at 0x7F and fails at 0x80, while opaque 255 still passes. The same rule makes 255
    // reject everything and 0 reject the clear pixels.
    EXPECT_EQ(maskWith(0x80), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(SpriteWorld, SpeedIsStoredInTheSprite)
{
    // 2.5 is exact in a float, so the value read back can be compared for equality. The sprite
    // starts at speed 12 with type 1, so both stored values change here.
    Do("sprite_set_speed", {Real(sprA), Real(2.5), Real(0)});
    EXPECT_EQ(Num("sprite_get_speed", {Real(sprA)}), 2.5);
    EXPECT_EQ(Num("sprite_get_speed_type", {Real(sprA)}), 0);
    // Beyond the largest float the speed saturates to infinity, never an undefined narrowing.
    Do("sprite_set_speed", {Real(sprA), Real(1e300), Real(1)});
    EXPECT_EQ(Num("sprite_get_speed", {Real(sprA)}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Num("sprite_get_speed_type", {Real(sprA)}), 1);
    // The speed rows print a line for a missing sprite, so its absence shows that each call above
    // found this one.
    EXPECT_EQ(m_runner->debug.text.find("not found"), std::string::npos);
}
