// The step event of oSnare: the frame shows bait or catch; a catch hour from 6 up to 49 is drawn;
// outside the view the clock counts snare-hours (2,880 steps each); at the catch hour a roll after
// a fresh seed catches three times in four (frame 6, clock held at 0) or clears the bait; E by the
// player standing on a caught snare gives 1 or 2 Meat and 4 or 8 Feather (inventory, then the
// backpack with its own draw, else one world item of each) and starts over. The clock and the
// roll stand still while the game is paused, as the day/night clock does, and nothing is collected
// with the pause menu or the notebook open.
#include "Game/Support/Harvest.h"
#include "Game/Support/Items.h"
#include "Game/Support/Player.h"

namespace
{
// choose(values...) through its row; at most four values.
QXRValue Choose(CInstance* self, CInstance* other, std::initializer_list<double> values)
{
    QXRValue held[4];
    QXRValue* args[4];
    int count = 0;
    for (double value : values)
    {
        held[count] = QXRValue(value);
        args[count] = &held[count];
        ++count;
    }
    QXRValue chosen;
    return QXKSC_CallLegacyFunction(self, other, chosen, count, g_FUNC_choose.id, args);
}

void Zero(CInstance* self, std::initializer_list<const VariableRef*> vars)
{
    for (const VariableRef* var : vars)
        SetVar(self, *var, QXRValue(0.0));
}

// `item` with a count chosen from {low, high}: the inventory, else the backpack with a second
// draw, else one `object` at the snare.
void Give(CInstance* self, CInstance* other, int64_t item, double low, double high, int32_t object)
{
    QXRValue kind = ItemValue(item), count = Choose(self, other, {low, high}), placed;
    Script(self, other, placed, g_Script_InventoryFind, {&kind, &count});
    if (!(placed == 0)) return;
    count = Choose(self, other, {low, high});
    Script(self, other, placed, g_Script_InventoryFindBackpack, {&kind, &count});
    if (!(placed == 0)) return;
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", object);
}

bool Caught(CInstance* self)
{
    return Var(self, g_VAR_caught) == 1;
}
} // namespace

void ksc_Object_oSnare_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSnare_Step_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_image_index, Var(self, g_VAR_fruitHave));
    frame.line(2);
    if (Var(self, g_VAR_setTime) == 0)
    {
        SetVar(self, g_VAR_catchTimeM, Draw(self, other, 1, 60));
        SetVar(self, g_VAR_catchTimeH, Draw(self, other, 6, 49));
        SetVar(self, g_VAR_setTime, QXRValue(1.0));
    }
    const bool paused = IsSet(Global(g_VAR_gamePaused));
    frame.line(3);
    if (!paused && !InRect(self, other, X(self), Y(self), ViewRectangle(self, other)))
    {
        if (Var(self, g_VAR_caught) == 0)
            SetVar(self, g_VAR_seconds, Var(self, g_VAR_seconds) + Var(self, g_VAR_timeIncrement));
        if (Compare(Var(self, g_VAR_seconds), QXRValue(60.0)) >= 0 && Var(self, g_VAR_caught) == 0)
        {
            SetVar(self, g_VAR_minutes, Var(self, g_VAR_minutes) + 1);
            SetVar(self, g_VAR_seconds, QXRValue(0.0));
        }
        if (Compare(Var(self, g_VAR_minutes), QXRValue(60.0)) >= 0 && Var(self, g_VAR_caught) == 0)
        {
            SetVar(self, g_VAR_hours, Var(self, g_VAR_hours) + 1);
            SetVar(self, g_VAR_minutes, QXRValue(0.0));
        }
    }
    frame.line(4);
    const QXRValue hours = Var(self, g_VAR_hours), catchHour = Var(self, g_VAR_catchTimeH);
    if (!paused && Compare(hours, catchHour) >= 0 &&
        (Compare(catchHour, Var(self, g_VAR_minutes)) >= 0 || Compare(hours, catchHour + 1) >= 0))
    {
        Randomize(self, other);
        SetVar(self, g_VAR_caught, Choose(self, other, {1, 1, 1, 0}));
        if (Var(self, g_VAR_caught) == 0)
            Zero(self, {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours, &g_VAR_fruitHave, &g_VAR_setTime,
                        &g_VAR_catchTimeM, &g_VAR_catchTimeH, &g_VAR_set});
        if (Caught(self))
        {
            Zero(self, {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours});
            SetVar(self, g_VAR_fruitHave, QXRValue(6.0));
        }
    }
    frame.line(5);
    if (Caught(self)) Zero(self, {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours});
    frame.line(6);
    if (!KeyPressed(self, other, 69) || !InPlay() || !MeetsHere(self, other, oPlayer) || !Caught(self))
        return;
    Give(self, other, Item_Meat, 1, 2, oMeat);
    Give(self, other, Item_Feather, 4, 8, oFeather);
    Zero(self, {&g_VAR_caught, &g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours, &g_VAR_fruitHave, &g_VAR_setTime,
                &g_VAR_catchTimeM, &g_VAR_catchTimeH, &g_VAR_set});
}
