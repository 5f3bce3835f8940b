#pragma once
// The saved kinds of a save slot, in the writer's order: per kind its object, its keys with the
// variable each comes from (and goes back to), what the loader does with the kind's records and
// on which layer. The writer (SavingScript), the loader (LoadingScript) and the loader's check
// (SaveCheck) all walk this one table, so a key cannot be written under one name and read under
// another. Constant data; the walkers run on the main thread inside a compiled function's frame.
#include <cstdint>
#include <span>

#include "Game/Support/GameCode.h"

// Where a key's value is read from when saving, and stored when loading.
enum class SaveSource : uint8_t
{
    Builtin,  // a built-in variable of the instance (x, image_index, sprite_index)
    Instance, // a script variable of the instance
    Global,   // a global variable
};

// What the loader's check asks of a key's value in a file.
enum class SaveValue : uint8_t
{
    Number,   // a number
    Position, // a number inside the world room (with a margin): "x", "y"
    Finite,   // the same for "imageIndex"
    Text,     // a string
    Sprite,   // a number naming a sprite
    Health,   // a number, or a text `real` reads (a deer's and a wolf's health, made a number)
};

struct SaveKey
{
    const char* key;
    SaveSource source;
    const VariableRef* var;
    SaveValue value = SaveValue::Number;
    // Files written before the key was added lack it: the loader then leaves its target alone.
    bool optional = false;
    // Read by the loader only (the writer stores the same key once, from another source).
    bool loadOnly = false;
};

// What the loader does with a kind's record.
enum class SaveAction : uint8_t
{
    Live,   // the keys go to every live instance of the kind (a with loop); none live: nothing
    New,    // a new instance at the saved "x", "y" on the kind's layer, then the other keys
    Player, // the player's record: every live player, the globals and the grids; the walk ends
};

struct SaveKind
{
    int32_t object;
    SaveAction action;
    const char* layer; // New only
    std::span<const SaveKey> keys;
};

// One item grid of the player's record: per column the item (row 0) under `itemWord` + column
// and the amount (row 1) under `amountWord` + column, column by column over the grid's width.
struct SaveGrid
{
    const VariableRef* grid;
    const char* itemWord;
    const char* amountWord;
    bool optional; // files written before the grid was saved lack its keys
    int columns;   // the width its panel makes it with: the check needs no live grid
};

namespace SaveTable
{
inline constexpr const char* kActivate = "InstancesActivate";
inline constexpr const char* kDeactivate = "InstancesDeactivate";

inline constexpr SaveKey kPosition[] = {
    {"y", SaveSource::Builtin, &g_VAR_y, SaveValue::Position},
    {"x", SaveSource::Builtin, &g_VAR_x, SaveValue::Position},
};
inline constexpr SaveKey kClock[] = {
    {"seconds", SaveSource::Instance, &g_VAR_seconds},
    {"minutes", SaveSource::Instance, &g_VAR_minutes},
    {"hours", SaveSource::Instance, &g_VAR_hours},
    {"hoursDisplay", SaveSource::Instance, &g_VAR_hoursDisplay},
    {"day", SaveSource::Instance, &g_VAR_day},
    {"month", SaveSource::Instance, &g_VAR_month},
    {"year", SaveSource::Instance, &g_VAR_year},
    {"generation", SaveSource::Instance, &g_VAR_generation},
};
inline constexpr SaveKey kNotes[] = {
    kPosition[0],
    kPosition[1],
    {"noteStore", SaveSource::Global, &g_VAR_noteStore, SaveValue::Text},
    {"noteStore", SaveSource::Global, &g_VAR_noteGenSt, SaveValue::Text, false, true},
};
// The controller's flags, and the notebook's texts (kept whether or not the notebook is open).
inline constexpr SaveKey kGame[] = {
    {"tutorialCrafting", SaveSource::Global, &g_VAR_tutorialCrafting},
    {"tutorialGoodLuck", SaveSource::Global, &g_VAR_tutorialGoodLuck},
    {"tutorialHandleCraft", SaveSource::Global, &g_VAR_tutorialHandleCraft},
    {"tutorialShardCraft", SaveSource::Global, &g_VAR_tutorialShardCraft},
    {"tutorialHit", SaveSource::Global, &g_VAR_tutorialHit},
    {"tutorialNotes", SaveSource::Global, &g_VAR_tutorialNotes},
    {"tutorialPickup", SaveSource::Global, &g_VAR_tutorialPickup},
    {"desertFind", SaveSource::Global, &g_VAR_desertFind},
    {"canoeHold", SaveSource::Global, &g_VAR_canoeHold},
    {"canoeDurabHold", SaveSource::Global, &g_VAR_canoeDurabHold},
    {"noteStore", SaveSource::Global, &g_VAR_noteStore, SaveValue::Text, true},
    {"noteGenSt", SaveSource::Global, &g_VAR_noteGenSt, SaveValue::Text, true},
};
inline constexpr SaveKey kDurable[] = {
    kPosition[0],
    kPosition[1],
    {"durability", SaveSource::Instance, &g_VAR_durability},
};
inline constexpr SaveKey kPlant[] = {
    kPosition[0],
    kPosition[1],
    {"dayCreated", SaveSource::Instance, &g_VAR_dayCreated},
    {"daysOld", SaveSource::Instance, &g_VAR_daysOld},
};
inline constexpr SaveKey kBerryBush[] = {
    kPosition[0],
    kPosition[1],
    {"dayCreated", SaveSource::Instance, &g_VAR_dayCreated},
    {"daysOld", SaveSource::Instance, &g_VAR_daysOld},
    {"evolveBsh", SaveSource::Instance, &g_VAR_evolveBsh},
};
// A berry sapling keeps its colour (files without it load as before).
inline constexpr SaveKey kBerrySapling[] = {
    kPosition[0],
    kPosition[1],
    {"dayCreated", SaveSource::Instance, &g_VAR_dayCreated},
    {"daysOld", SaveSource::Instance, &g_VAR_daysOld},
    {"evolveBsh", SaveSource::Instance, &g_VAR_evolveBsh, SaveValue::Number, true},
};
inline constexpr SaveKey kFramed[] = {
    kPosition[0],
    kPosition[1],
    {"imageIndex", SaveSource::Builtin, &g_VAR_image_index, SaveValue::Finite},
};
inline constexpr SaveKey kTrunk[] = {
    kPosition[0],
    kPosition[1],
    {"logRepair", SaveSource::Global, &g_VAR_logRepair},
    {"twigRepair", SaveSource::Global, &g_VAR_twigRepair},
    {"trunkRepaired", SaveSource::Global, &g_VAR_trunkRepaired},
    {"trunkDayRepair", SaveSource::Global, &g_VAR_trunkDayRepair},
};
inline constexpr SaveKey kCampfire[] = {
    kPosition[0],
    kPosition[1],
    {"dayCreated", SaveSource::Instance, &g_VAR_dayCreated},
    {"spriteIndex", SaveSource::Builtin, &g_VAR_sprite_index, SaveValue::Sprite},
    {"seconds", SaveSource::Instance, &g_VAR_seconds},
    {"minutes", SaveSource::Instance, &g_VAR_minutes},
    {"hours", SaveSource::Instance, &g_VAR_hours},
    {"logHave", SaveSource::Instance, &g_VAR_logHave},
    {"doneHour", SaveSource::Instance, &g_VAR_doneHour},
    {"meatHave", SaveSource::Instance, &g_VAR_meatHave},
    {"cookTime", SaveSource::Instance, &g_VAR_cookTime},
    {"meatCooked", SaveSource::Instance, &g_VAR_meatCooked},
};
inline constexpr SaveKey kSnare[] = {
    kPosition[0],
    kPosition[1],
    {"fruitHave", SaveSource::Instance, &g_VAR_fruitHave},
    {"caught", SaveSource::Instance, &g_VAR_caught},
    {"seconds", SaveSource::Instance, &g_VAR_seconds},
    {"minutes", SaveSource::Instance, &g_VAR_minutes},
    {"hours", SaveSource::Instance, &g_VAR_hours},
    {"setTime", SaveSource::Instance, &g_VAR_setTime},
    {"catchTimeM", SaveSource::Instance, &g_VAR_catchTimeM},
    {"catchTimeH", SaveSource::Instance, &g_VAR_catchTimeH},
    {"set", SaveSource::Instance, &g_VAR_set},
};
inline constexpr SaveKey kBird[] = {
    kPosition[0],
    kPosition[1],
    {"state", SaveSource::Instance, &g_VAR_state, SaveValue::Text},
    {"healthPercent", SaveSource::Instance, &g_VAR_healthPercent},
};
inline constexpr SaveKey kBeast[] = {
    kPosition[0],
    kPosition[1],
    {"state", SaveSource::Instance, &g_VAR_state, SaveValue::Text},
    {"healthPercent", SaveSource::Instance, &g_VAR_healthPercent, SaveValue::Health},
};
// The player's position and state; its grids follow (kSaveGrids).
inline constexpr SaveKey kPlayer[] = {
    kPosition[0],
    kPosition[1],
    {"hunger", SaveSource::Global, &g_VAR_hungerValue},
    {"thirst", SaveSource::Global, &g_VAR_thirstValue},
    {"health", SaveSource::Global, &g_VAR_healthValue},
    {"stamina", SaveSource::Global, &g_VAR_staminaValue},
    {"backpackEquip", SaveSource::Global, &g_VAR_backpackEquipped},
    {"backpackEquippedNum", SaveSource::Global, &g_VAR_backpackEquippedNum},
    {"slectItem", SaveSource::Global, &g_VAR_selectItem},
    {"playerHold", SaveSource::Global, &g_VAR_playerHold},
};

// A kind whose instances lie in the world as items: position only, made anew on load.
constexpr SaveKind Item(int32_t object)
{
    return {object, SaveAction::New, kDeactivate, kPosition};
}
} // namespace SaveTable

// The kinds in the writer's order. The loader finds a record's row by its object (at most one
// row per object) and tests the player's first.
inline constexpr SaveKind kSaveKinds[] = {
    {DayNightCycle, SaveAction::Live, nullptr, SaveTable::kClock},
    {Notes, SaveAction::Live, nullptr, SaveTable::kNotes},
    {oHouse, SaveAction::Live, nullptr, SaveTable::kPosition},
    {oGame, SaveAction::Live, nullptr, SaveTable::kGame},
    {oHouseFloor, SaveAction::Live, nullptr, SaveTable::kPosition},
    {oCanoe, SaveAction::New, SaveTable::kDeactivate, SaveTable::kDurable},
    {oHouseShadow, SaveAction::Live, nullptr, SaveTable::kPosition},
    {oGrownTree, SaveAction::New, SaveTable::kDeactivate, SaveTable::kPlant},
    {oBush, SaveAction::New, SaveTable::kDeactivate, SaveTable::kPlant},
    {oBerryBush, SaveAction::New, SaveTable::kDeactivate, SaveTable::kBerryBush},
    {oBerryBushGrow, SaveAction::New, SaveTable::kActivate, SaveTable::kBerrySapling},
    {oSmallTree, SaveAction::New, SaveTable::kActivate, SaveTable::kPlant},
    {oBodyWater, SaveAction::New, SaveTable::kDeactivate, SaveTable::kFramed},
    {oTrunk, SaveAction::New, SaveTable::kDeactivate, SaveTable::kTrunk},
    {oCampfire, SaveAction::New, SaveTable::kActivate, SaveTable::kCampfire},
    {oSnare, SaveAction::New, SaveTable::kActivate, SaveTable::kSnare},
    {oBird, SaveAction::New, SaveTable::kActivate, SaveTable::kBird},
    {oDeadCampfire, SaveAction::New, SaveTable::kDeactivate, SaveTable::kPosition},
    {oFence, SaveAction::New, SaveTable::kDeactivate, SaveTable::kFramed},
    {oDeer, SaveAction::New, SaveTable::kActivate, SaveTable::kBeast},
    {oWolf, SaveAction::New, SaveTable::kActivate, SaveTable::kBeast},
    SaveTable::Item(oSmallRock),
    SaveTable::Item(oAcorn),
    SaveTable::Item(oHide),
    SaveTable::Item(oTwig),
    SaveTable::Item(oShavedTwig),
    SaveTable::Item(oSnareItem),
    SaveTable::Item(oRockShard),
    SaveTable::Item(oHandle),
    SaveTable::Item(oLog),
    SaveTable::Item(oFibre),
    SaveTable::Item(oSap),
    SaveTable::Item(oTwine),
    SaveTable::Item(oFeather),
    SaveTable::Item(oShaft),
    SaveTable::Item(oArrowItem),
    SaveTable::Item(oMeat),
    SaveTable::Item(oMeatCooked),
    SaveTable::Item(oLeaf),
    SaveTable::Item(oLeafContainer),
    SaveTable::Item(oLeafContainerFilled),
    SaveTable::Item(oBerryPurp),
    SaveTable::Item(oBerryPnk),
    SaveTable::Item(oBerryGrn),
    SaveTable::Item(oBerryBle),
    SaveTable::Item(oBerryRd),
    SaveTable::Item(oBerryPitPurple),
    SaveTable::Item(oBerryPitPnk),
    SaveTable::Item(oBerryPitGrn),
    SaveTable::Item(oBerryPitBle),
    SaveTable::Item(oBerryPitRd),
    {oCanoeParts, SaveAction::New, SaveTable::kDeactivate, SaveTable::kFramed},
    SaveTable::Item(oCampfireItem),
    SaveTable::Item(oFenceItem),
    {oShovel, SaveAction::New, SaveTable::kDeactivate, SaveTable::kDurable},
    {oHatchet, SaveAction::New, SaveTable::kDeactivate, SaveTable::kDurable},
    {oBow, SaveAction::New, SaveTable::kDeactivate, SaveTable::kDurable},
    {oDig, SaveAction::New, SaveTable::kDeactivate, SaveTable::kFramed},
    // Left lying, these would vanish at a reload: the notebook of a past generation and the four
    // items the first saves left out.
    SaveTable::Item(oNoteBookItem),
    SaveTable::Item(oBackpack),
    SaveTable::Item(oPlank),
    SaveTable::Item(oPaddle),
    SaveTable::Item(oPaddleRefined),
    {oPlayer, SaveAction::Player, nullptr, SaveTable::kPlayer},
};

// The player's grids in the record's order; the cursor's stack last.
inline constexpr SaveGrid kSaveGrids[] = {
    {&g_VAR_inventory, "InvItem ", "InvAmount ", false, 7},
    {&g_VAR_trunkInventory, "TrunkInvItem ", "TrunkInvAmount ", false, 16},
    {&g_VAR_backpackInventory, "BackpackInvItem ", "BackpackInvAmount ", false, 13},
    {&g_VAR_mouse_slot, "MouseItem ", "MouseAmount ", true, 1},
};

// The row of `object`, null for a kind the save does not hold.
inline const SaveKind* SaveKindOf(int32_t object)
{
    for (const SaveKind& kind : kSaveKinds)
        if (kind.object == object) return &kind;
    return nullptr;
}
// The row of the kind asset_get_index gave for a record's "obj" (an object's, sprite's or sound's
// index, a constant's value, -1): null unless it is a whole number naming a saved kind.
inline const SaveKind* SaveKindOf(const QXRValue& index)
{
    if (KIND_RValue(&index) != VALUE_REAL && KIND_RValue(&index) != VALUE_INT32 &&
        KIND_RValue(&index) != VALUE_INT64)
        return nullptr;
    const double number = Real(index);
    for (const SaveKind& kind : kSaveKinds)
        if (number == kind.object) return &kind;
    return nullptr;
}
