// The create event of oGame, the controller of a game: resets every game-wide global, wraps the
// notebook letter, reseeds the random generator, picks the house point, makes the camera
// follower there and goes to the world room. The order fixes which random values each draw gets.
#include "Game/Support/Menus.h"

namespace
{
// The letter left in a notebook found in the world (206 bytes).
constexpr const char* kLetter =
    "To who it may concern, \n    If you found this book and I am not with it then I am dead. But I leave "
    "you this island and this book of the things that I have learned to go with it.\n    Sincerely,\n    "
    "The past";

void SetGlobals(std::initializer_list<const VariableRef*> globals, const QXRValue& value)
{
    for (const VariableRef* global : globals)
        SetGlobal(*global, value);
}
} // namespace

void ksc_Object_oGame_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Create_0", self);
    const QXRValue zero(0.0), one(1.0);
    QXRValue empty, ignored;
    empty = "";

    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-24000.0));
    frame.line(2);
    QXRValue letter;
    letter = kLetter;
    SetVar(self, g_VAR_textN, letter);
    QXRValue text(Var(self, g_VAR_textN)), width(330.0), lineBreak, split(1.0), wrapped;
    lineBreak = " \n";
    Script(self, other, wrapped, g_Script_sTextWrap, {&text, &width, &lineBreak, &split});
    SetVar(self, g_VAR_textN, wrapped);
    frame.line(3);
    Builtin(self, other, ignored, g_FUNC_randomize);

    frame.line(4);
    SetGlobals({&g_VAR_canDig, &g_VAR_canPlaceCampfire, &g_VAR_canPlaceFence, &g_VAR_canPlaceSnare,
                &g_VAR_canPlantBushBerry, &g_VAR_canPlantTree, &g_VAR_spawnLoad},
               zero);
    SetGlobal(g_VAR_noteGenSt, empty);
    SetGlobals({&g_VAR_generationLoad, &g_VAR_canoeHold, &g_VAR_canoeDurabHold, &g_VAR_canPickUp,
                &g_VAR_desertFind, &g_VAR_canDig},
               zero);

    // The window rectangle only while windowed (leaving full screen puts back the last windowed one),
    // and winFull as the window is, so the pause menu's toggle shows the window's state.
    frame.line(5);
    TakeWindowState(self, other);

    frame.line(6);
    Script(self, other, ignored, g_Script_MACROS);

    frame.line(7);
    SetGlobals({&g_VAR_gamePaused, &g_VAR_notesOpen, &g_VAR_notebooklost}, zero);
    SetGlobal(g_VAR_noteStore, empty);
    SetGlobals({&g_VAR_tutorialTimer, &g_VAR_tutorialTabTimer}, zero);
    SetGlobals({&g_VAR_tutorialHit, &g_VAR_tutorialPickup, &g_VAR_tutorialNotes, &g_VAR_tutorialCrafting,
                &g_VAR_tutorialHandleCraft, &g_VAR_tutorialShardCraft, &g_VAR_tutorialGoodLuck},
               one);

    frame.line(8);
    SetGlobal(g_VAR_buildPlayerHouseX, QXRValue(QXKSC_random_range(3136, 12880)));
    SetGlobal(g_VAR_buildPlayerHouseY, QXRValue(QXKSC_random_range(3136, 12880)));

    frame.line(9);
    const QXRValue ownLayer = BuiltinVar(self, g_VAR_layer);
    SetGlobal(g_VAR_iCamera, CreateOnLayer(self, other, Real(Global(g_VAR_buildPlayerHouseX)),
                                           Real(Global(g_VAR_buildPlayerHouseY)), ownLayer, oCamera));

    frame.line(10);
    SetGlobals({&g_VAR_playerDie}, zero);
    SetGlobal(g_VAR_loadingProcess, one);
    SetGlobals({&g_VAR_craftingOpen, &g_VAR_selectItem}, zero);
    QXRValue noItem;
    noItem = 0LL;
    SetGlobal(g_VAR_playerHold, noItem);
    SetGlobals({&g_VAR_dropLoot, &g_VAR_backpackOpen, &g_VAR_backpackEquipped, &g_VAR_backpackEquippedNum,
                &g_VAR_trunkOpen, &g_VAR_trunkRepaired, &g_VAR_logRepair, &g_VAR_twigRepair,
                &g_VAR_controlsMenu},
               zero);

    frame.line(11);
    QXRValue world{double(rmWorld)};
    Builtin(self, other, ignored, g_FUNC_room_goto, {&world});
}
