// The draw event of oGame: the tutorial hints in the view's top-right corner, one at a time once
// 600 steps of play have been drawn, and the page of a notebook found in the world with its letter.
#include <array>

#include "Game/Support/World.h"

namespace
{
struct Hint
{
    const VariableRef* flag;
    int32_t sprite;
};
// By priority: the first hint whose flag is set is drawn. The last one (good luck) goes by itself
// after 601 drawn steps.
constexpr std::array<Hint, 6> kLessons = {{
    {&g_VAR_tutorialHit, sHintHit},
    {&g_VAR_tutorialPickup, sHintPickup},
    {&g_VAR_tutorialNotes, sHintNotes},
    {&g_VAR_tutorialCrafting, sHintCrafting},
    {&g_VAR_tutorialHandleCraft, sHintHandleCraft},
    {&g_VAR_tutorialShardCraft, sHintShardCraft},
}};
constexpr int32_t kHintWait = 600;

void DrawHint(CInstance* self, CInstance* other)
{
    const double right =
        ViewOf(self, other, g_FUNC_camera_get_view_x) + ViewOf(self, other, g_FUNC_camera_get_view_width);
    const double top = ViewOf(self, other, g_FUNC_camera_get_view_y);
    for (const Hint& hint : kLessons)
    {
        if (!IsSet(Global(*hint.flag))) continue;
        QXKSC_draw_sprite(self, hint.sprite, 0, float(right), float(top));
        return;
    }
    if (!IsSet(Global(g_VAR_tutorialGoodLuck))) return;
    if (Global(g_VAR_tutorialTabTimer) <= kHintWait)
    {
        QXKSC_draw_sprite(self, sHintGoodLuck, 0, float(right), float(top));
        SetGlobal(g_VAR_tutorialTabTimer, Global(g_VAR_tutorialTabTimer) + 1);
    }
    else
        SetGlobal(g_VAR_tutorialGoodLuck, QXRValue(0.0));
}
} // namespace

void ksc_Object_oGame_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Draw_0", self);
    frame.line(1);
    if (!IsSet(Global(g_VAR_loadingProcess)) && !IsSet(Global(g_VAR_gamePaused)) &&
        !IsSet(Global(g_VAR_notesOpen)) && !(BuiltinVar(self, g_VAR_room) == rmTitle))
    {
        if (Global(g_VAR_tutorialTimer) <= kHintWait)
            SetGlobal(g_VAR_tutorialTimer, Global(g_VAR_tutorialTimer) + 1);
        if (Global(g_VAR_tutorialTimer) >= kHintWait) DrawHint(self, other);
    }

    frame.line(2);
    if (!(Global(g_VAR_notebooklost) == 1)) return;
    const double left = ViewOf(self, other, g_FUNC_camera_get_view_x);
    const double top = ViewOf(self, other, g_FUNC_camera_get_view_y);
    QXKSC_draw_sprite(self, sLetterPage, 0, float(left), float(top));
    QXRValue colour, font, ignored;
    Builtin(self, other, colour, g_FUNC_draw_get_color);
    Builtin(self, other, font, g_FUNC_draw_get_font);
    QXKSC_draw_set_colour(0);
    QXKSC_draw_set_halign(0);
    QXKSC_draw_set_valign(0);
    QXKSC_draw_set_font(fntMain);
    QXRValue x(left + 295), y(top + 40), text(Var(self, g_VAR_textN));
    Builtin(self, other, ignored, g_FUNC_draw_text, {&x, &y, &text});
    QXKSC_draw_set_font(INT32_RValue(&font));
    QXKSC_draw_set_colour(uint32_t(INT32_RValue(&colour)));
}
