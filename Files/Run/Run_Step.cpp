// One step of the game and the appliers of the pending lists.
#include "Files/Run/Run_Step.h"

#include <vector>

#include "Files/Base/Saturate.h"
#include "Files/Code/GC.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/RenderState.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/Run_Handle_Interaction.h"
#include "Files/Networking/Networking.h"
#include "Files/Steam/Steam.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Families.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_LoadSave.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WalkTrail.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/Variable/Variable_GameState.h"

namespace
{
constexpr RoomScrollHooks kRoomScrollHooks{[](CRoom* room) { room->UpdateLayers(); },
                                           [](CRoom* room) { room->ScrollBackground(); }};
} // namespace

RoomScrollHooks g_RoomScrollHooks = kRoomScrollHooks;

RoomScrollHooks RoomScrollHooks::Default()
{
    return kRoomScrollHooks;
}

namespace
{
// A room change is pending: the step ends.
bool RoomChangePending()
{
    return New_Room != -1;
}

// Closes a profile marker at the end of its block.
struct PerfMarker
{
    PerfMarker(uint32_t colour, const char* name) { GraphicsPerf::Push(colour, name); }
    ~PerfMarker() { GraphicsPerf::Pop(); }
    PerfMarker(const PerfMarker&) = delete;
    PerfMarker& operator=(const PerfMarker&) = delete;
};

void RemoveMarked()
{
    if (Run_Room) Run_Room->RemoveMarked();
}

void ResizeEvent()
{
    if (!g_DoResizeEvent) return;
    g_DoResizeEvent = false;
    RemoveMarked();
    Perform_Event_All(EVENT_DRAW, EVENT_DRAW_RESIZE);
    UpdateActiveLists();
    RemoveMarked();
}

// The running room's active list as its last walk met it (animation and movement walk it).
WalkTrail<const CInstance*> g_activeTrail;

// Notes the instance at `place` of an active-list walk and asks for the fields the animation and
// movement walks read of the one the last walk met a few places further.
void FollowActiveTrail(size_t place, const CInstance* instance)
{
    const CInstance* const* ahead = g_activeTrail.Follow(place, instance);
    if (!ahead) return;
    PrefetchField(*ahead, &CInstance::m_InstFlags, instance);
    PrefetchField(*ahead, &CInstance::m_x, instance);
    PrefetchField(*ahead, &CInstance::m_hspeed, instance);
    PrefetchField(*ahead, &CInstance::m_pNext, instance);
}

// Previous positions and animation; notes whether any instance plays a timeline or follows a
// path.
void AnimateInstances(bool& anyTimeline, bool& anyPath)
{
    anyTimeline = anyPath = false;
    if (!Run_Room) return;
    CInstance* next = nullptr;
    size_t place = 0;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = next, ++place)
    {
        next = instance->m_pNext;
        FollowActiveTrail(place, instance);
        instance->m_xprevious = instance->m_x;
        instance->m_yprevious = instance->m_y;
        if (CInstancePathAndTimeline* record = instance->m_pPathAndTimeline)
        {
            record->m_pathPositionPrevious = record->m_pathPosition;
            if (record->m_pathIndex >= 0) anyPath = true;
        }
        Instance_Animate(instance);
        if (instance->m_InstFlags & INSTANCE_TIMELINE_RUNNING) anyTimeline = true;
    }
}

// Runs a phase, then the list update; false when a room change is now pending (the step ends).
bool Phase(void (*phase)())
{
    phase();
    UpdateActiveLists();
    return !RoomChangePending();
}

// A step-event phase: the sequences' events, then the instances'.
template <int32_t Subtype> void StepEvents()
{
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, Subtype);
    HandleStep(Subtype);
}

void Networking()
{
    ProcessNetworking();
    Steam_Process();
}

void NoTimelines() {}

void Collisions()
{
    ProfileBlock profile(kProfileSection, kSectionHandleCollision);
    HandleCollision();
}

// Phases 4 to 18 of the step; returns at the first room change pending after a phase.
void UpdatePhases()
{
    PerfMarker marker(0xff0000ff, "Update");
    ResizeEvent();
    bool anyTimeline = false, anyPath = false;
    AnimateInstances(anyTimeline, anyPath);
    if (g_RoomScrollHooks.updateLayers) g_RoomScrollHooks.updateLayers(Run_Room);

    if (!Phase(StepEvents<EVENT_STEP_BEGIN>) || !Phase(Networking)) return;
    if (!Phase(anyTimeline ? HandleTimeLine : NoTimelines)) return;
    if (!Phase(HandleAlarm) || !Phase(HandleKeyboard) || !Phase(HandleJoystick) || !Phase(HandleMouse))
        return;
    g_SequenceManager.UpdateInstancesForRoom(Run_Room);
    if (!Phase(StepEvents<EVENT_STEP_NORMAL>)) return;
    const bool physicsStepped = HandleInstanceMovement(anyPath);
    UpdateActiveLists();
    if (RoomChangePending() || !Phase(HandleOther) || !Phase(HandleAsyncEvents)) return;
    if (!physicsStepped && !Phase(Collisions)) return;
    if (!Phase(StepEvents<EVENT_STEP_END>)) return;
    ParticleSystem_UpdateAll();
}
} // namespace

void DoAStep()
{
    const int64_t now = Timing_Time();
    g_KSC_DeltaTime = now - g_KSC_LastTime;
    g_KSC_LastTime = now;
    {
        PerfMarker marker(0xff808080, "Garbage Collector");
        DoGenerationalGC(-1);
    }
    g_States.Force();
    Check_LoadGameState();
    {
        PerfMarker marker(0xff00ff00, "IO&Quixal");
        IO_Start_Step();
        g_RunFamilyHooks.update();
    }
    UpdatePhases();
    if (RoomChangePending()) return;
    {
        PerfMarker marker(0xff00ffff, "Draw");
        RemoveMarked();
        if (Draw_Automatic)
        {
            Draw_Room();
            UpdateActiveLists();
        }
    }
    PerfMarker marker(0xff008080, "Scroll");
    if (g_RoomScrollHooks.scrollBackground) g_RoomScrollHooks.scrollBackground(Run_Room);
    UpdateActiveLists();
    ++Cursor_Subimage;
}

namespace
{
// An instance whose sprite was made from a sequence plays that sequence: its head moves by the
// sequence's speed (per second or per step) times its direction and image speed, wraps by the
// loop mode (Animation End when the play ends), and a sprite-frames first track gives the image.
void AnimateFromSequence(CInstance* instance, CSequence* sequence)
{
    // Per second without a frame rate the head stays, as a sprite's own index does.
    float rate = sequence->m_playbackSpeed;
    if (sequence->m_playbackSpeedType == 0)
    {
        const double fps = g_GameTimer.GetFPS();
        rate = fps != 0 ? float(rate / fps) : 0.0f;
    }
    instance->m_LastSequencePosition = instance->m_SequencePosition;
    instance->m_SequencePosition += rate * instance->m_SequenceDirection * instance->m_ImageSpeed;
    bool finished = false, wrapped = false;
    HandleSequenceWrapping(sequence, instance->m_SequencePosition, instance->m_SequenceDirection, finished,
                           wrapped);
    if (finished) Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    CSequenceBaseTrack* first = sequence->m_firstTrack;
    if (first && first->m_type == kSeqTrackSpriteFrames)
        instance->m_ImageIndex =
            static_cast<CSequenceSpriteFramesTrack*>(first)->getValue(instance->m_SequencePosition);
}
} // namespace

void Instance_Animate(CInstance* instance)
{
    const float frames = instance->GetImageNumber();
    const float speed = instance->m_ImageSpeed;
    float index = instance->GetImageIndex();
    const CSprite* sprite = g_isTarn ? Sprite_Data(instance->m_SpriteIndex) : nullptr;
    if (sprite && sprite->m_sequence)
    {
        AnimateFromSequence(instance, sprite->m_sequence);
        return;
    }
    if (!sprite)
    {
        index += speed;
    }
    else if (sprite->m_playbackSpeedType == 1)
    {
        index += sprite->m_playbackSpeed * speed;
    }
    else
    {
        const double fps = g_GameTimer.GetFPS();
        if (fps != 0) index += float(sprite->m_playbackSpeed / fps) * speed;
    }
    instance->m_ImageIndex = index;
    if (instance->GetImageIndex() >= frames)
    {
        instance->m_ImageIndex = index - frames;
        Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    }
}

bool HandleInstanceMovement(bool anyPath)
{
    ProfileBlock profile(kProfileSection, kSectionHandleInstanceMovement);
    if (!Run_Room) return false;
    if (Run_Room->m_pPhysicsWorld)
    {
        const int32_t speed = g_isTarn ? SaturatingTrunc<int32_t>(g_GameTimer.GetFPS()) : Run_Room->m_speed;
        Run_Room->m_pPhysicsWorld->Update(speed, anyPath);
        return true;
    }
    const int64_t created = CInstance::ms_CurrentCreateCounter++;
    CInstance* next = nullptr;
    size_t place = 0;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = next, ++place)
    {
        next = instance->m_pNext;
        FollowActiveTrail(place, instance);
        instance->Adapt_Speed();
        if (instance->Adapt_Path() && instance->m_CreateCounter <= created)
            Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
    }
    return false;
}

namespace
{
// Colours of the tree levels 0 to 11; deeper levels draw in 0.
constexpr uint32_t kTreeLevelColours[] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffff00,
                                          0xff00ffff, 0xffff00ff, 0xff000088, 0xff008800,
                                          0xff880000, 0xff888800, 0xff008888, 0xff880088};

bool Overlaps(const CollisionTree::Rect& a, const CollisionTree::Rect& b)
{
    return a.m_min[0] <= b.m_max[0] && b.m_min[0] <= a.m_max[0] && a.m_min[1] <= b.m_max[1] &&
           b.m_min[1] <= a.m_max[1];
}

void DrawBox(float left, float top, float right, float bottom, uint32_t colour)
{
    Draw_Color = int32_t(colour);
    GR_Draw_Line(left, top, right, top);
    GR_Draw_Line(right, top, right, bottom);
    GR_Draw_Line(right, bottom, left, bottom);
    GR_Draw_Line(left, bottom, left, top);
}

void DrawTreeNode(const CollisionTree::Node* node, const CollisionTree::Rect& clip)
{
    for (int i = 0; i < node->m_count; ++i)
    {
        const CollisionTree::Rect& box = node->m_branch[i].m_rect;
        if (node->IsLeaf())
        {
            if (Overlaps(box, clip))
                DrawBox(float(box.m_min[0]), float(box.m_min[1]), float(box.m_max[0]), float(box.m_max[1]),
                        0xFFFFFFFF);
            continue;
        }
        const float wide = float(node->m_level);
        const uint32_t colour = node->m_level < 12 ? kTreeLevelColours[node->m_level] : 0;
        DrawBox(float(box.m_min[0]) - wide, float(box.m_min[1]) - wide, float(box.m_max[0]) + wide,
                float(box.m_max[1]) + wide, colour);
        if (Overlaps(box, clip)) DrawTreeNode(node->m_branch[i].m_child, clip);
    }
}
} // namespace

void DrawCollisionTree()
{
    if (!g_tree || !g_tree->m_root) return;
    const CollisionTree::Rect clip{{0, 0}, {g_ApplicationWidth, g_ApplicationHeight}};
    DrawTreeNode(g_tree->m_root, clip);
}

void ChangeInstanceTypes()
{
    PendingInstanceList& list = g_InstanceChangeArray;
    for (int32_t i = 0; i < list.m_Used; ++i)
    {
        CInstance* instance = list.m_pItems[i];
        if (!instance) continue;
        instance->RelinkObjectTypes();
        instance->m_InstFlags &= ~INSTANCE_TYPE_CHANGED;
    }
    list.Clear();
}

void ChangeInstanceDepths()
{
    PendingInstanceList& list = g_InstanceChangeDepth;
    if (g_isTarn)
    {
        // Layers carry the draw order: the instance moves between layers, the active list stays.
        // The instances a few places ahead are prefetched in stages, further ahead the earlier
        // stage (list entries may be null).
        constexpr int32_t kAhead[] = {2, 6, 12, 20};
        for (int32_t i = 0; i < list.m_Used; ++i)
        {
            for (int32_t lead = 1; lead <= 4; ++lead)
                if (i + kAhead[lead - 1] < list.m_Used)
                    CLayerManager::PrefetchDepthChange(Run_Room, list.m_pItems[i + kAhead[lead - 1]], lead);
            if (CInstance* instance = list.m_pItems[i])
                CLayerManager::ChangeInstanceDepth(Run_Room, instance);
        }
    }
    else if (Run_Room)
    {
        // All listed instances leave the list first, so none is placed against another's old
        // depth; then each goes in again, in list order, after the instances of equal depth.
        static std::vector<CInstance*> unlinked;
        unlinked.clear();
        for (int32_t i = 0; i < list.m_Used; ++i)
        {
            CInstance* instance = list.m_pItems[i];
            if (instance && !instance->Deactivated() && Run_Room->UnlinkActive(instance))
                unlinked.push_back(instance);
        }
        for (CInstance* instance : unlinked)
            Run_Room->InsertActiveByDepth(instance);
    }
    list.Clear();
}

void ChangeParticleDepths()
{
    for (int32_t i = 0; i < g_ParticleDepthChange.m_Count; ++i)
        ParticleSystem_ChangeDepth(g_ParticleDepthChange.m_pItems[i]);
    g_ParticleDepthChange.Clear();
}
