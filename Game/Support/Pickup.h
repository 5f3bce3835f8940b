#pragma once
// What the player does with E at the things it touches: every touched world item goes into the
// worn backpack, else the inventory, one press taking all of them while room lasts. E acts only
// during play: neither while the pause menu is open nor while the notebook is, where typing an
// "e" into a note would otherwise pick up, bait and fill.
#include "Game/Support/Items.h"

// keyboard_check_pressed(69): E went down in this step (every event of the step gets the same
// answer; a held E counts once).
inline bool UseKeyPressed(CInstance* self, CInstance* other)
{
    QXRValue key(69.0), pressed;
    Builtin(self, other, pressed, g_FUNC_keyboard_check_pressed, {&key});
    return IsSet(pressed);
}

// Neither the pause menu nor the notebook is open.
inline bool InPlay()
{
    return Global(g_VAR_gamePaused) == 0 && Global(g_VAR_notesOpen) == 0;
}

enum class PickupAmount
{
    One,  // one unit
    Uses, // a tool: the uses it carries (other.durability)
};
enum class PickupHint
{
    Clears, // the kinds that end the pickup hint of the tutorial
    Keeps,
};

// The pickup of `item` lying as `other` under the player (self): on a press of E in play, the
// hint ends first for the kinds that end it (also when the item then finds no room), the item
// goes into the backpack or the inventory, and the instance is destroyed once it has found room.
inline void PickUpTouchedItem(CInstance* self, CInstance* other, int64_t item, PickupAmount amount,
                              PickupHint hint)
{
    if (!UseKeyPressed(self, other)) return;
    if (!InPlay()) return;
    if (hint == PickupHint::Clears && Global(g_VAR_tutorialPickup) == 1)
        SetGlobal(g_VAR_tutorialPickup, QXRValue(0.0));
    const QXRValue count = amount == PickupAmount::One ? QXRValue(1.0) : Var(other, g_VAR_durability);
    if (!StoreInBackpackOrInventory(self, other, item, count)) return;
    for (WithBlock with(self, other, QXRValue(-2.0)); with.Next();) // with (other)
        QXKSC_instance_destroy(self, other, 0, nullptr);
}
