// The frame loop: pacing, one step, and the room change at the end of the frame.
#include "Files/Run/Run_Main.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Nursery.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

// Runs one frame at a time. PaceFrame measures the work done since lasttime and either waits or
// leaves the pacing to the swap interval, and CountFrame then stamps the new lasttime, so the two
// must run in that order. Unless the game is paused, the step is drawn and New_Room, which game
// code may have set, is handed to ActOnRoomRequest. SingleStep shares the step and the room change
// but skips pacing. Run_Start has to come first, since it starts the game and resets the
// timestamps.
int64_t curtime = 0;
int64_t lasttime = 0;
int64_t diff = 0;
int64_t slp = 0;
int64_t lastfpstime = 0;
int32_t newfps = 0;
int32_t g_RoomSpeed = 60;
int64_t g_KSC_LastTime = 0;
int64_t g_GlobalGameFrame = 0;
uint8_t g_Sync = 1;
bool g_ForceSleepTiming = false;
bool g_UseSleepTiming = false;
float g_DisplayRefresh = 60.0f;
bool g_DoResizeEvent = false;

namespace
{
constexpr int kStoppedSpeed = 60;

// The running room's speed, a speed of 0 or less first set to 1 in the room; 60 without a room.
int32_t RoomSpeed()
{
    if (!Run_Room) return 60;
    // Written back to the room, so PaceFrame never divides by zero or gets a negative frame budget
    // from it.
    if (Run_Room->m_speed <= 0) Run_Room->m_speed = 1;
    return Run_Room->m_speed;
}

// The speed MainLoop_Process reports for the next frame.
int NextFrameSpeed()
{
    if (g_isTarn) return SaturatingTrunc<int>(g_GameTimer.GetFPS());
    return RoomSpeed();
}

// Chooses the wait (slp) and the swap interval for this frame.
void PaceFrame()
{
    curtime = Timing_Time();
    // If the clock steps backwards, the elapsed time becomes 0; a negative diff would lengthen the
    // wait.
    if (curtime < lasttime) lasttime = curtime;

    int32_t speed = 60;
    bool matching = true;
    bool timedWait = true;
    if (g_isTarn)
    {
        g_GameTimer.Update();
        if (g_GameTimer.m_FrameRate > 0)
        {
            speed = SaturatingTrunc<int32_t>(g_GameTimer.GetFPS());
        }
        else
        {
            // A timer without a positive rate gives no budget: the frame neither waits nor matches
            // the refresh rate, and g_RoomSpeed reads 60.
            matching = false;
            timedWait = false;
            slp = 0;
        }
    }
    else
    {
        speed = RoomSpeed();
    }
    g_RoomSpeed = speed;
    diff = curtime - lasttime;
    if (g_bProfile) diff -= g_ProfileCodeTime;

    if (timedWait)
    {
        // Single precision, as the frame budget has always been computed.
        float wait = 1000000.0f / float(speed) - float(diff);
        // At speed 60 with 4000 microseconds used, 16666.67 - 4000 leaves a wait of 12666. A frame
        // over budget waits 0, and no wait exceeds one second.
        wait = std::trunc(std::max(wait, 0.0f));
        slp = SaturatingTrunc<int64_t>(std::min(wait, 1000000.0f));
    }
    // Without room speed sync, slp is still computed but not waited, and g_SyncInterval keeps its
    // value.
    if (!g_bRoomSpeedSync) return;

    if (!g_ForceSleepTiming && !g_UseSleepTiming)
    {
        g_SyncInterval = g_Sync;
        if (matching)
        {
            const float ratio = g_DisplayRefresh / float(speed);
            const float fraction = ratio - std::floor(ratio);
            // Accepts a ratio within 0.1 of a whole number on either side. 60 Hz at speed 30 gives
            // 2.0 and n = 2; 59.94 Hz at speed 60 gives 0.999 and rounds up to 1; 144 Hz at speed
            // 60 gives 2.4 and keeps the timed wait.
            if (std::min(fraction, 1.0f - fraction) < 0.1f)
            {
                const int32_t n = SaturatingTrunc<int32_t>(1.0f - fraction < fraction ? std::ceil(ratio)
                                                                                      : std::floor(ratio));
                // Larger multiples stay on the timed wait: 60 Hz at speed 10 gives n = 6.
                if (n <= 4)
                {
                    g_SyncInterval = std::max<int32_t>(g_Sync, n);
                    // The swap interval now sets the pace; a timed wait on top would delay the
                    // frame twice.
                    slp = 0;
                }
            }
        }
    }
    GraphicsPerf::Push(0xff804040, "TimingWait");
    {
        ProfileBlock profile(kProfileSection, kSectionRoomSpeedSync);
        Timing_Wait(slp);
    }
    GraphicsPerf::Pop();
}

// Counts the frame into the frames-per-second figure.
void CountFrame()
{
    const int64_t now = Timing_Time();
    // Taken after the wait, so the next diff covers this frame's work but not its wait.
    lasttime = now;
    if (now < lastfpstime) lastfpstime = now;
    // Compares whole clock seconds, not elapsed time: going from 1999999 to 2000000 already
    // publishes the count. The current frame is added afterwards and belongs to the new second.
    if (now / 1000000 > lastfpstime / 1000000)
    {
        Fps = newfps;
        newfps = 0;
        lastfpstime = now;
    }
    ++newfps;
}

void ApplyRendererReset()
{
    // Counts down one action per unpaused frame: a value of 3 gives two partial resets, then the
    // full reset at 1.
    if (g_DoReset >= 2)
    {
        GR_D3D_PartialReset();
        --g_DoReset;
    }
    else if (g_DoReset == 1)
    {
        GR_D3D_Reset();
        g_DoReset = 0;
    }
}

// Carries out the room change request. False when the run stopped.
bool ActOnRoomRequest()
{
    switch (New_Room)
    {
    case -1:
        return true;
    case ROOM_END_GAME:
    case ROOM_STOP:
        Run_Running = false;
        return false;
    case ROOM_RESTART_GAME:
        Run_EndGame();
        GamePadRestart();
        Debug_RestartedTarget();
        StartGame();
        return true;
    case ROOM_LOAD_GAME:
        // Only queues the file; Check_LoadGameState applies it at the start of a later step.
        LoadGame();
        return true;
    default:
        Run_GoToRequestedRoom();
        // Run_GoToRequestedRoom leaves ROOM_STOP here when the requested room does not exist,
        // which ends the run.
        if (New_Room == ROOM_STOP)
        {
            Run_Running = false;
            return false;
        }
        return true;
    }
}
// The profiler's frame: begun first and ended before the debugger's tick (whose ping reads the
// frame just counted), paused or not, whichever way the frame ends.
struct ProfiledFrame
{
    ProfiledFrame() { g_Profiler.BeginFrame(); }
    ~ProfiledFrame() { End(); }
    void End()
    {
        // End is called by MainLoop_Process and again by the destructor; the flag keeps EndFrame
        // to one call.
        if (!m_ended) g_Profiler.EndFrame();
        m_ended = true;
    }
    ProfiledFrame(const ProfiledFrame&) = delete;
    ProfiledFrame& operator=(const ProfiledFrame&) = delete;
    bool m_ended = false;
};

void ProfiledStep()
{
    const bool profiled = g_bProfile;
    if (profiled) g_Profiler.BeginStep();
    DoAStep();
    // The step may switch profiling on or off, so EndStep needs it on both before and after; it
    // then always has a matching BeginStep.
    if (profiled && g_bProfile) g_Profiler.EndStep();
}
} // namespace

int MainLoop_Process()
{
    ProfiledFrame frame;
    try
    {
        NurseryReset();
        MemoryManager::Memory_Tick();
        PaceFrame();
        CountFrame();
        {
            ProfileBlock profile(kProfileSection, kSectionSoundTick);
            Sound_Tick();
        }
        if (!Run_Paused)
        {
            ApplyRendererReset();
            {
                ProfileBlock profile(kProfileSection, kSectionStartFrame);
                GR_D3D_Start_Frame();
            }
            ProfiledStep();
            IO_Render();
            g_DialogPanelHooks.draw();
            {
                ProfileBlock profile(kProfileSection, kSectionEndFrame);
                GR_D3D_Finish_Frame(New_Room < 0 && Draw_Automatic);
            }
            // Checked before the room request, so a room change asked for in the same step is
            // dropped.
            if (g_pExecuteGame)
            {
                New_Room = ROOM_STOP;
                Run_Running = false;
                return kStoppedSpeed;
            }
            if (!ActOnRoomRequest()) return kStoppedSpeed;
        }
        frame.End();
        TickDebugger();
        ++g_GlobalGameFrame;
        return NextFrameSpeed();
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

void MainLoop_Init()
{
    // Restarting the clock here keeps start-up time out of the first frame's diff.
    lasttime = Timing_Time();
    Fps = newfps = 0;
    lastfpstime = Timing_Time();
    rel_csol->Output("**********************************.\n");
    rel_csol->Output("Entering main loop.\n");
    rel_csol->Output("**********************************.\n");
    DisplayMemoryError();
    g_KSC_LastTime = Timing_Time();
}

void Run_Start()
{
    if (!g_DebugBuild)
    {
        const bool dump = g_pProfileDumpFile && g_pProfileDumpFile[0] != '\0';
        g_Profiler.Init(dump ? g_pProfileDumpFile : nullptr, dump ? g_ProfileDumpInterval : 0);
    }
    if (!Run_Running)
    {
        Run_Running = true;
        StartGame();
    }
    Run_Running = true;
    Run_Paused = false;
    MainLoop_Init();
    if (g_bWaitForDebuggerConnect)
    {
        // StartGame enters no room while waiting for the debugger, so the loop must not step yet.
        Run_Paused = true;
        rel_csol->Output("...Waiting for debugger to connect...\n");
    }
}

void SingleStep()
{
    DoAStep();
    if (New_Room == -1 && Draw_Automatic)
    {
        // Closes the open renderer frame to show the step, then opens another for later drawing.
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    ActOnRoomRequest();
}

void Run_Step()
{
    if (Run_Running && Run_Paused) SingleStep();
}

void Run_Pause()
{
    Run_Paused = true;
}

void Run_ResizeEvent(int32_t, int32_t)
{
    g_DoResizeEvent = true;
}

void INITIALIZE_Main()
{
    g_InstanceChangeArray.Clear();
    g_InstanceChangeDepth.Clear();
}
