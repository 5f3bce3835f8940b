// What the controller, the clock and the menu tint draw, read from the batch the drawing sends
// (a sprite is known by its texture coordinates) and from the drawing rows they call: the hints
// in order, the found notebook's page with its letter, the GUI cursor, the clock's texts, the
// night overlay and its fade, the menu tint.
#include <cstring>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
// The first vertex of every batch sent: enough to tell which sprite page entry a quad shows.
std::vector<SVertex>& Sent()
{
    static std::vector<SVertex> sent;
    return sent;
}
void RecordFirstVertex(ePrimType, int32_t count, const void* vertices, int32_t format)
{
    for (int32_t i = 0; i + 5 < count + 1; i += 6)
    {
        SVertex vertex{};
        std::memcpy(&vertex, static_cast<const uint8_t*>(vertices) + size_t(i) * size_t(format),
                    std::min<size_t>(size_t(format), sizeof vertex));
        Sent().push_back(vertex);
    }
}

class Drawing : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        game = Only(world, "oGame");
        ASSERT_NE(game, nullptr);
        world.SetGlobal("loadingProcess", Num(0));
        world.SetGlobal("spawnLoad", Num(1));
    }
    // The sprites (by texture coordinates) drawn by `draw`.
    std::vector<std::pair<float, float>> Drawn(const std::function<void()>& draw)
    {
        Graphics::Flush();
        Sent().clear();
        ScopedOverride observer(g_BatchObserver, BatchObserverHooks{RecordFirstVertex});
        draw();
        Graphics::Flush();
        std::vector<std::pair<float, float>> uv;
        for (const SVertex& vertex : Sent())
            uv.emplace_back(vertex.u, vertex.v);
        return uv;
    }
    std::pair<float, float> SpriteMark(int32_t sprite)
    {
        const auto uv = Drawn([&] { QXKSC_draw_sprite(nullptr, sprite, 0, 0, 0); });
        EXPECT_EQ(uv.size(), 1u) << sprite;
        return uv.empty() ? std::pair{-1.0f, -1.0f} : uv[0];
    }
    // The hint sprite the draw event shows, -1 for none (and -2 for anything else).
    int32_t HintDrawn()
    {
        const auto uv = Drawn([&] { world.CallEvent(game, EVENT_DRAW, 0); });
        if (uv.empty()) return -1;
        for (int32_t sprite : {sHintHit, sHintPickup, sHintNotes, sHintCrafting, sHintHandleCraft,
                               sHintShardCraft, sHintGoodLuck})
            if (uv.size() == 1 && uv[0] == SpriteMark(sprite)) return sprite;
        return -2;
    }

    GameWorld world;
    CInstance* game = nullptr;
};
} // namespace

TEST_F(Drawing, TheHintsWaitSixHundredDrawnStepsAndGoInOrder)
{
    for (int step = 1; step < 600; ++step)
        ASSERT_EQ(HintDrawn(), -1) << step;
    EXPECT_EQ(HintDrawn(), sHintHit) << "the 600th drawn step";
    EXPECT_EQ(TextOf(world.Global("tutorialTimer")), "600");
    HintDrawn();
    HintDrawn();
    EXPECT_EQ(TextOf(world.Global("tutorialTimer")), "601") << "it stops at 601";

    // Paused: nothing drawn, the counters stand still.
    world.SetGlobal("gamePaused", Num(1));
    world.SetGlobal("tutorialTimer", Num(10));
    EXPECT_EQ(HintDrawn(), -1);
    EXPECT_EQ(TextOf(world.Global("tutorialTimer")), "10");
    world.SetGlobal("gamePaused", Num(0));
    world.SetGlobal("tutorialTimer", Num(601));

    // Each lesson done hands over to the next.
    const struct
    {
        const char* flag;
        int32_t next;
    } lessons[] = {{"tutorialHit", sHintPickup},
                   {"tutorialPickup", sHintNotes},
                   {"tutorialNotes", sHintCrafting},
                   {"tutorialCrafting", sHintHandleCraft},
                   {"tutorialHandleCraft", sHintShardCraft},
                   {"tutorialShardCraft", sHintGoodLuck}};
    for (const auto& lesson : lessons)
    {
        world.SetGlobal(lesson.flag, Num(0));
        EXPECT_EQ(HintDrawn(), lesson.next) << lesson.flag;
    }
    // The last one is drawn 601 times in all, then clears its own flag.
    int shown = 1;
    while (HintDrawn() == sHintGoodLuck)
        ++shown;
    EXPECT_EQ(shown, 601);
    EXPECT_EQ(TextOf(world.Global("tutorialGoodLuck")), "0");
    EXPECT_EQ(HintDrawn(), -1);
}

TEST_F(Drawing, AFoundNotebookShowsItsPageAndLetterAndRestoresTheDrawState)
{
    world.SetGlobal("tutorialTimer", Num(0));
    world.SetGlobal("gamePaused", Num(1));
    world.SetGlobal("notebooklost", Num(1));
    world.SetVar(game, "textN", Str("the letter"));
    QXKSC_draw_set_colour(0x00FF00);
    QXKSC_draw_set_font(-1);
    RowRecorder rows({"draw_text"});
    const auto uv = Drawn([&] { world.CallEvent(game, EVENT_DRAW, 0); });
    ASSERT_GE(uv.size(), 1u) << "the page, even while paused";
    EXPECT_EQ(uv[0], SpriteMark(sLetterPage)) << "the page first, then the letter's glyphs";
    const double x = View("x"), y = View("y");
    ASSERT_EQ(RowRecorder::Of("draw_text").size(), 1u);
    EXPECT_EQ(RowRecorder::Of("draw_text")[0].args,
              (std::vector<std::string>{TextOf(Num(x + 295)), TextOf(Num(y + 40)), "\"the letter\""}));
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_color")), TextOf(Num(0x00FF00)));
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_font")), "-1");
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_halign")), "0");
}

TEST_F(Drawing, TheCursorIsTwiceTheMouseSpriteInPlayAndInTheTitleRoom)
{
    RowRecorder rows({"draw_sprite_stretched"});
    world.CallEvent(game, EVENT_DRAW, 75);
    ASSERT_EQ(RowRecorder::Of("draw_sprite_stretched").size(), 1u);
    const std::vector<std::string> args = RowRecorder::Of("draw_sprite_stretched")[0].args;
    const std::string side = TextOf(world.Var(Only(world, "oMouse"), "sprite_width") * 2);
    EXPECT_EQ(args[0], "148");
    EXPECT_EQ(args[1], "0");
    EXPECT_EQ(args[4], side);
    EXPECT_EQ(args[5], side);

    // While a world is being made: only in the title room.
    world.SetGlobal("loadingProcess", Num(1));
    RowRecorder::Calls().clear();
    world.CallEvent(game, EVENT_DRAW, 75);
    EXPECT_TRUE(RowRecorder::Of("draw_sprite_stretched").empty());
    ASSERT_TRUE(world.GotoRoom(rmTitle));
    world.CallEvent(game, EVENT_DRAW, 75);
    EXPECT_EQ(RowRecorder::Of("draw_sprite_stretched").size(), 1u);
}
