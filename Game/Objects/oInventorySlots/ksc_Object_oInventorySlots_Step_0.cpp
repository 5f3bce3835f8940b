// The step event of oInventorySlots: the slot follows the view; the keys 1 to 6 select the hotbar
// column (the highest key down wins) and Q asks for the selected stack to be dropped, also while
// paused, but not while the notebook is open, where they are letters and digits of a note; E, on
// the selected column only, uses the item in the hand: places
// the structure, sapling or hole where its preview stands, or eats or drinks it, using up one
// unit. A rule acts only while the selected column still holds the item in the hand (a number key
// or click in the same step may have changed it) and, for placing, while its preview exists.
#include "Game/Support/Inventory.h"

namespace
{
constexpr int32_t kKeyOne = 49, kKeyE = 69, kKeyQ = 81;
constexpr int32_t kHotbarColumns = 6;
constexpr double kLeafWaterCap = 200;

enum class CopyFromPreview
{
    Nothing,
    BerryColour, // evolveBsh
    Frame,       // image_index
};

struct PlacingRule
{
    int64_t items[5];
    int32_t itemCount;
    const VariableRef* flag;
    int32_t preview, made;
    const char* layer;
    CopyFromPreview copy;
};

const PlacingRule kPlacing[] = {
    {{Item_Acorn},
     1,
     &g_VAR_canPlantTree,
     oTreePlantPhantom,
     oSmallTree,
     "InstancesActivate",
     CopyFromPreview::Nothing},
    {{Item_SnareItem},
     1,
     &g_VAR_canPlaceSnare,
     oSnarePhantom,
     oSnare,
     "InstancesActivate",
     CopyFromPreview::Nothing},
    {{Item_BerryPitPurple, Item_BerryPitPnk, Item_BerryPitGrn, Item_BerryPitBle, Item_BerryPitRd},
     5,
     &g_VAR_canPlantBushBerry,
     oBerryBushGrowPhantom,
     oBerryBushGrow,
     "InstancesActivate",
     CopyFromPreview::BerryColour},
    {{Item_CampfireItem},
     1,
     &g_VAR_canPlaceCampfire,
     oCampfirePhantom,
     oCampfire,
     "InstancesActivate",
     CopyFromPreview::Nothing},
    {{Item_FenceItem},
     1,
     &g_VAR_canPlaceFence,
     oFencePhantom,
     oFence,
     "InstancesDeactivate",
     CopyFromPreview::Frame},
    {{Item_Shovel}, 1, &g_VAR_canDig, oDigPhantom, oDig, "InstancesDeactivate", CopyFromPreview::Nothing},
};

// A stat raised by `amount`, no further than its bound (a global or a constant).
struct Gain
{
    const VariableRef* stat;
    double amount;
    const VariableRef* bound; // null: kLeafWaterCap
};

struct ConsumingRule
{
    int64_t item;
    Gain gains[2];
    int32_t gainCount;
    bool poisons; // the red berry: health less a random 15 to 24, unbounded
};

const ConsumingRule kConsuming[] = {
    {Item_MeatCooked, {{&g_VAR_hungerValue, 20, &g_VAR_maxHungerValue}}, 1, false},
    {Item_BerryPurp, {{&g_VAR_hungerValue, 6, &g_VAR_maxHungerValue}}, 1, false},
    {Item_BerryPnk,
     {{&g_VAR_hungerValue, 5, &g_VAR_maxHungerValue}, {&g_VAR_thirstValue, 5, &g_VAR_maxThirstValue}},
     2,
     false},
    {Item_BerryGrn, {{&g_VAR_hungerValue, 10, &g_VAR_maxHungerValue}}, 1, false},
    {Item_BerryBle, {{&g_VAR_thirstValue, 10, &g_VAR_maxThirstValue}}, 1, false},
    {Item_BerryRd, {}, 0, true},
    {Item_LeafContainerFilled, {{&g_VAR_thirstValue, 20, nullptr}}, 1, false},
};

// The hand and the selected column both hold `item`.
bool InHand(CInstance* self, CInstance* other, const QXRValue& column, int64_t item)
{
    return Global(g_VAR_playerHold) == static_cast<long long>(item) &&
           GridCell(self, other, g_VAR_inventory, column, 0) == static_cast<long long>(item);
}

void UseUpOne(CInstance* self, CInstance* other, const QXRValue& column)
{
    SetGridCell(self, other, g_VAR_inventory, column, 1,
                GridCell(self, other, g_VAR_inventory, column, 1) - 1);
    if (GridCell(self, other, g_VAR_inventory, column, 1) <= 0)
        EmptyGridColumn(self, other, g_VAR_inventory, column);
}

void Place(CInstance* self, CInstance* other, const QXRValue& column, const PlacingRule& rule)
{
    const double x = Real(ObjectVar(rule.preview, g_VAR_x)), y = Real(ObjectVar(rule.preview, g_VAR_y));
    const QXRValue made = CreateOnLayer(self, other, x, y, rule.layer, rule.made);
    // The preview's berry colour or frame, on the new instance after its create event.
    if (rule.copy != CopyFromPreview::Nothing)
    {
        const bool colour = rule.copy == CopyFromPreview::BerryColour;
        const QXRValue value = ObjectVar(rule.preview, colour ? g_VAR_evolveBsh : g_VAR_image_index);
        for (WithBlock with(self, other, made); with.Next();)
        {
            if (colour)
                SetVar(self, g_VAR_evolveBsh, value);
            else
                SetBuiltinVar(self, g_VAR_image_index, value);
        }
    }
    UseUpOne(self, other, column);
}

void Consume(CInstance* self, CInstance* other, const QXRValue& column, const ConsumingRule& rule)
{
    UseUpOne(self, other, column);
    for (int32_t g = 0; g < rule.gainCount; ++g)
    {
        const Gain& gain = rule.gains[g];
        const QXRValue bound = gain.bound ? QXRValue(Global(*gain.bound)) : QXRValue(kLeafWaterCap);
        const QXRValue raised = Global(*gain.stat) + gain.amount;
        SetGlobal(*gain.stat, Compare(raised, bound) < 0 ? raised : bound);
    }
    if (!rule.poisons) return;
    QXRValue low(15.0), high(24.0), loss;
    Builtin(self, other, loss, g_FUNC_random_range, {&low, &high});
    SetGlobal(g_VAR_healthValue, Global(g_VAR_healthValue) - loss);
}

void UseHeldItem(CInstance* self, CInstance* other, const QXRValue& column)
{
    for (const PlacingRule& rule : kPlacing)
        for (int32_t i = 0; i < rule.itemCount; ++i)
        {
            if (!InHand(self, other, column, rule.items[i]) || !IsSet(Global(*rule.flag))) continue;
            // A flag left set without its preview places nothing.
            if (!QXKSC_instance_exists(self, other, rule.preview)) return;
            Place(self, other, column, rule);
            return;
        }
    for (const ConsumingRule& rule : kConsuming)
        if (InHand(self, other, column, rule.item))
        {
            Consume(self, other, column, rule);
            return;
        }
}
} // namespace

void ksc_Object_oInventorySlots_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Step_0", self);
    frame.line(2);
    SlotFollowView(self, other);
    frame.line(3);
    if (Global(g_VAR_notesOpen) == 0)
    {
        for (int32_t n = 0; n < kHotbarColumns; ++n)
            if (KeyPressed(self, other, kKeyOne + n)) SetGlobal(g_VAR_selectItem, QXRValue(double(n)));
        if (KeyPressed(self, other, kKeyQ)) SetGlobal(g_VAR_dropLoot, QXRValue(1.0));
    }
    frame.line(6);
    const QXRValue column(Var(self, g_VAR_var_slot));
    if (Compare(column, Global(g_VAR_selectItem), false) != 0 || !KeyPressed(self, other, kKeyE) ||
        !(Global(g_VAR_gamePaused) == 0) || !(Global(g_VAR_notesOpen) == 0) || Global(g_VAR_canoeHold) == 1)
        return;
    frame.line(9);
    UseHeldItem(self, other, column);
}
