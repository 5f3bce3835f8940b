#pragma once
// What the menus share: the MenuButton template every clickable menu object follows (its create
// event, the view anchoring, the hover test and the left press, one row per kind of member), the
// frames of the two settings, their click actions and files, the window state they restore, the
// master gain of the audio listeners, one read of a small text file, and instance kinds destroyed
// by kind. Main thread, inside a compiled function's frame.
#include <cstdint>

#include "Game/Support/Scripts.h"
#include "Game/Support/World.h"

// One row of the template's table of members: how a member is made and what its step does before
// it chooses its frame.
struct MenuButton
{
    enum Made : uint8_t
    {
        Fixed,     // depth, then image_speed 0
        Anchored,  // the view's corner and its own position kept, depth, image_speed 0
        SpeedOnly, // image_speed 0 (depth as placed)
        DepthOnly, // depth (image_speed as placed)
    };
    Made made;
    double depth;
    bool scaled;           // image_yscale 0.9 in every step
    bool anchored;         // keeps its offset from view 0's corner in every step
    bool idleWhileWarning; // hovered only while no oFileWarning exists
};

// oGameSaves, oOptions, oExit.
inline constexpr MenuButton kTitleButton{MenuButton::Fixed, -1000, false, false, true};
// oTutorial.
inline constexpr MenuButton kTutorialButton{MenuButton::SpeedOnly, 0, false, false, false};
// oBackMain.
inline constexpr MenuButton kBackMainButton{MenuButton::Anchored, -1000, true, true, false};
// oNewGameOne, oNewGameTwo, oNewGameThree (their create reads the summary first).
inline constexpr MenuButton kSlotButton{MenuButton::Fixed, -1000, true, false, true};
// oFileDeleteOne, oFileDeleteTwo, oFileDeleteThree.
inline constexpr MenuButton kDeleteButton{MenuButton::Fixed, -1000, true, false, false};
// oMuteMain.
inline constexpr MenuButton kTitleSoundToggle{MenuButton::Anchored, -20001, true, true, false};
// oFullscreenMain.
inline constexpr MenuButton kTitleScreenToggle{MenuButton::Anchored, -1000, true, true, false};
// The pause menu: oMute, oFullscreen, oResume, oControls, oSaveAndQuit, oBack and the six hints.
inline constexpr MenuButton kPauseButton{MenuButton::Anchored, -20001, true, true, false};
// oDelete, the notebook's clear button.
inline constexpr MenuButton kClearButton{MenuButton::DepthOnly, -25010, false, false, false};

// The create event of a member.
inline void MenuButtonCreate(CInstance* self, CInstance* other, const MenuButton& row)
{
    if (row.made == MenuButton::Anchored)
    {
        SetVar(self, g_VAR_cameraStartx, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_x)));
        SetVar(self, g_VAR_cameraStarty, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_y)));
        SetVar(self, g_VAR_startX, BuiltinVar(self, g_VAR_x));
        SetVar(self, g_VAR_startY, BuiltinVar(self, g_VAR_y));
    }
    if (row.made != MenuButton::SpeedOnly) SetBuiltinVar(self, g_VAR_depth, QXRValue(row.depth));
    if (row.made != MenuButton::DepthOnly) SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
}

// The hover test on self's box as it stands: the pointer inside (edges included, x before y), then
// the row's extra condition.
inline bool MenuButtonHovered(CInstance* self, CInstance* other, const MenuButton& row)
{
    return MouseOnSelf(self, other) &&
           !(row.idleWhileWarning && QXKSC_instance_exists(self, other, oFileWarning));
}

// The head of a member's step: the scale, the view anchoring, then the hover test on the box just
// set. True when hovered.
inline bool MenuButtonStep(CInstance* self, CInstance* other, const MenuButton& row)
{
    if (row.scaled) SetBuiltinVar(self, g_VAR_image_yscale, QXRValue(0.9));
    if (row.anchored)
    {
        SetVar(self, g_VAR_cameraMovex,
               QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_x)) - Var(self, g_VAR_cameraStartx));
        SetVar(self, g_VAR_cameraMovey,
               QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_y)) - Var(self, g_VAR_cameraStarty));
        SetBuiltinVar(self, g_VAR_x, Var(self, g_VAR_startX) + Var(self, g_VAR_cameraMovex));
        SetBuiltinVar(self, g_VAR_y, Var(self, g_VAR_startY) + Var(self, g_VAR_cameraMovey));
    }
    return MenuButtonHovered(self, other, row);
}

inline void ShowFrame(CInstance* self, double frame)
{
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(frame));
}

// mouse_check_button_pressed(1): the left button went down in this step.
inline bool LeftPressed(CInstance* self, CInstance* other)
{
    QXRValue button(1.0), down;
    Builtin(self, other, down, g_FUNC_mouse_check_button_pressed, {&button});
    return IsSet(down);
}

// The whole step of a member whose click is tested in its step: frame 1 hovered, else
// `idleFrame`; true when its action is to run (hovered and the left button went down).
inline bool MenuButtonClicked(CInstance* self, CInstance* other, const MenuButton& row, double idleFrame = 0)
{
    const bool hovered = MenuButtonStep(self, other, row);
    ShowFrame(self, hovered ? 1 : idleFrame);
    return hovered && LeftPressed(self, other);
}

// The pause menu's buttons at rest: frame 2 while the player is dead, else 0.
inline double PauseIdleFrame()
{
    return IsSet(Global(g_VAR_playerDie)) ? 2 : 0;
}

// instance_destroy of every instance of `object`, when one exists.
inline void DestroyKind(CInstance* self, CInstance* other, int32_t object)
{
    if (!QXKSC_instance_exists(self, other, object)) return;
    QXRValue kind(object);
    QXRValue* args[] = {&kind};
    QXKSC_instance_destroy(self, other, 1, args);
}

// instance_destroy() of self.
inline void DestroySelf(CInstance* self, CInstance* other)
{
    QXKSC_instance_destroy(self, other, 0, nullptr);
}

// room_goto(room).
inline void GoToRoom(CInstance* self, CInstance* other, int32_t room)
{
    QXRValue target(room), ignored;
    Builtin(self, other, ignored, g_FUNC_room_goto, {&target});
}

// The master gain of every audio listener := gain: the count read once, then each listener's
// "index" from its description. Without audio the count is not a number: no listener.
inline void SetListenerGains(CInstance* self, CInstance* other, double gain)
{
    QXRValue count, isNumber, level(gain);
    Builtin(self, other, count, g_FUNC_audio_get_listener_count);
    Builtin(self, other, isNumber, g_FUNC_is_real, {&count});
    if (!IsSet(isNumber)) return;
    for (QXRValue i(0.0); Compare(i, count) < 0; i += 1)
    {
        QXRValue info, index, key, ignored;
        Builtin(self, other, info, g_FUNC_audio_get_listener_info, {&i});
        key = "index";
        Builtin(self, other, index, g_FUNC_ds_map_find_value, {&info, &key});
        Builtin(self, other, ignored, g_FUNC_audio_set_master_gain, {&index, &level});
        Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&info});
    }
}

// The window as play and the title take it: the rectangle winx, winy, winw, winh only while the
// window is windowed (in full screen the last windowed rectangle stays, the first one taken
// whatever the state), then winFull 1 in full screen, else 0.
inline void TakeWindowState(CInstance* self, CInstance* other)
{
    QXRValue full;
    Builtin(self, other, full, g_FUNC_window_get_fullscreen);
    if (!IsSet(full) || KIND_RValue(&Global(g_VAR_winw)) != VALUE_REAL)
        for (auto [global, fn] : {std::pair{&g_VAR_winx, &g_FUNC_window_get_x},
                                  {&g_VAR_winy, &g_FUNC_window_get_y},
                                  {&g_VAR_winw, &g_FUNC_window_get_width},
                                  {&g_VAR_winh, &g_FUNC_window_get_height}})
        {
            QXRValue value;
            Builtin(self, other, value, *fn);
            SetGlobal(*global, value);
        }
    SetGlobal(g_VAR_winFull, QXRValue(IsSet(full) ? 1.0 : 0.0));
}

// One read of the text file `name` (save area, else bundle) with `read` (file_text_read_real or
// file_text_read_string) into `value`, the handle closed after it. False, `value` untouched, when
// the file does not exist or cannot be opened.
inline bool ReadTextFileOnce(CInstance* self, CInstance* other, const char* name,
                             const BuiltinFunctionRef& read, QXRValue& value)
{
    QXRValue file, exists, handle, ignored;
    file = name;
    Builtin(self, other, exists, g_FUNC_file_exists, {&file});
    if (!IsSet(exists)) return false;
    Builtin(self, other, handle, g_FUNC_file_text_open_read, {&file});
    if (Compare(handle, QXRValue(0.0), false) < 0) return false;
    Builtin(self, other, value, read, {&handle});
    Builtin(self, other, ignored, g_FUNC_file_text_close, {&handle});
    return true;
}

// ksc_Script_SaveStringToFile(file, text): the whole file, the text and one NUL byte.
inline void SaveSetting(CInstance* self, CInstance* other, const char* file, const char* text)
{
    QXRValue name, value, ignored;
    name = file;
    value = text;
    Script(self, other, ignored, g_Script_SaveStringToFile, {&name, &value});
}

// The sound toggles' frames: 0 sound on (mute 0), 2 muted, one more under the pointer.
inline double SoundFrame(bool hovered)
{
    return (Global(g_VAR_mute) == 0 ? 0 : 2) + (hovered ? 1 : 0);
}
// The full-screen toggles' frames: 0 full screen (winFull 1), 2 windowed, one more under the
// pointer.
inline double ScreenFrame(bool hovered)
{
    return (Global(g_VAR_winFull) == 1 ? 0 : 2) + (hovered ? 1 : 0);
}

// A sound toggle's click: mute flipped and stored; with `applyGain` (the title's toggle) the
// listeners' gain follows at once, in play the controller applies it in its step.
inline void FlipMute(CInstance* self, CInstance* other, bool applyGain)
{
    SetGlobal(g_VAR_mute, QXRValue(IsSet(Global(g_VAR_mute)) ? 0.0 : 1.0));
    const bool soundOn = Global(g_VAR_mute) == 0;
    SaveSetting(self, other, "mute.sav", soundOn ? "0" : "1");
    if (applyGain) SetListenerGains(self, other, soundOn ? 1 : 0);
}

// A full-screen toggle's click: going to full screen the request comes before the file; leaving
// it the file, the request, then the windowed rectangle put back. Any other winFull: nothing.
inline void FlipFullscreen(CInstance* self, CInstance* other)
{
    QXRValue ignored;
    if (Global(g_VAR_winFull) == 0)
    {
        QXRValue on(1.0);
        Builtin(self, other, ignored, g_FUNC_window_set_fullscreen, {&on});
        SetGlobal(g_VAR_winFull, QXRValue(1.0));
        SaveSetting(self, other, "fullscreen.sav", "1");
    }
    else if (Global(g_VAR_winFull) == 1)
    {
        SetGlobal(g_VAR_winFull, QXRValue(0.0));
        SaveSetting(self, other, "fullscreen.sav", "0");
        QXRValue off(0.0);
        Builtin(self, other, ignored, g_FUNC_window_set_fullscreen, {&off});
        QXRValue x(Global(g_VAR_winx)), y(Global(g_VAR_winy)), w(Global(g_VAR_winw)), h(Global(g_VAR_winh));
        Builtin(self, other, ignored, g_FUNC_window_set_rectangle, {&x, &y, &w, &h});
    }
}
