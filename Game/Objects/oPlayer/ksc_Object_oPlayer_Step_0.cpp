// The step event of oPlayer, in eighteen sections. The view edges, health regeneration, the axe
// sound, the canoe, the shadow, wolf contact with the held item's sprite set and the depth run in
// every step; the keys, sprint and stamina, the canoe's speeds, the input direction, the state
// script and the placement previews only while the game neither loads, pauses nor shows the
// notebook; the held item is remembered last, in every step.
#include <array>

#include "Game/Support/Player.h"

namespace
{
constexpr double kHealthRegeneration = 0.003, kHealthRegenerationCap = 150;

// The sprite sets (idle, walk, sprint) by the item in hand; the last row is anything else.
struct SpriteSet
{
    int32_t item;
    double idle, walk, sprint;
};
constexpr std::array<SpriteSet, 4> kSpriteSets = {{
    {Item_Hatchet, 0, 8, 11},
    {Item_Bow, 2, 9, 12},
    {Item_Shovel, 149, 131, 155},
    {0, 1, 7, 10},
}};
// The hurt sprite (all three) in the first step of a wolf contact, by the item in hand.
constexpr std::array<std::pair<int32_t, double>, 4> kHurtSprites = {{
    {Item_Hatchet, 3},
    {Item_Bow, 5},
    {Item_Shovel, 136},
    {0, 4},
}};

// The placement previews, in the order they are made; `colour` is the berry sapling's colour
// (0: none to set).
struct Preview
{
    int32_t item, object;
    double colour;
};
constexpr std::array<Preview, 10> kPreviews = {{
    {9, oTreePlantPhantom, 0},
    {34, oSnarePhantom, 0},
    {29, oBerryBushGrowPhantom, 1},
    {30, oBerryBushGrowPhantom, 2},
    {32, oBerryBushGrowPhantom, 4},
    {33, oBerryBushGrowPhantom, 5},
    {31, oBerryBushGrowPhantom, 3},
    {17, oCampfirePhantom, 0},
    {23, oFencePhantom, 0},
    {36, oDigPhantom, 0},
}};
// Removed when their item leaves the hand; the berry pits' preview goes on a change of item.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kSingleItemPreviews = {{
    {9, oTreePlantPhantom},
    {34, oSnarePhantom},
    {17, oCampfirePhantom},
    {23, oFencePhantom},
    {36, oDigPhantom},
}};

bool InCanoe()
{
    return Global(g_VAR_canoeHold) == 1;
}
void SetSprites(CInstance* self, double idle, double walk, double sprint)
{
    SetVar(self, g_VAR_spriteIdle, Number(idle));
    SetVar(self, g_VAR_spriteWalk, Number(walk));
    SetVar(self, g_VAR_spriteSprint, Number(sprint));
}

// 1. The view's top-left corner, for the slot objects.
void ViewEdges(CInstance* self, CInstance* other)
{
    SetGlobal(g_VAR_cx, Number(ViewOf(self, other, g_FUNC_camera_get_view_x)));
    SetGlobal(g_VAR_cy, Number(ViewOf(self, other, g_FUNC_camera_get_view_y)));
}

// 2. Slow healing while well fed and watered, never past 150 (more from other sources stays).
void Regenerate()
{
    if (!InPlay()) return;
    if (!Above(Global(g_VAR_hungerValue), 160) || !Above(Global(g_VAR_thirstValue), 160)) return;
    const double health = Real(Global(g_VAR_healthValue));
    if (health >= kHealthRegenerationCap) return;
    SetGlobal(g_VAR_healthValue, Number(std::min(health + kHealthRegeneration, kHealthRegenerationCap)));
}

// 3. The axe sound, once per hatchet swing that meets a grown tree.
void AxeSound(CInstance* self, CInstance* other)
{
    const bool swinging = BuiltinVar(self, g_VAR_sprite_index) == 19;
    if (MeetsHere(self, other, oGrownTree) && swinging && Var(self, g_VAR_hitFrame) == 0)
    {
        SetVar(self, g_VAR_hitFrame, Number(1));
        QXRValue ignored;
        Script(self, other, ignored, g_Script_sAxeSound);
    }
    else if (!swinging)
        SetVar(self, g_VAR_hitFrame, Number(0));
}

// 4. Whether the nearest canoe can be taken (it has durability) or only repaired.
void CanoeFlag(CInstance* self, CInstance* other)
{
    if (!Exists(self, other, oCanoe)) return;
    const QXRValue nearest = Nearest(self, other, oCanoe);
    for (WithBlock with(self, other, nearest); with.Next();)
        SetGlobal(g_VAR_canPickUp, Number(Above(Var(self, g_VAR_durability), 0) ? 1 : 0));
}

// 5. E repairs the nearest broken canoe with one Sap, puts the canoe down on land, or takes the
// nearest canoe: at most one a press, and none while the pause menu or the notebook is open. The
// Sap must be in the selected column itself: the hand shows the item of the frame before.
void CanoeActions(CInstance* self, CInstance* other)
{
    if (!UseKeyPressed(self, other) || !InPlay()) return;
    if (Below(DistanceTo(self, other, oCanoe), 10) && !InCanoe() && Global(g_VAR_canPickUp) == 0 &&
        Holds(Item_Sap) && SelectedColumnHolds(self, other, Item_Sap))
    {
        TakeOneFromSelectedColumn(self, other);
        const QXRValue nearest = Nearest(self, other, oCanoe);
        for (WithBlock with(self, other, nearest); with.Next();)
            SetVar(self, g_VAR_durability, Var(self, g_VAR_durability) + 1);
    }
    else if (InCanoe() && !OnWater(self, other))
    {
        const QXRValue canoe =
            CreateOnLayer(self, other, Real(X(self)), Real(Y(self) + 3), "InstancesDeactivate", oCanoe);
        for (WithBlock with(self, other, canoe); with.Next();)
            SetVar(self, g_VAR_durability, Global(g_VAR_canoeDurabHold) - 1);
        SetGlobal(g_VAR_canoeDurabHold, Number(0));
        SetGlobal(g_VAR_canoeHold, Number(0));
    }
    else if (Below(DistanceTo(self, other, oCanoe), 4) && !InCanoe() && Global(g_VAR_canPickUp) == 1 &&
             !Holds(Item_Sap))
    {
        const QXRValue nearest = Nearest(self, other, oCanoe);
        for (WithBlock with(self, other, nearest); with.Next();)
            SetGlobal(g_VAR_canoeDurabHold, Var(self, g_VAR_durability));
        Destroy(self, other, nearest);
        SetGlobal(g_VAR_canoeHold, Number(1));
    }
}

// 6. No shadow on water; back on land one new shadow.
void Shadow(CInstance* self, CInstance* other)
{
    if (OnWater(self, other))
    {
        if (Exists(self, other, oShadow)) Destroy(self, other, Number(oShadow));
    }
    else if (!Exists(self, other, oShadow))
        CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", oShadow);
}

// 7. A wolf's touch costs 20 to 28 health once per contact and shows the hurt sprites while it
// lasts; otherwise the held item (or the canoe) picks the sprite set.
void WolfAndSprites(CInstance* self, CInstance* other)
{
    if (MeetsHere(self, other, oWolf))
    {
        if (!(Var(self, g_VAR_hitThisAttack) == 0)) return;
        double hurt = 101;
        if (!InCanoe())
            for (const auto& [item, sprite] : kHurtSprites)
                if (item == 0 || Holds(item))
                {
                    hurt = sprite;
                    break;
                }
        SetSprites(self, hurt, hurt, hurt);
        const double damage = QXKSC_random_range(20, 28);
        const QXRValue left = Global(g_VAR_healthValue) - damage;
        SetGlobal(g_VAR_healthValue, left <= 0 ? Number(0) : left);
        SetVar(self, g_VAR_hitThisAttack, Number(1));
        return;
    }
    if (InCanoe())
    {
        const bool water = OnWater(self, other);
        SetVar(self, g_VAR_spriteIdle, Number(water ? 150 : 79));
        SetVar(self, g_VAR_spriteWalk, Number(water ? 62 : 163));
    }
    else
        for (const SpriteSet& set : kSpriteSets)
            if (set.item == 0 || Holds(set.item))
            {
                SetSprites(self, set.idle, set.walk, set.sprint);
                break;
            }
    SetVar(self, g_VAR_hitThisAttack, Number(0));
}

// 10. The direction keys (the second key read only while the first is up) and K.
void Keys(CInstance* self, CInstance* other)
{
    const auto either = [](int32_t first, int32_t second)
    { return Number(KeyHeld(first) || KeyHeld(second)); };
    SetVar(self, g_VAR_keyLeft, either(37, 65));
    SetVar(self, g_VAR_keyRight, either(39, 68));
    SetVar(self, g_VAR_keyUp, either(38, 87));
    SetVar(self, g_VAR_keyDown, either(40, 83));
    // Holding the shovel, a fence or a handle, or in the canoe, K is not read: keyAttack keeps its
    // value.
    if (!Holds(Item_Shovel) && !Holds(Item_FenceItem) && !Holds(Item_Handle) &&
        !IsSet(Global(g_VAR_canoeHold)))
        SetVar(self, g_VAR_keyAttack, Number(KeyPressed(self, other, kKeyK)));
}

// 11-13. Sprint permission, the canoe's key lock, stamina and sprinting's cost.
void Sprint(CInstance* self, CInstance* other)
{
    const QXRValue& stamina = Global(g_VAR_staminaValue);
    if (Above(stamina, 0) && Var(self, g_VAR_sprintStop) == 0 && !InCanoe())
        SetVar(self, g_VAR_keySprint, Number(KeyHeld(kKeyShift)));
    else
    {
        SetVar(self, g_VAR_keySprint, Number(0));
        SetVar(self, g_VAR_sprintStop, Number(Above(Global(g_VAR_staminaValue), 10) ? 0 : 1));
    }

    if (InCanoe() && !Holds(Item_Paddle) && !Holds(Item_PaddleRefined) && OnWater(self, other))
        for (const VariableRef* key : {&g_VAR_keyLeft, &g_VAR_keyRight, &g_VAR_keyUp, &g_VAR_keyDown})
            SetVar(self, *key, Number(0));

    const bool sprint = IsSet(Var(self, g_VAR_keySprint));
    if (!sprint && Global(g_VAR_staminaValue) <= 100)
        SetGlobal(g_VAR_staminaValue, Global(g_VAR_staminaValue) + 0.2);
    const bool moving = IsSet(Var(self, g_VAR_keyUp)) || IsSet(Var(self, g_VAR_keyDown)) ||
                        IsSet(Var(self, g_VAR_keyRight)) || IsSet(Var(self, g_VAR_keyLeft));
    if (sprint && moving)
    {
        SetGlobal(g_VAR_craftingOpen, Number(0));
        SetGlobal(g_VAR_backpackOpen, Number(0));
        SetVar(self, g_VAR_sprintTF, Number(1));
        SetVar(self, g_VAR_speedWalk, Number(1.8));
        SetGlobal(g_VAR_staminaValue, Global(g_VAR_staminaValue) - 0.2);
        const QXRValue hunger = Global(g_VAR_hungerValue) - 0.003;
        SetGlobal(g_VAR_hungerValue, hunger <= 0 ? Number(0) : hunger);
        const QXRValue thirst = Global(g_VAR_thirstValue) - 0.0035;
        SetGlobal(g_VAR_thirstValue, thirst <= 0 ? Number(0) : thirst);
    }
    else if (!sprint)
    {
        SetVar(self, g_VAR_sprintTF, Number(0));
        SetVar(self, g_VAR_speedWalk, Number(1));
    }
}

// 14. Paddling speeds on water; without a paddle the canoe stands still.
void CanoeSpeed(CInstance* self, CInstance* other)
{
    if (!InCanoe() || !OnWater(self, other)) return;
    if (Holds(Item_Paddle))
        SetVar(self, g_VAR_speedWalk, Number(2.5));
    else if (Holds(Item_PaddleRefined))
        SetVar(self, g_VAR_speedWalk, Number(3.2));
    else
    {
        SetVar(self, g_VAR_speedWalk, Number(0));
        SetVar(self, g_VAR_spriteIdle, Number(161));
    }
}

// 15. The direction of the held keys and whether they give one.
void Input(CInstance* self)
{
    const QXRValue h = Var(self, g_VAR_keyRight) - Var(self, g_VAR_keyLeft);
    const QXRValue v = Var(self, g_VAR_keyDown) - Var(self, g_VAR_keyUp);
    SetVar(self, g_VAR_inputDirection, Number(QXKSC_point_direction(0, 0, float(Real(h)), float(Real(v)))));
    const bool moved = !(h == 0) || !(v == 0);
    SetVar(self, g_VAR_inputMagnitude, Number(moved ? 1 : 0));
    if (moved && !(Global(g_VAR_tutorialTimer) == 601)) SetGlobal(g_VAR_tutorialTimer, Number(601));
}

// 17. The preview of the held item, made in the direction of the move (a standing player: by its
// facing frame), and the previews whose item left the hand (or all, in the canoe) removed.
void Previews(CInstance* self, CInstance* other)
{
    for (const Preview& preview : kPreviews)
    {
        if (!Holds(preview.item) || InCanoe() || Exists(self, other, preview.object)) continue;
        const QXRValue hSpeed = Var(self, g_VAR_hSpeed), vSpeed = Var(self, g_VAR_vSpeed);
        const QXRValue frame = BuiltinVar(self, g_VAR_image_index);
        double dx = 0, dy = 0;
        if (hSpeed > 0 || frame == 0)
            dx = 20;
        else if (hSpeed < 0 || frame == 2)
            dx = -20;
        else if (vSpeed > 0 || frame == 3)
            dy = 10;
        else if (vSpeed < 0 || frame == 1)
            dy = -22;
        else
            continue;
        const QXRValue made = CreateOnLayer(self, other, Real(X(self)) + dx, Real(Y(self)) + dy,
                                            "InstancesActivate", preview.object);
        if (preview.colour == 0) continue;
        for (WithBlock with(self, other, made); with.Next();)
            SetVar(self, g_VAR_evolveBsh, Number(preview.colour));
    }
    for (const auto& [item, object] : kSingleItemPreviews)
        if ((!Holds(item) || InCanoe()) && Exists(self, other, object)) Destroy(self, other, Number(object));
    if ((Compare(Global(g_VAR_playerHold), Var(self, g_VAR_lastPit), false) != 0 || InCanoe()) &&
        Exists(self, other, oBerryBushGrowPhantom))
        Destroy(self, other, Number(oBerryBushGrowPhantom));
}
} // namespace

void ksc_Object_oPlayer_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Step_0", self);
    frame.line(1);
    ViewEdges(self, other);
    frame.line(2);
    Regenerate();
    frame.line(3);
    AxeSound(self, other);
    frame.line(4);
    CanoeFlag(self, other);
    frame.line(5);
    CanoeActions(self, other);
    frame.line(6);
    Shadow(self, other);
    frame.line(7);
    WolfAndSprites(self, other);
    frame.line(8);
    SetBuiltinVar(self, g_VAR_depth, Number(0) - Y(self));

    frame.line(9);
    if (!IsSet(Global(g_VAR_loadingProcess)) && Global(g_VAR_notesOpen) == 0 && Global(g_VAR_gamePaused) == 0)
    {
        frame.line(10);
        Keys(self, other);
        frame.line(11);
        Sprint(self, other);
        frame.line(14);
        CanoeSpeed(self, other);
        frame.line(15);
        Input(self);
        frame.line(16);
        ExecuteScript(self, other, Var(self, g_VAR_state));
        frame.line(17);
        Previews(self, other);
    }

    frame.line(18);
    SetVar(self, g_VAR_lastPit, Global(g_VAR_playerHold));
}
