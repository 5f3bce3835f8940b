// The placement previews: they follow the player's movement (not its facing), the dig and fence
// previews snap to 16 pixels (halves to even), four tile probes 10 pixels out and the member's
// obstacle list decide the flag, and each member shows its own look; the fence preview joins the
// fences around it and latches upright.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
class Preview : public ItemsWorld
{
protected:
    // Sets the player's speeds first, because the preview's step reads them to choose its side.
    // The default of 0 leaves the preview where it was made.
    CInstance* Step(const char* object, double x, double y, double hSpeed = 0, double vSpeed = 0)
    {
        world.SetVar(player, "hSpeed", Num(hSpeed));
        world.SetVar(player, "vSpeed", Num(vSpeed));
        CInstance* preview = Make(object, x, y, "InstancesActivate");
        world.CallEvent(preview, EVENT_STEP, 0);
        return preview;
    }
    std::string Spot(CInstance* preview)
    {
        return TextOf(world.Var(preview, "x")) + " " + TextOf(world.Var(preview, "y")) + " " +
               TextOf(world.Var(preview, "depth"));
    }
    // Removes fences and snares as well as previews, since they would act as neighbours or
    // obstacles in the next case.
    void Clear()
    {
        for (const char* object :
             {"oDigPhantom", "oSnarePhantom", "oTreePlantPhantom", "oBerryBushGrowPhantom",
              "oCampfirePhantom", "oFencePhantom", "oFence", "oSnare"})
            for (CInstance* instance : world.Instances(object))
                GameProbe::CallBuiltin("instance_destroy", {Num(instance->m_ID)});
        world.Frames(1);
    }
};

TEST_F(Preview, ItFollowsThePlayersMovementAndSnaps)
{
    // The spot is x, y and depth. Sideways movement puts the preview 20 pixels to either side of
    // (400, 400), downwards 10 and upwards 22. Depth comes from the y before the move: a campfire
    // preview made at y 100 has -100 although it ends at 400. For the dig preview, 420 / 16 =
    // 26.25 rounds to 26, which gives x 416.
    const struct
    {
        const char* object;
        double x, y, hSpeed, vSpeed;
        std::string spot;
    } cases[] = {
        {"oCampfirePhantom", 100, 100, 2, 0, "420 400 -100"},
        {"oCampfirePhantom", 100, 100, -2, 0, "380 400 -100"},
        {"oCampfirePhantom", 100, 100, 0, 2, "400 410 -100"},
        {"oCampfirePhantom", 100, 100, 0, -2, "400 378 -100"},
        {"oCampfirePhantom", 100, 100, 2, 2, "420 400 -100"}, // diagonal: the side wins
        {"oCampfirePhantom", 100, 100, 0, 0, "100 100 -100"}, // standing: stays
        {"oDigPhantom", 100, 100, 2, 0, "416 400 0"},         // 100 − y0, then snapped
        {"oDigPhantom", 24, 200, 0, 0, "32 192 -201"},        // at rest −(y + 1); 1.5 → 2, 12.5 → 12
        {"oFencePhantom", 40, 200, 0, 0, "32 192 -201"},      // 2.5 → 2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.hSpeed) + "," + std::to_string(c.vSpeed));
        EXPECT_EQ(Spot(Step(c.object, c.x, c.y, c.hSpeed, c.vSpeed)), c.spot);
        Clear();
    }
}

TEST_F(Preview, TileProbesAndObstaclesDecideTheFlagAndTheLook)
{
    // For each preview: the global flag it writes, the variable that shows its look, and that
    // variable's values when free and when blocked.
    const struct
    {
        const char* object;
        const char* flag;
        const char* look;
        double free, blocked;
    } members[] = {
        {"oDigPhantom", "canDig", "image_index", 0, 1},
        {"oSnarePhantom", "canPlaceSnare", "image_index", 0, 1},
        {"oTreePlantPhantom", "canPlantTree", "image_index", 0, 1},
        {"oBerryBushGrowPhantom", "canPlantBushBerry", "image_index", 0, 6},
        {"oCampfirePhantom", "canPlaceCampfire", "sprite_index", 80, 81},
        {"oFencePhantom", "canPlaceFence", "sprite_index", 129, 130},
    };
    const struct
    {
        const char* what;
        double at, tileX, tileY;
        bool snare;
        // Two expectations, because a snare blocks the other previews but not the fence.
        bool blocksFence, blocksOthers;
    } spots[] = {
        // Mid-cell, so the probes 10 out lie in the next cells (not for the snapping members).
        {"a tile under the origin only", 200, 200, 200, false, false, false},
        {"a tile 10 to the left", 208, 198, 208, false, true, true},
        {"a tile 10 above", 208, 208, 198, false, true, true},
        {"a snare", 208, 1000, 1000, true, false, true},
    };
    for (const auto& m : members)
        for (const auto& s : spots)
        {
            SCOPED_TRACE(std::string(m.object) + ": " + s.what);
            // From 200 these two snap to 192 (12.5 rounds to 12). Their probe at 192 + 10 = 202
            // would then hit the tile that is meant to lie under the origin only, so that spot is
            // skipped. 208 is a multiple of 16 and stays.
            const bool snaps =
                std::string(m.object) == "oDigPhantom" || std::string(m.object) == "oFencePhantom";
            if (snaps && s.at == 200) continue;
            // The tile and the snare must be in place before Step, which decides the flag in its
            // single event.
            CollTileAt(s.tileX, s.tileY);
            if (s.snare) Make("oSnare", s.at, s.at, "InstancesActivate");
            CInstance* preview = Step(m.object, s.at, s.at);
            const bool blocked = std::string(m.object) == "oFencePhantom" ? s.blocksFence : s.blocksOthers;
            EXPECT_EQ(Real(world.Global(m.flag)), blocked ? 0 : 1);
            // A free berry preview shows its colour and not a fixed frame, so its look is checked
            // here only when blocked; the next test covers the colours.
            if (std::string(m.object) != "oBerryBushGrowPhantom" || blocked)
            {
                EXPECT_EQ(Real(world.Var(preview, m.look)), blocked ? m.blocked : m.free);
            }
            Clear();
        }
    // The probe points outside the tilemap are free.
    CollTileAt(0, 0);
    // With a tile in the first cell, a lookup that fell back to that cell from outside the map
    // would wrongly read as blocked.
    Step("oCampfirePhantom", 1200, 1200);
    EXPECT_EQ(Real(world.Global("canPlaceCampfire")), 1);
}

TEST_F(Preview, TheBerryPreviewShowsItsColourAndThePlayerBlocks)
{
    // The Step helper is not used in this loop, because evolveBsh has to be set between making the
    // preview and running its event. So the speeds are cleared here.
    world.SetVar(player, "hSpeed", Num(0));
    world.SetVar(player, "vSpeed", Num(0));
    for (double colour : {1, 2, 3, 4, 5})
    {
        CInstance* preview = Make("oBerryBushGrowPhantom", 208, 208, "InstancesActivate");
        world.SetVar(preview, "evolveBsh", Num(colour));
        // The step must finish without raising an error; the empty text stands for none raised.
        EXPECT_EQ(Raised([&] { world.CallEvent(preview, EVENT_STEP, 0); }), "");
        EXPECT_EQ(Real(world.Var(preview, "image_index")), colour);
        Clear();
    }
    // No tile or snare is added: the player's own body is the obstacle.
    Step("oCampfirePhantom", kPlayerX, kPlayerY);
    EXPECT_EQ(Real(world.Global("canPlaceCampfire")), 0) << "over the player";
}

TEST_F(Preview, TheFencePreviewJoinsAndLatchesUpright)
{
    Make("oFence", 192, 208);
    Make("oFence", 224, 208);
    EXPECT_EQ(Real(world.Var(Step("oFencePhantom", 208, 208), "image_index")), 2) << "left and right";
    Clear();
    // Clear removed both fences and the old preview, so this new one starts without neighbours or
    // a latch.
    EXPECT_EQ(Real(world.Var(Step("oFencePhantom", 208, 208), "image_index")), 6) << "alone";
    Clear();
    Make("oFence", 208, 224);
    // The player's speeds are still 0 from the Step calls above, so this preview stays at 208 and
    // beside the fence.
    CInstance* preview = Make("oFencePhantom", 208, 208, "InstancesActivate");
    world.CallEvent(preview, EVENT_STEP, 0);
    EXPECT_EQ(Real(world.Var(preview, "image_index")), 1) << "a fence below: upright";
    EXPECT_EQ(Real(world.Var(preview, "sideUp")), 1);
    Make("oFence", 224, 208);
    // The same preview is stepped again. Calling Step would make a new one and lose sideUp, which
    // is what turns right-and-below into frame 3.
    world.CallEvent(preview, EVENT_STEP, 0);
    EXPECT_EQ(Real(world.Var(preview, "image_index")), 3) << "right and below, latched";
}
} // namespace
