// The step event of oGame: the first culling and the culling alarm, the loading screen's end, the
// keys that are not the player's (Escape, I, N), the objects of the pause menu, the control hints
// and the notebook kept in line with their flags, the debug line and the mute setting.
#include <array>

#include "Game/Support/Culling.h"
#include "Game/Support/Menus.h"

namespace
{
struct Placed
{
    int32_t object;
    double dx, dy; // from the view's top-left corner
};

// The pause menu's main page and its control-hint page, in the order they are made and removed.
constexpr std::array<Placed, 5> kPausePage = {{
    {oResume, 500, 10},
    {oControls, 500, 35},
    {oMute, 500, 60},
    {oFullscreen, 500, 85},
    {oSaveAndQuit, 500, 110},
}};
constexpr std::array<Placed, 7> kControlsPage = {{
    {oMoveControl, 500, 10},
    {oDropControl, 500, 35},
    {oInteractControl, 500, 60},
    {oAttackControl, 500, 85},
    {oSprintControl, 500, 110},
    {oNotesControl, 500, 135},
    {oBack, 500, 160},
}};
// The open notebook: the page, the clear button and the editor.
constexpr std::array<Placed, 3> kNotebook = {{{oNoteBook, 0, 0}, {oDelete, 465, -20}, {Notes, -295, -40}}};

constexpr int32_t kKeyEscape = 27, kKeyI = 73, kKeyN = 78;

// 1 when the flag is not set, else 0.
QXRValue Flipped(const QXRValue& flag)
{
    return QXRValue(IsSet(flag) ? 0.0 : 1.0);
}

// Each kind of the page that has no instance is made at its place on "InstancesActivate"; the
// view is read anew for each.
template <size_t N> void Show(CInstance* self, CInstance* other, const std::array<Placed, N>& page)
{
    for (const Placed& placed : page)
    {
        if (QXKSC_instance_exists(self, other, placed.object)) continue;
        const double x = ViewOf(self, other, g_FUNC_camera_get_view_x) + placed.dx;
        const double y = ViewOf(self, other, g_FUNC_camera_get_view_y) + placed.dy;
        CreateOnLayer(self, other, x, y, "InstancesActivate", placed.object);
    }
}

// Every instance of each kind of the page is destroyed.
template <size_t N> void Hide(CInstance* self, CInstance* other, const std::array<Placed, N>& page)
{
    for (const Placed& placed : page)
    {
        if (!QXKSC_instance_exists(self, other, placed.object)) continue;
        QXRValue kind(placed.object);
        QXRValue* args[] = {&kind};
        QXKSC_instance_destroy(self, other, 1, args);
    }
}
} // namespace

void ksc_Object_oGame_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Step_0", self);
    const QXRValue zero(0.0), one(1.0);

    // The first culling once the world is ready; from then on the alarm, every third step.
    frame.line(1);
    if (Global(g_VAR_loadingProcess) == 0 && Global(g_VAR_spawnLoad) == 0)
    {
        CullAroundView(self, other, kCullFirstOrder);
        SetGlobal(g_VAR_spawnLoad, one);
    }
    else if (Global(g_VAR_loadingProcess) == 0 && BuiltinVar(self, g_VAR_alarm, 0) <= 0)
        SetBuiltinVar(self, g_VAR_alarm, 0, QXRValue(3.0));

    frame.line(2);
    if (BuiltinVar(self, g_VAR_fps_real) > 40 && Global(g_VAR_spawnLoad) == 1)
    {
        QXRValue kind{double(oLoadingScreen)};
        QXRValue* args[] = {&kind};
        QXKSC_instance_destroy(self, other, 1, args);
    }

    frame.line(3);
    if (KeyPressed(self, other, kKeyEscape) && Global(g_VAR_playerDie) == 0)
    {
        if (IsSet(Global(g_VAR_notesOpen)))
            SetGlobal(g_VAR_notesOpen, zero);
        else
            SetGlobal(g_VAR_gamePaused, Flipped(Global(g_VAR_gamePaused)));
        SetGlobal(g_VAR_notebooklost, zero);
    }

    frame.line(4);
    {
        QXRValue loading, paused;
        Builtin(self, other, loading, g_FUNC_string, {&Global(g_VAR_loadingProcess)});
        Builtin(self, other, paused, g_FUNC_string, {&Global(g_VAR_gamePaused)});
        QXKSC_show_debug_message(loading + paused);
    }

    frame.line(5);
    if (KeyPressed(self, other, kKeyI) && Global(g_VAR_loadingProcess) == 0 &&
        Global(g_VAR_gamePaused) == 0 && Global(g_VAR_notesOpen) == 0)
    {
        SetGlobal(g_VAR_craftingOpen, Flipped(Global(g_VAR_craftingOpen)));
        SetGlobal(g_VAR_backpackOpen, Flipped(Global(g_VAR_backpackOpen)));
        if (Global(g_VAR_tutorialCrafting) == 1) SetGlobal(g_VAR_tutorialCrafting, zero);
    }

    // N opens the notebook only while it is closed: a second set of its objects would make the
    // editor append every later key twice.
    frame.line(6);
    if (KeyPressed(self, other, kKeyN) && Global(g_VAR_loadingProcess) == 0 &&
        Global(g_VAR_gamePaused) == 0 && Global(g_VAR_notesOpen) == 0)
    {
        if (Global(g_VAR_tutorialNotes) == 1) SetGlobal(g_VAR_tutorialNotes, zero);
        for (const Placed& placed : kNotebook)
        {
            const double x = ViewOf(self, other, g_FUNC_camera_get_view_x) + placed.dx;
            const double y = ViewOf(self, other, g_FUNC_camera_get_view_y) + placed.dy;
            CreateOnLayer(self, other, x, y, "InstancesActivate", placed.object);
        }
        SetGlobal(g_VAR_notesOpen, one);
    }

    frame.line(7);
    if (Global(g_VAR_notesOpen) == 0) Hide(self, other, kNotebook);

    frame.line(8);
    if (BuiltinVar(self, g_VAR_room) == 1) SetGlobal(g_VAR_gamePaused, zero);

    frame.line(9);
    if (IsSet(Global(g_VAR_gamePaused)) && !IsSet(Global(g_VAR_notebooklost)))
    {
        if (Global(g_VAR_controlsMenu) == 0)
            Show(self, other, kPausePage);
        else if (Global(g_VAR_controlsMenu) == 1)
            Show(self, other, kControlsPage);
    }
    frame.line(10);
    if (!IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_controlsMenu))) Hide(self, other, kPausePage);
    frame.line(11);
    if (Global(g_VAR_controlsMenu) == 0) Hide(self, other, kControlsPage);

    // The mute setting on every listener.
    frame.line(12);
    SetListenerGains(self, other, IsSet(Global(g_VAR_mute)) ? 0 : 1);
}
