// The actions that create, change and destroy instances, set the instance's sprite and its
// drawing transform, play sounds, change rooms, set alarms, drive the instance's timeline, pause,
// end, restart, save and load the game, and replace resources from files.
#include <cmath>
#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Random.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Rows.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/IO/IO_Input.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_LoadSave.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FilePath.h"
#include "Files/Support/Timing.h"

using namespace Function_Action;

namespace
{
// The tail of every create action once the object is known to exist: the instance added to the
// running room at the (relative) point, its motion set before its events, then Pre Create and
// Create with the new instance as self and other, then the created flag. `caller` is the calling
// instance or null.
void CreateInRoom(CInstance* caller, int32_t object, float x, float y, const float* speedAndDirection)
{
    // No room is not an error: the action ends silently, without creating anything.
    if (!Run_Room) return;
    RelativePoint(caller, x, y);
    CInstance* created = Run_Room->AddInstance(x, y, object);
    if (!created) return;
    // Null means the action gives no motion. Otherwise element 0 is the speed and element 1 the
    // direction, and the Create event can read or override both.
    if (speedAndDirection)
    {
        created->SetSpeed(speedAndDirection[0]);
        created->SetDirection(speedAndDirection[1]);
    }
    Perform_Event(created, created, EVENT_PRE_CREATE, 0);
    Perform_Event(created, created, EVENT_CREATE, 0);
    // Set last, so while the two events run the new instance does not yet carry this flag from
    // here.
    created->m_InstFlags |= INSTANCE_CREATED;
}

// Used by the create actions that name one object. The random one does its own existence tests and
// goes straight to CreateInRoom, so it never raises this error.
void CreateChecked(CInstance* self, int32_t object, float x, float y, const float* speedAndDirection)
{
    // The object test comes before the room test: a missing object is reported even between rooms.
    if (!Object_Exists(object)) return QXError("Creating instance for non-existing object: %d", object);
    CreateInRoom(InstanceOrNull(self), object, x, y, speedAndDirection);
}

// Microseconds of a wait given in milliseconds, to the nearest whole number; a wait that is not
// a number, or 0 or less, is none, and a longer one than the sleep allows is cut to it.
int64_t SleepMicroseconds(double milliseconds)
{
    // In microseconds, so the longest single wait is 3 seconds: 1500 ms gives 1500000, while 5000
    // ms is cut to 3000000.
    constexpr double kLongest = 3000000;
    const double microseconds = milliseconds * 1000;
    // The negated test also catches NaN, for which a plain "<= 0" would be false.
    if (!(microseconds > 0)) return 0;
    // The limit is tested before the conversion, because casting infinity or a huge double to
    // int64_t is undefined. A very small wait can still round to none: 0.0004 ms is 0.4
    // microseconds and gives 0.
    return microseconds >= kLongest ? int64_t(kLongest) : int64_t(std::nearbyint(microseconds));
}

// The result is used without a null test. An action that must know whether a record was already
// there reads m_pPathAndTimeline itself before calling this.
CInstancePathAndTimeline* Record(CInstance* caller)
{
    return caller->PathAndTimeline();
}

// Changes just the given bit or bits, as m_InstFlags also holds unrelated state such as
// INSTANCE_CREATED.
void SetFlag(CInstance* caller, uint32_t flag, bool on)
{
    if (on)
        caller->m_InstFlags |= flag;
    else
        caller->m_InstFlags &= ~flag;
}

// The resource tests every replace action makes before replacing.
bool ReplaceAllowed(bool exists, const char* file)
{
    // The resource is tested before the file, so when both are missing only the resource error is
    // raised. A true result also tells the caller that its resource pointer is not null.
    if (!exists)
    {
        QXError("Trying to replace non-existing resource.");
        return false;
    }
    if (!FileExists(file))
    {
        QXError("File does not exist.");
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Instances

void QXKSC_action_create_object(CInstance* self, int32_t object, float x, float y)
{
    CreateChecked(self, object, x, y, nullptr);
}

void QXKSC_action_create_object_motion(CInstance* self, int32_t object, float x, float y, float speed,
                                       float direction)
{
    // Speed and direction stay as given even when the relative flag is set; only the point is
    // moved by the caller's position.
    const float motion[2] = {speed, direction};
    CreateChecked(self, object, x, y, motion);
}

BUILTIN_ROUTINE(F_ActionCreateObject)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2);
    QXKSC_action_create_object(self, object, x, y);
}

BUILTIN_ROUTINE(F_ActionCreateObjectMotion)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2), speed = a.Float(3), direction = a.Float(4);
    QXKSC_action_create_object_motion(self, object, x, y, speed, direction);
}

BUILTIN_ROUTINE(F_ActionCreateObjectRandom)
{
    ArgumentView a(argc, args);
    int32_t objects[4];
    bool any = false;
    for (int i = 0; i < 4; ++i)
    {
        objects[i] = a.Int32(i);
        // Every slot is still read after a match; only the existence test is skipped. This flag is
        // what guarantees that the drawing loop below can end.
        any = any || Object_Exists(objects[i]);
    }
    const float x = a.Float(4), y = a.Float(5);
    // With no existing object among the four the action does nothing and raises no error, unlike
    // the other create actions. It also leaves before a random number is drawn.
    if (!Run_Room || !any) return;
    // A slot is drawn until it names an object that exists: an object named twice is twice as likely.
    int32_t object = objects[QXRandom(4)];
    // Slots without an object do not lower the chance of creating something, they only cost more
    // draws: with two usable slots of four, each draw succeeds half the time. The number of random
    // values used therefore varies, which shifts later results of the same generator.
    while (!Object_Exists(object))
        object = objects[QXRandom(4)];
    CreateInRoom(InstanceOrNull(self), object, x, y, nullptr);
}

void QXKSC_action_change_object(CInstance* self, int32_t object, bool performEvents)
{
    // The caller may be null when self is not an instance, and the change is then skipped. The
    // object number is passed on without an existence test here.
    if (CInstance* caller = InstanceOrNull(self)) Command_Change(caller, object, performEvents);
}

BUILTIN_ROUTINE(F_ActionChangeObject)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    const bool perform = a.Bool(1);
    QXKSC_action_change_object(self, object, perform);
}

void QXKSC_action_kill_object(CInstance* self)
{
    if (CInstance* caller = InstanceOrNull(self)) Command_Destroy(caller);
}

BUILTIN_ROUTINE(F_ActionKillObject)
{
    QXKSC_action_kill_object(self);
}

BUILTIN_ROUTINE(F_ActionKillPosition)
{
    ArgumentView a(argc, args);
    float x = a.Float(0), y = a.Float(1);
    CInstance* caller = InstanceOrNull(self);
    // An instance is required even when the point is absolute and its position is not needed.
    if (!caller) return;
    RelativePoint(caller, x, y);
    // Only the point is passed, so nothing here spares the caller if it lies there. The caller is
    // not used after this call.
    Command_DestroyAt(x, y);
}

// ---------------------------------------------------------------------------------------------
// Sprites

BUILTIN_ROUTINE(F_ActionSetSprite)
{
    ArgumentView a(argc, args);
    const int32_t sprite = a.Int32(0);
    const float scale = a.Float(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    Command_SetSprite(caller, sprite);
    // A scale of 0, a negative one or NaN leaves the present scale alone, while the sprite has
    // already been changed. A scale of 2 sets both axes to 2.
    if (!(scale > 0)) return;
    caller->SetImageScaleX(scale);
    caller->SetImageScaleY(scale);
}

BUILTIN_ROUTINE(F_ActionSpriteSet)
{
    ArgumentView a(argc, args);
    const int32_t sprite = a.Int32(0);
    const float image = a.Float(1);
    const float speed = a.Float(2);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    Command_SetSprite(caller, sprite);
    // Set after the sprite, so that the frame applies to the new one. A negative image keeps the
    // index the instance has at this point.
    if (image >= 0) caller->SetImageIndexExt(image);
    // Unlike the image, the speed has no "keep" value: a negative speed is stored as it is.
    caller->m_ImageSpeed = speed;
}

BUILTIN_ROUTINE(F_ActionSpriteTransform)
{
    ArgumentView a(argc, args);
    const float xscale = a.Float(0), yscale = a.Float(1), angle = a.Float(2);
    const int32_t mirror = a.Int32(3);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    caller->SetImageScaleX(xscale);
    caller->SetImageScaleY(yscale);
    caller->SetImageAngle(angle);
    // Mirror 1 flips x, 2 flips y, 3 flips both and other values flip neither: scales 2 and 1 with
    // mirror 3 end as -2 and -1. The given sign is reversed, so mirroring a scale of -2 gives 2.
    if (mirror == 1 || mirror == 3) caller->SetImageScaleX(-xscale);
    if (mirror == 2 || mirror == 3) caller->SetImageScaleY(-yscale);
}

BUILTIN_ROUTINE(F_ActionSpriteColor)
{
    ArgumentView a(argc, args);
    const int32_t colour = a.Int32(0);
    const float alpha = a.Float(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Written directly, so neither the box nor the collision tree hears of it.
    caller->m_ImageBlend = uint32_t(colour);
    // Needed after a direct write to the blend or alpha. The second call below runs once both new
    // values are in place.
    caller->UpdatePlainDraw();
    caller->m_ImageAlpha = alpha;
    caller->UpdatePlainDraw();
}

// ---------------------------------------------------------------------------------------------
// Sounds: the voices of the new audio system, or the legacy sound objects.

void QXKSC_action_sound(int32_t sound, bool loop)
{
    // The sound number goes to the new system unchecked here, whereas the legacy path looks the
    // sound up and reports a missing one.
    if (g_UseNewAudio)
    {
        Audio_PlaySound(sound, 1, loop ? 1 : 0);
        return;
    }
    CSound* legacy = Sound_Data(sound);
    if (!legacy) return QXError("Trying to play non-existing sound.");
    // Legacy sounds are identified by file name and sound id together, and the stop and is-playing
    // actions must pass the same pair.
    SND_Play(legacy->m_fileName.c_str(), legacy->GetSoundId(), loop);
}

void QXKSC_action_end_sound(int32_t sound)
{
    if (g_UseNewAudio) return Audio_StopSound(sound);
    CSound* legacy = Sound_Data(sound);
    if (!legacy) return QXError("Trying to stop non-existing sound.");
    SND_Stop(legacy->m_fileName.c_str(), legacy->GetSoundId());
}

BUILTIN_ROUTINE(F_ActionSound)
{
    ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    const bool loop = a.Bool(1);
    QXKSC_action_sound(sound, loop);
}

BUILTIN_ROUTINE(F_ActionEndSound)
{
    QXKSC_action_end_sound(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_ActionIfSound)
{
    const int32_t sound = ArgumentView(argc, args).Int32(0);
    bool playing = false;
    // A missing legacy sound simply answers 0. Asking about one is not an error, although playing
    // or stopping it is.
    if (g_UseNewAudio)
        playing = Audio_SoundIsPlaying(sound);
    else if (CSound* legacy = Sound_Data(sound))
        playing = SND_IsPlaying(legacy->m_fileName.c_str(), legacy->GetSoundId());
    ReplaceReal(&result, playing ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Rooms

void QXKSC_action_next_room()
{
    Command_NextRoom();
}

BUILTIN_ROUTINE(F_ActionAnotherRoom)
{
    Command_GotoRoom(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_ActionCurrentRoom)
{
    Command_CurrentRoom();
}

BUILTIN_ROUTINE(F_ActionPreviousRoom)
{
    Command_PreviousRoom();
}

BUILTIN_ROUTINE(F_ActionNextRoom)
{
    QXKSC_action_next_room();
}

// A room outside the room order is neither its first nor its last: both answer 1 there.
BUILTIN_ROUTINE(F_ActionIfPreviousRoom)
{
    ReplaceReal(&result, Current_Room != Room_First() ? 1 : 0);
}

// In an order that holds a single room, this and the previous-room question both answer 0 there.
BUILTIN_ROUTINE(F_ActionIfNextRoom)
{
    ReplaceReal(&result, Current_Room != Room_Last() ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Alarms, the pause and timelines

void QXKSC_action_set_alarm(CInstance* self, int32_t steps, int32_t alarm)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    const int32_t current = caller->GetTimer(alarm);
    // A negative timer is an alarm that is off, and it is not added: 30 relative to 10 gives 40,
    // but 30 relative to -1 gives 30, not 29. The sum wraps on overflow instead of being
    // undefined.
    if (Argument_Relative && current >= 0) steps = WrappingSum(steps, current);
    caller->SetTimer(alarm, steps);
}

BUILTIN_ROUTINE(F_ActionSetAlarm)
{
    ArgumentView a(argc, args);
    const int32_t steps = a.Int32(0);
    const int32_t alarm = a.Int32(1);
    QXKSC_action_set_alarm(self, steps, alarm);
}

BUILTIN_ROUTINE(F_ActionSleep)
{
    ArgumentView a(argc, args);
    const double milliseconds = a.Real(0);
    const bool redraw = a.Bool(1);
    if (redraw)
    {
        // The room is drawn and the frame finished before the wait, so the player sees the current
        // state during it. A new frame is started at once because the rest of the event may still
        // draw.
        Draw_Room();
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    // Blocks the main thread, so the game stands still for up to the limit set in
    // SleepMicroseconds.
    Timing_Sleep(SleepMicroseconds(milliseconds));
}

BUILTIN_ROUTINE(F_ActionSetTimeline)
{
    ArgumentView a(argc, args);
    const int32_t timeline = a.Int32(0);
    const float position = a.Float(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Index and position are replaced outright, whatever the relative flag says. The loop flag is
    // not touched, so an earlier loop setting carries over.
    Record(caller)->m_timelineIndex = timeline;
    Record(caller)->m_timelinePosition = position;
    SetFlag(caller, INSTANCE_TIMELINE_RUNNING, true);
}

// Relative timeline values add what the variables read: -1 while the instance has no record.
BUILTIN_ROUTINE(F_ActionSetTimelinePosition)
{
    const float position = ArgumentView(argc, args).Float(0);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Read before Record is called, so that an instance without a record counts as -1: a relative
    // 5 then stores 4. The running flag is unchanged, so this neither starts nor pauses the
    // timeline.
    const float current = caller->m_pPathAndTimeline ? caller->m_pPathAndTimeline->m_timelinePosition : -1;
    Record(caller)->m_timelinePosition = Relative(position, current);
}

BUILTIN_ROUTINE(F_ActionSetTimelineSpeed)
{
    const float speed = ArgumentView(argc, args).Float(0);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // The same rule as for the position: a relative 1.5 without a record stores 0.5.
    const float current = caller->m_pPathAndTimeline ? caller->m_pPathAndTimeline->m_timelineSpeed : -1;
    Record(caller)->m_timelineSpeed = Relative(speed, current);
}

BUILTIN_ROUTINE(F_ActionTimelineSet)
{
    ArgumentView a(argc, args);
    const int32_t timeline = a.Int32(0);
    const float position = a.Float(1);
    const int32_t start = a.Int32(2);
    const int32_t loop = a.Int32(3);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    Record(caller)->m_timelineIndex = timeline;
    Record(caller)->m_timelinePosition = position;
    // The argument's sense is the reverse of a truth value: 0 runs the timeline, and any other
    // number leaves it not running.
    SetFlag(caller, INSTANCE_TIMELINE_RUNNING, start == 0);
    // Only exactly 1 loops; 0, 2 or any other value clears the flag, so a previous loop setting
    // never survives this action.
    SetFlag(caller, INSTANCE_TIMELINE_LOOP, loop == 1);
}

BUILTIN_ROUTINE(F_ActionTimelineStart)
{
    // The position is kept, so a paused timeline goes on from where it was.
    if (CInstance* caller = InstanceOrNull(self)) SetFlag(caller, INSTANCE_TIMELINE_RUNNING, true);
}

BUILTIN_ROUTINE(F_ActionTimelinePause)
{
    // Only the flag is cleared. The position stays and no record is asked for, which is the
    // difference from stopping.
    if (CInstance* caller = InstanceOrNull(self)) SetFlag(caller, INSTANCE_TIMELINE_RUNNING, false);
}

BUILTIN_ROUTINE(F_ActionTimelineStop)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Stopping also rewinds, so a later start begins at 0. The timeline index and loop flag are
    // kept.
    Record(caller)->m_timelinePosition = 0;
    SetFlag(caller, INSTANCE_TIMELINE_RUNNING, false);
}

// ---------------------------------------------------------------------------------------------
// The game

BUILTIN_ROUTINE(F_ActionMessage)
{
    const OwnedText text = ActionText(ArgumentView(argc, args)[0]);
    g_DialogShell.showMessageExt(text.get(), "", "OK", "");
    // The key or click that closed the message does not reach the game.
    IO_Clear();
}

BUILTIN_ROUTINE(F_ActionShowInfo)
{
    // There is no game-information window: only the input is cleared.
    IO_Clear();
}

void QXKSC_action_end_game()
{
    Command_EndGame();
}

void QXKSC_action_restart_game()
{
    Command_RestartGame();
}

BUILTIN_ROUTINE(F_ActionEndGame)
{
    QXKSC_action_end_game();
}

BUILTIN_ROUTINE(F_ActionRestartGame)
{
    QXKSC_action_restart_game();
}

BUILTIN_ROUTINE(F_ActionSaveGame)
{
    Command_SaveGame(ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_ActionLoadGame)
{
    Command_LoadGame(ArgumentView(argc, args).String(0));
}

// ---------------------------------------------------------------------------------------------
// Replacing resources from files, keeping their current settings

BUILTIN_ROUTINE(F_ActionReplaceSprite)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const int32_t frames = a.Int32(2);
    const CSprite* sprite = Sprite_Data(index);
    // Past this test the sprite is known to exist, so its fields can be read below.
    if (!ReplaceAllowed(sprite != nullptr, file)) return;
    // The frame count is the one setting taken from the action; the rest, including the origin,
    // comes from the sprite being replaced. The index stays the same, so code that names it by
    // number needs no change.
    Sprite_Replace(index, file, frames, sprite->m_precise, sprite->m_transparent, sprite->m_smooth,
                   sprite->m_preload, sprite->m_xOrigin, sprite->m_yOrigin);
}

BUILTIN_ROUTINE(F_ActionReplaceSound)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    // Looked up in the sound list whichever audio system is in use, as g_UseNewAudio is not
    // consulted here.
    const CSound* sound = Sound_Data(index);
    if (!ReplaceAllowed(sound != nullptr, file)) return;
    Sound_Replace(index, file, sound->m_kind, sound->m_preload);
}

BUILTIN_ROUTINE(F_ActionReplaceBackground)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const CBackground* background = Background_Data(index);
    if (!ReplaceAllowed(background != nullptr, file)) return;
    // Transparency, smoothing and preloading come from the present background; the action supplies
    // only the file.
    Background_Replace(index, file, background->m_transparent, background->m_smooth, background->m_preload);
}
