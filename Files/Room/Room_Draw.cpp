// One frame of the running room, in its fixed order; the draw events in drawing order; the layer
// scripts; the drawing size.
#include "Files/Room/Room_Draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_DrawElements.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Views.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WalkTrail.h"
#include "Files/Variable/Variable_Class.h"
#include "Files/Variable/Variable_GameState.h"

// Draws one frame of the running room and keeps the state that such drawing leaves behind.
// Draw_Room sets the order: application surface, Pre-Draw, the room once or once per visible view,
// Post-Draw, the surface onto the device, the GUI, the cursor. The room itself goes through
// DrawTheRoom, which walks the layers when the room has some and otherwise merges instances,
// particles and tiles by depth. The draw events share one routine that picks between the plain
// active list, the layers and a single instance. The stages talk through globals such as the room
// extents, the display scale and the 3-D mode, so each stage saves and restores what it changes.
int32_t g_OldApplicationWidth = -1, g_OldApplicationHeight = -1;
// True just for the duration of the GR_Surface_Create call in PrepareApplicationSurface, so that
// code reached from there can tell this surface from others.
bool g_creatingApplicationSurface = false;
bool g_Application_Surface_Autodraw = true;
// The requested size waits here until the next PrepareApplicationSurface with the surface enabled;
// g_NewApplicationSize says that a request is waiting.
int32_t g_NewApplicationWidth = -1;
int32_t g_NewApplicationHeight = -1;
bool g_NewApplicationSize = false;
// Set while a view draws into its own surface, null again once that view's target is reset.
void* g_CurrViewSurfaceTexture = nullptr;
float g_Display_x1 = 0, g_Display_x2 = 0, g_Display_y1 = 0, g_Display_y2 = 0;

namespace
{
// Negative as a signed number, so after the surface was switched off the "below 0" test in
// PrepareApplicationSurface makes a new one as soon as it is switched on again.
constexpr int32_t kNoSurface = int32_t(0xFEEEDEAD);
// Depths above this are pulled down to it, which keeps instances, tiles and particles in front of
// the backgrounds at 12000: an instance at depth 15000 is drawn at 11000. The clamp changes the
// depth that is set, not the drawing order.
constexpr float kLegacyMaxDepth = 11000.0f;
constexpr float kLegacyBackgroundDepth = 12000.0f;
constexpr float kLegacyForegroundDepth = -12000.0f;
constexpr float kLegacyEndDepth = -13000.0f;
// A particle depth at or below this means that no particle layer is left to draw, which ends the
// particle side of the merges.
constexpr float kNoParticleDepth = -100000000.0f;

// The drawing walks' layers (last to first) as the last such walk met them, one place per layer,
// with the layer's first element and that element's instance. A room that makes a layer per depth
// holds thousands of layers, most of them ending at a deactivated first instance: the walks
// otherwise wait on memory for each layer, its first element and its instance in turn.
WalkTrail<LayerTrailHint> g_layerDrawTrail;

// How many layers ahead the drawing walks ask for memory.
constexpr size_t kLayerDrawAhead = 64;

// Notes the layer at `place` of a drawing walk and asks for what the walk reads of the layer the
// last walk met further on: its fields and links, its first element and that element's instance.
void FollowLayerDrawTrail(size_t place, const CLayer* layer)
{
    // The cast below is valid just for instance elements, so an empty layer, or one that starts
    // with another kind of element, is noted with a null instance.
    const CLayerElementBase* element = layer->m_elements.m_pFirst;
    const CInstance* instance = element && element->m_type == LAYER_ELEMENT_INSTANCE
                                    ? static_cast<const CLayerInstanceElement*>(element)->m_pInstance
                                    : nullptr;
    // The trail only feeds memory requests: which layers are drawn, and in what order, comes from
    // the live links alone. A changed layer list therefore costs speed, not correctness.
    const LayerTrailHint* ahead = g_layerDrawTrail.Follow(place, {layer, element, instance}, kLayerDrawAhead);
    if (!ahead) return;
    PrefetchField(ahead->layer, &CLayer::m_visible, layer);
    PrefetchField(ahead->layer, &CLayer::m_elements, layer);
    if (ahead->element && element) PrefetchField(ahead->element, &CLayerElementBase::m_type, element);
    if (ahead->instance && instance) PrefetchField(ahead->instance, &CInstance::m_InstFlags, instance);
}

// Visible and neither marked nor deactivated.
bool Drawable(const CInstance* instance)
{
    // One comparison tests three flags: the masked value equals INSTANCE_VISIBLE only when that
    // bit is set and both others are clear.
    return (instance->m_InstFlags & (INSTANCE_VISIBLE | INSTANCE_MARKED | INSTANCE_DEACTIVATED)) ==
           INSTANCE_VISIBLE;
}

bool HasEvent(const CInstance* instance, int32_t type, int32_t subtype)
{
    return instance->m_pObject && instance->m_pObject->HasEventRecursive(type, subtype);
}

// The target cleared (colour, depth and stencil) with the window colour, opaque: the getter
// gives the colour's 24 bits, and a transparent background would let a game that draws the
// application surface itself with blending see through it.
void ClearWithWindowColour()
{
    // The time spent in the clear is added to g_GLSleepTime, as Draw_Room and DrawTheRoom do
    // around their own device calls.
    const int64_t before = Timing_Time();
    GR_Draw_Clear(0xFF000000u | GR_Window_Get_Color());
    g_GLSleepTime += Timing_Time() - before;
}

void SetRoomExtents(const tagQXRECT& rect)
{
    // The caller's rectangle may be g_roomExtents itself, as in the GUI events; the assignment
    // then changes nothing, but the extents are still marked dirty.
    g_roomExtents = rect;
    DirtyRoomExtents();
}

void SetLayerDepth(const CLayer* layer)
{
    // A forced depth is written straight to GR_Depth and replaces the depth of every layer while
    // the flag is on.
    if (CLayerManager::m_ForceDepth)
        GR_Depth = CLayerManager::m_ForcedDepth;
    else
        GR_3D_Set_Depth(float(layer->m_depth));
}

// The clear a Pre-Draw makes before its first event, once.
struct PendingClear
{
    // The two flags are never true together: `pending` is a clear still owed, `done` one that was
    // made. The caller reads `done` afterwards to learn whether it must still clear.
    bool pending = false;
    bool done = false;
    void BeforeEvent()
    {
        // Called before each event that runs, but only the first call with a clear owed does
        // anything; a second clear would wipe what the first instance drew.
        if (!pending) return;
        pending = false;
        done = true;
        ClearWithWindowColour();
    }
};

// Runs the event for one instance when it may (visible, not marked; deactivated instances end
// the walks before they get here).
void RunDrawEvent(CInstance* instance, int32_t type, int32_t subtype, PendingClear* clear)
{
    // Both tests come before the clear, so an instance that is hidden or lacks the event does not
    // trigger it.
    if (!Drawable(instance) || !HasEvent(instance, type, subtype)) return;
    if (clear) clear->BeforeEvent();
    Perform_Event(instance, instance, type, subtype);
}

// A layer visited by a draw event: shader, begin script, depth (unless a pre-draw), its leading
// instance elements, end script, shader reset.
void EventOnLayer(CLayer* layer, int32_t type, int32_t subtype, bool setDepth, PendingClear* clear)
{
    // The shader is selected before the begin script and reset after the end script, so both
    // scripts draw with it, as do the events between them.
    SetLayerShader(layer->m_shaderID);
    ExecuteLayerScript(layer->m_id, layer->m_beginScript, type, subtype);
    if (setDepth) SetLayerDepth(layer);
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element;)
    {
        // The next link is read before the event runs, because the event may take the element off
        // the layer.
        CLayerElementBase* next = element->m_pNext;
        // Only the run of instance elements at the head of the layer is visited: with instance,
        // instance, tilemap, instance the walk stops at the tilemap. Leaving the loop early still
        // runs the end script and the shader reset.
        if (element->m_type != LAYER_ELEMENT_INSTANCE) break;
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
        if (instance)
        {
            if (instance->Deactivated()) break;
            RunDrawEvent(instance, type, subtype, clear);
        }
        element = next;
    }
    ExecuteLayerScript(layer->m_id, layer->m_endScript, type, subtype);
    ResetLayerShader(layer->m_shaderID);
}

void EventOnAllLayers(CRoom* room, int32_t type, int32_t subtype, bool setDepth, PendingClear* clear)
{
    size_t place = 0;
    // Layers are kept in ascending depth, so starting at the last one draws the deepest first and
    // lets nearer layers cover it.
    for (CLayer* layer = room->m_Layers.m_pLast; layer;)
    {
        FollowLayerDrawTrail(place++, layer);
        // Taken before the layer's scripts and events run, since these may remove the layer.
        CLayer* previous = layer->m_pPrev;
        if (layer->m_visible) EventOnLayer(layer, type, subtype, setDepth, clear);
        layer = previous;
    }
}

// The three cases of running a draw event.
void RunDrawEventInOrder(const tagQXRECT& rect, int32_t type, int32_t subtype, bool setDepth,
                         PendingClear* clear)
{
    // The extents are set even when there is no room or nobody has the event, so callers can count
    // on them afterwards.
    SetRoomExtents(rect);
    CRoom* room = Run_Room;
    if (!room) return;
    if (room->m_Layers.m_Count == 0)
    {
        // The active list is sorted by ascending depth; from its end backwards the deepest
        // instance draws first. The link is saved before the event, which may unlink the instance.
        for (CInstance* instance = room->m_Active.m_pLast; instance;)
        {
            CInstance* previous = instance->m_pPrev;
            RunDrawEvent(instance, type, subtype, clear);
            instance = previous;
        }
        return;
    }
    // Layer scripts run for a visible layer even if none of its instances has the event, so the
    // shortcuts below, which skip layers, cannot be used here.
    if (CLayerManager::m_pScriptInstance)
    {
        EventOnAllLayers(room, type, subtype, setDepth, clear);
        return;
    }
    // No layer scripts: the event's object list says who can run it.
    const int32_t* objects = nullptr;
    const int32_t count = Object_EventList(type, subtype, &objects);
    // With no object for the event nothing is touched: no shader is selected and no layer is
    // walked.
    if (count == 0) return;
    if (count > 1)
    {
        // The loop only decides whether a walk is worth making. The first object found with an
        // unmarked first instance starts one walk over all layers, which serves every object in
        // drawing order, and the function returns.
        for (int32_t i = 0; i < count; ++i)
        {
            const CObjectVT* object = g_ObjectHash->Find(objects[i]);
            const SLinkedListNode* first = object ? object->m_Instances.m_pFirst : nullptr;
            if (first && first->m_pObj && !first->m_pObj->Marked())
            {
                EventOnAllLayers(room, type, subtype, setDepth, clear);
                return;
            }
        }
        return;
    }
    const CObjectVT* object = g_ObjectHash->Find(objects[0]);
    const SLinkedListNode* first = object ? object->m_Instances.m_pFirst : nullptr;
    if (!first || !first->m_pObj || first->m_pObj->Marked()) return;
    // Two or more instances may lie on different layers, and only the full walk gives them in
    // depth order.
    if (first->m_pNext)
    {
        EventOnAllLayers(room, type, subtype, setDepth, clear);
        return;
    }
    // A single instance of a single object needs no search: its layer is looked up by id and gets
    // the same steps, in the same order, as in EventOnLayer. An instance whose layer is hidden or
    // not found draws nothing.
    CInstance* instance = first->m_pObj;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->m_LayerID);
    if (!layer || !layer->m_visible) return;
    SetLayerShader(layer->m_shaderID);
    ExecuteLayerScript(layer->m_id, layer->m_beginScript, type, subtype);
    if (setDepth) SetLayerDepth(layer);
    RunDrawEvent(instance, type, subtype, clear);
    ExecuteLayerScript(layer->m_id, layer->m_endScript, type, subtype);
    ResetLayerShader(layer->m_shaderID);
}

void DrawLegacyBackgrounds(const CRoom* room, const tagQXRECT& rect, bool foreground)
{
    for (const CBackVT* slot : room->m_pBackgrounds)
    {
        // The caller makes two passes over the same slots, one per value of `foreground`, so each
        // visible slot is drawn in exactly one of them.
        if (!slot || !slot->visible || slot->foreground != foreground) continue;
        const CBackground* background = Background_Data(slot->index);
        if (!background) continue;
        background->DrawTiled(slot->x, slot->y, slot->xscale, slot->yscale, slot->htiled, slot->vtiled,
                              float(rect.left), float(rect.top), float(rect.right) - float(rect.left),
                              float(rect.bottom) - float(rect.top), uint32_t(slot->blend), slot->alpha);
    }
}

void SetLegacyDepth(float depth)
{
    GR_3D_Set_Depth(std::min(depth, kLegacyMaxDepth));
}

// The next active instance towards the front of the list that the legacy order draws.
CInstance* NextLegacyInstance(CInstance* instance)
{
    // The instance passed in is itself a candidate, so callers give the start of the walk or an
    // already saved link, not the one just drawn.
    while (instance && !Drawable(instance))
        instance = instance->m_pPrev;
    return instance;
}

void DrawLegacyTile(const RTile& tile, const tagQXRECT& rect)
{
    // Set before the lookup and the bounds test, so a tile that is not drawn still changes the
    // current depth.
    SetLegacyDepth(tile.depth);
    const CBackground* background = Background_Data(tile.index);
    if (!background) return;
    // A negative scale puts the far edge on the left: x 100, width 32 and scale -2 give a right
    // edge of 36, and the swap makes the span 36 to 100. Without it the test below would wrongly
    // reject mirrored tiles.
    float left = tile.x, right = tile.x + float(tile.w) * tile.xscale;
    float top = tile.y, bottom = tile.y + float(tile.h) * tile.yscale;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // The comparisons are strict, so a tile that just touches the edge of the rectangle is still
    // drawn.
    if (left > float(rect.right) || top > float(rect.bottom) || right < float(rect.left) ||
        bottom < float(rect.top))
        return;
    // The unswapped position and the signed scales go to the drawing call; the sorted edges serve
    // the test alone.
    background->DrawPart(float(tile.xo), float(tile.yo), float(tile.w), float(tile.h), tile.x, tile.y,
                         tile.xscale, tile.yscale, uint32_t(tile.blend), tile.alpha);
}

// Steps 2-3 of a frame: the application surface as asked, the whole device as the pre-draw view.
void PrepareApplicationSurface()
{
    if (g_AppSurfaceEnabled)
    {
        // True on the first frame after the surface was switched on: g_bUsingAppSurface still
        // tells of the last frame. The size had been set to the device size meanwhile, so the
        // remembered size returns if both parts are positive.
        if (!g_bUsingAppSurface && g_OldApplicationWidth > 0 && g_OldApplicationHeight > 0)
        {
            g_ApplicationWidth = g_OldApplicationWidth;
            g_ApplicationHeight = g_OldApplicationHeight;
        }
        // The surface is checked every frame, so one that was freed or lost elsewhere is made
        // again at the current application size.
        if (g_ApplicationSurface < 0 || !GR_Surface_Exists(g_ApplicationSurface))
        {
            g_creatingApplicationSurface = true;
            g_ApplicationSurface = GR_Surface_Create(g_ApplicationWidth, g_ApplicationHeight, -1);
            g_creatingApplicationSurface = false;
            GR_D3D_Set_Region(g_ApplicationWidth, g_ApplicationHeight);
        }
        if (g_NewApplicationSize)
        {
            // The request is dropped before the attempt: a failed resize is not tried again next
            // frame, and the application size stays in step with the actual surface.
            g_NewApplicationSize = false;
            if (GR_Surface_Resize(g_ApplicationSurface, g_NewApplicationWidth, g_NewApplicationHeight))
            {
                g_ApplicationWidth = g_NewApplicationWidth;
                g_ApplicationHeight = g_NewApplicationHeight;
            }
        }
    }
    else
    {
        // With no surface the room is drawn straight to the device, so the application size
        // follows the device size each frame.
        g_ApplicationWidth = g_DeviceWidth;
        g_ApplicationHeight = g_DeviceHeight;
        if (g_ApplicationSurface != kNoSurface && GR_Surface_Exists(g_ApplicationSurface))
            GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoSurface;
    }
    // Written last because the test at the top needs the value of the previous frame.
    g_bUsingAppSurface = g_AppSurfaceEnabled;
}

// The whole device as the view: viewport, and the default camera (newer layout) or the view
// area, at angle 0.
void WholeDeviceView()
{
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    if (g_isTarn)
        UpdateDefaultCamera(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
    else
        GR_D3D_Set_View_Area(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
}

tagQXRECT DeviceRect()
{
    return tagQXRECT{0, 0, g_DeviceWidth, g_DeviceHeight};
}

// Step 8: one visible view.
void DrawView(CRoom* room, int32_t index, CViewVT& view)
{
    Current_View = index;
    // Kept because drawing the view may change the display scale; it is put back below so that the
    // next view's port is computed from the same scale.
    const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    bool intoSurface = view.surface_id >= 0 && GR_Surface_Exists(view.surface_id);
    if (intoSurface)
    {
        // Geometry already queued belongs to the previous target and must be sent before the
        // target changes.
        Graphics::Flush();
        if (g_isTarn) g_CM.SetActiveCamera(view.cameraID);
        // If the target cannot be set the flag turns false, and the view is drawn to its port on
        // the current target instead; the reset below is then skipped too, which keeps the surface
        // stack balanced.
        intoSurface = QXKSC_surface_set_target_ext(0, view.surface_id);
    }
    if (intoSurface)
    {
        g_CurrViewSurfaceTexture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(view.surface_id));
        GR_D3D_Set_View_Port(0, 0, GR_Surface_Get_Width(view.surface_id),
                             GR_Surface_Get_Height(view.surface_id));
    }
    else
    {
        // Each value is scaled on its own and cut towards zero: port x 101 at scale 1.5 is 151.5
        // and becomes 151.
        GR_D3D_Set_View_Port(
            TruncToInt32(float(view.xport) * scaleX), TruncToInt32(float(view.yport) * scaleY),
            TruncToInt32(float(view.wport) * scaleX), TruncToInt32(float(view.hport) * scaleY));
    }
    if (g_isTarn)
    {
        g_CM.SetActiveCamera(view.cameraID);
        if (CCamera* camera = g_CM.GetActiveCamera())
        {
            camera->Begin();
            camera->ApplyMatrices();
        }
    }
    else
    {
        GR_D3D_Set_View_Area(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    // The argument is a reference to the global, not a copy: if the extents change while the room
    // is drawn, the callee's rectangle changes with them.
    DrawTheRoom(g_roomExtents);
    if (intoSurface)
    {
        QXKSC_surface_reset_target();
        g_CurrViewSurfaceTexture = nullptr;
    }
    g_DisplayScaleX = scaleX;
    g_DisplayScaleY = scaleY;
    if (g_isTarn)
    {
        // The active camera is asked for again, since events ran since Begin. End must come before
        // the active camera is cleared, or there would be none to end.
        if (CCamera* camera = g_CM.GetActiveCamera()) camera->End();
        g_CM.SetActiveCamera(-1);
    }
    (void)room;
}

void DrawCursor()
{
    CSprite* sprite = Sprite_Data(Cursor_Sprite);
    if (!sprite) return;
    qxMatrix view = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Elements 12 to 14 are the translation. It moves the screen centre to the origin: on an 800
    // by 600 device a mouse at (400, 300) ends up at (0, 0).
    view.m[12] = -float(g_DeviceWidth) / 2;
    view.m[13] = -float(g_DeviceHeight) / 2;
    view.m[14] = 16000;
    Graphics::SetMatrix(eMatrixView, view.m);
    // The switch is shared by all sprites, so its former value is put back after the cursor is
    // drawn.
    const bool ignoreCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    sprite->Draw(float(Cursor_Subimage), float(g_MousePosX[0]), float(g_MousePosY[0]), 1, 1, 0, 0xFFFFFF, 1);
    CSprite::ms_ignoreCull = ignoreCull;
}
} // namespace

void Draw_Room()
{
    ProfileBlock profile(kProfileSection, kSectionDrawRoom);
    // Frame-level calls are told to the renderer's observer (tests trace the step's seams).
    if (g_GraphicsObserver.call) g_GraphicsObserver.call("Draw_Room", 0);
    CRoom* room = Run_Room;
    if (!room) return;
    PrepareApplicationSurface();

    // Pre-Draw over the whole device, flat.
    const bool mode3D = GR_3DMode;
    if (g_isTarn) GR_3DMode = false;
    WholeDeviceView();
    g_DisplayScaleX = g_DisplayScaleY = 1;
    // The same condition drives both chances to clear: before the first Pre-Draw event, or before
    // Post-Draw if no such event ran.
    const bool clear = room->m_clearDisplayBuffer && g_bUsingAppSurface;
    const bool preCleared = ExecutePreDrawEvent(DeviceRect(), EVENT_DRAW, EVENT_DRAW_PRE, clear);
    if (g_isTarn) GR_3DMode = mode3D;

    // Reset only what was set: without graphics, or without a surface, nothing was pushed.
    const bool intoAppSurface = g_bUsingAppSurface && QXKSC_surface_set_target_ext(0, g_ApplicationSurface);
    UpdateViews();
    // The legacy merge takes tiles in array order and compares only the next one, so the array
    // must be in descending depth before any view is drawn.
    if (room->m_Layers.m_Count == 0) room->SortTiles();
    if (room->m_enableViews)
    {
        if (room->m_clearScreen) ClearWithWindowColour();
        for (int32_t v = 0; v < kRoomViewCount; ++v)
        {
            CViewVT* view = room->m_pViews[v];
            if (view && view->visible) DrawView(room, v, *view);
        }
        // The view loop leaves the index of the last view drawn; the events after it run as view
        // 0.
        Current_View = 0;
    }
    else
    {
        Current_View = 0;
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        if (g_isTarn)
            UpdateDefaultCamera(0, 0, float(room->m_width), float(room->m_height), 0);
        else
            GR_D3D_Set_View_Area(0, 0, float(room->m_width), float(room->m_height), 0);
        DrawTheRoom(g_roomExtents);
    }
    // What is still queued must reach the application surface before the target goes back to the
    // device.
    Graphics::Flush();
    if (intoAppSurface)
    {
        const int64_t before = Timing_Time();
        QXKSC_surface_reset_target();
        g_GLSleepTime += Timing_Time() - before;
    }

    // Post-Draw over the whole device, flat.
    const bool modeBeforePost = GR_3DMode;
    GR_3DMode = false;
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    GR_D3D_Set_View_Area(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
    const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    g_DisplayScaleX = g_DisplayScaleY = 1;
    // Reached when no instance ran a Pre-Draw event. If one did, the device was cleared before it,
    // and clearing now would erase its drawing.
    if (clear && !preCleared) ClearWithWindowColour();
    ExecuteDrawEvent(DeviceRect(), EVENT_DRAW, EVENT_DRAW_POST);
    g_DisplayScaleX = scaleX;
    g_DisplayScaleY = scaleY;

    // Each set in this function has been reset by now, so a rest on the stack comes from a set
    // made during the events. The frame ends here, without surface, GUI or cursor; the 3-D mode is
    // put back first because it was forced off above.
    if (StackSP != 0)
    {
        GR_3DMode = modeBeforePost;
        QXError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        return;
    }
    if (g_isTarn) GR_3D_Set_Depth(0);
    // With automatic drawing off the surface is left for the game to draw itself, for example in
    // Post-Draw.
    if (g_bUsingAppSurface && g_Application_Surface_Autodraw)
        RenderSurface_AspectAdjusted(g_ApplicationSurface, 0, 0, g_DeviceWidth, g_DeviceHeight,
                                     g_KeepAspectRatio, false, true);

    // The GUI in screen space, with 3-D mode properly off.
    GR_3DMode = modeBeforePost;
    // Saved here and set again at the end, because the 3-D mode changes and the GUI view in
    // between may alter it.
    const bool perspective = set_perspective;
    GR_3D_Set_Mode(false);
    if (!g_isTarn) GR_3D_Set_Depth(0);
    g_InGUI_Zone = true;
    SetGuiView();
    ExecuteDrawEvent(g_roomExtents, EVENT_DRAW, EVENT_DRAW_GUI_BEGIN);
    ExecuteDrawEvent(g_roomExtents, EVENT_DRAW, EVENT_DRAW_GUI);
    ExecuteDrawEvent(g_roomExtents, EVENT_DRAW, EVENT_DRAW_GUI_END);
    g_InGUI_Zone = false;

    // After the GUI events, so the cursor lies on top of everything else in the frame.
    DrawCursor();
    GR_3D_Set_Mode(modeBeforePost);
    GR_D3D_Set_Perspective(perspective);
    Current_View = 0;
}

void DrawTheRoom(const tagQXRECT& rect)
{
    ProfileBlock profile(kProfileSection, kSectionDrawTheRoom);
    SetRoomExtents(rect);
    CRoom* room = Run_Room;
    if (!room) return;
    // In 3-D mode, or with the buffer clear on, a room that shows no colour is still cleared, with
    // flags 2 in place of 3, so the room colour is not painted.
    if (GR_3DMode || room->m_clearDisplayBuffer || room->m_showColour)
    {
        const int64_t before = Timing_Time();
        const int32_t flags = room->m_showColour ? 3 : 2;
        // The top 8 bits of the stored colour are dropped and replaced by full opacity.
        Graphics::Clear(0xFF000000u | (room->m_colour & 0xFFFFFFu), 1.0f, 0, flags);
        g_GLSleepTime += Timing_Time() - before;
    }
    ExecuteDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    if (room->m_Layers.m_Count > 0)
    {
        DrawRoomLayers(rect);
    }
    else
    {
        GR_3D_Set_Depth(kLegacyBackgroundDepth);
        DrawLegacyBackgrounds(room, rect, false);
        // The fast walks serve rooms without legacy tiles. Any tile sends the room to the full
        // merge, and so does a room with no active instances, where particles may still need
        // drawing.
        const float largest = ParticleSystem_LargestDepth();
        const bool particles = largest > -1000000000.0f;
        const bool instances = room->m_Active.m_pFirst != nullptr;
        if (room->m_tileCount > 0)
            DoSlowDrawRoom(rect);
        else if (particles && instances)
            DrawInstancesParticlesOnly(rect);
        else if (instances)
            DrawInstancesOnly(rect);
        else
            DoSlowDrawRoom(rect);
        // Depth falls from 12000 for the backgrounds to -12000 here and -13000 for the Draw End
        // event, so later stages lie in front when depth is tested.
        GR_3D_Set_Depth(kLegacyForegroundDepth);
        DrawLegacyBackgrounds(room, rect, true);
        GR_3D_Set_Depth(kLegacyEndDepth);
    }
    ExecuteDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_END);
}

void DrawRoomLayers(const tagQXRECT& rect)
{
    CRoom* room = Run_Room;
    if (!room) return;
    size_t place = 0;
    for (CLayer* layer = room->m_Layers.m_pLast; layer;)
    {
        FollowLayerDrawTrail(place++, layer);
        CLayer* previous = layer->m_pPrev;
        if (layer->m_visible)
        {
            // The depth is set before the begin script here, so what that script draws lies at the
            // layer's depth; EventOnLayer sets it after the script.
            SetLayerDepth(layer);
            SetLayerShader(layer->m_shaderID);
            ExecuteLayerScript(layer->m_id, layer->m_beginScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
            DrawLayerElements(rect, layer);
            ExecuteLayerScript(layer->m_id, layer->m_endScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
            ResetLayerShader(layer->m_shaderID);
        }
        layer = previous;
    }
    Graphics::Flush();
}

void DoSlowDrawRoom(const tagQXRECT& rect)
{
    CRoom* room = Run_Room;
    if (!room) return;
    // Merges three sequences that each run from the deepest to the nearest: instances, particle
    // depths and tiles. On equal depth an instance goes first, then particles, then the tile. With
    // an instance at 50, particles at 50 and a tile at 60, the order is tile, instance, particles.
    float particle = ParticleSystem_LargestDepth();
    CInstance* instance = NextLegacyInstance(room->m_Active.m_pLast);
    int32_t tile = 0;
    auto nextTile = [&]
    {
        // Leaves `tile` on the next visible tile or at the count; it must run after every step so
        // that a hidden tile's depth never takes part in the comparison.
        while (tile < room->m_tileCount && !room->m_pTiles[tile].visible)
            ++tile;
    };
    nextTile();
    for (;;)
    {
        const bool hasParticle = particle > kNoParticleDepth;
        const bool hasTile = tile < room->m_tileCount;
        if (!instance && !hasParticle && !hasTile) break;
        // The 0 stands in for a missing candidate and is never compared, because each test first
        // checks that the candidate exists.
        const float instanceDepth = instance ? instance->m_depth : 0.0f;
        const float tileDepth = hasTile ? room->m_pTiles[tile].depth : 0.0f;
        const bool instanceFirst = instance && (!hasParticle || instanceDepth >= particle) &&
                                   (!hasTile || instanceDepth >= tileDepth);
        if (instanceFirst)
        {
            // Saved before the draw event can unlink the instance; the search for the next
            // drawable one then starts there, after the event, and sees flags the event changed.
            CInstance* previous = instance->m_pPrev;
            SetLegacyDepth(instanceDepth);
            DrawInstance(instance);
            instance = NextLegacyInstance(previous);
        }
        else if (hasParticle && (!hasTile || particle >= tileDepth))
        {
            GR_3D_Set_Depth(std::min(particle, kLegacyMaxDepth));
            ParticleSystem_DrawDepth(particle);
            // The whole depth was drawn in one call, so the walk steps to the next particle depth;
            // the loop relies on these falling until kNoParticleDepth is reached.
            particle = ParticleSystem_NextDepth(particle);
        }
        else
        {
            DrawLegacyTile(room->m_pTiles[tile], rect);
            ++tile;
            nextTile();
        }
    }
    Graphics::Flush();
}

void DrawInstancesOnly(const tagQXRECT&)
{
    CRoom* room = Run_Room;
    if (!room) return;
    for (CInstance* instance = NextLegacyInstance(room->m_Active.m_pLast); instance;)
    {
        CInstance* previous = instance->m_pPrev;
        // Outside 3-D mode the drawing order alone decides what covers what, so the depth call is
        // saved.
        if (GR_3DMode) SetLegacyDepth(instance->m_depth);
        DrawInstance(instance);
        instance = NextLegacyInstance(previous);
    }
}

void DrawInstancesParticlesOnly(const tagQXRECT&)
{
    CRoom* room = Run_Room;
    if (!room) return;
    float particle = ParticleSystem_LargestDepth();
    CInstance* instance = NextLegacyInstance(room->m_Active.m_pLast);
    while (instance || particle > kNoParticleDepth)
    {
        // Strictly greater: at equal depth the instance is drawn before the particles, as in the
        // full merge.
        if (particle > kNoParticleDepth && (!instance || particle > instance->m_depth))
        {
            if (GR_3DMode) GR_3D_Set_Depth(std::min(particle, kLegacyMaxDepth));
            ParticleSystem_DrawDepth(particle);
            particle = ParticleSystem_NextDepth(particle);
            continue;
        }
        CInstance* previous = instance->m_pPrev;
        if (GR_3DMode) SetLegacyDepth(instance->m_depth);
        DrawInstance(instance);
        instance = NextLegacyInstance(previous);
    }
}

void DrawInstance(CInstance* instance)
{
    // A Draw event replaces the default drawing altogether: its instance shows a sprite only if
    // the event draws one.
    if (HasEvent(instance, EVENT_DRAW, EVENT_DRAW_NORMAL))
    {
        // A skeleton drawn by the event (draw_self) is this instance's, and raises its events.
        SkeletonDrawScope scope(instance);
        Perform_Event(instance, instance, EVENT_DRAW, EVENT_DRAW_NORMAL);
        return;
    }
    CSprite* sprite = Sprite_Data(instance->m_SpriteIndex);
    if (!sprite) return;
    if (instance->m_InstFlags & INSTANCE_PLAIN_DRAW)
        sprite->DrawSimple(instance);
    else
        sprite->Draw(instance);
}

void ExecuteDrawEvent(const tagQXRECT& rect, int32_t type, int32_t subtype)
{
    // The layer depth is set and there is no clear to make, the two points in which this differs
    // from the pre-draw form.
    RunDrawEventInOrder(rect, type, subtype, true, nullptr);
}

bool ExecutePreDrawEvent(const tagQXRECT& rect, int32_t type, int32_t subtype, bool clear)
{
    PendingClear pending;
    pending.pending = clear;
    // Without a depth change, as this runs before the room's own view is set up. The result is
    // true only if the clear was owed and some instance really ran the event.
    RunDrawEventInOrder(rect, type, subtype, false, &pending);
    return pending.done;
}

void ExecuteLayerScript(int32_t layerId, const RValue& script, int32_t type, int32_t subtype)
{
    const uint32_t kind = KIND_RValue(&script);
    // An undefined value, like index -1 further down, means that the layer has no script.
    if (kind == VALUE_UNDEFINED) return;
    // A callable object is called on the host instance and returns early: the event globals and
    // the script instance's layer are not set for it.
    if (kind == VALUE_OBJECT)
    {
        RValue result{};
        SetUndefined(&result);
        Call_RValue(g_CM.HostInstance(), &result, &script, 0, nullptr);
        FREE_RValue(&result);
        return;
    }
    const int32_t index = QXGetInt32(&script, 0);
    if (index == -1) return;
    CurrentEventScope scope;
    // While the script runs this holds the layer's id, not an object index.
    Current_Object = layerId;
    Current_Event_Type = type;
    Current_Event_Number = subtype;
    CInstance* self = nullptr;
    if (g_fIsJSProject)
        self = AsInstance(g_pGlobal);
    else
    {
        self = CLayerManager::GetScriptInstance();
        // The shared script instance is placed on the layer for the length of the call, so the
        // script can find out which layer it runs for.
        self->m_InstFlags |= INSTANCE_ON_LAYER;
        self->m_LayerID = layerId;
    }
    struct LeaveLayer
    {
        CInstance* instance;
        bool onLayer;
        // Being a destructor, this also runs when the script throws; otherwise the shared instance
        // would stay tied to this layer.
        ~LeaveLayer()
        {
            if (!onLayer || !instance) return;
            instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
            instance->m_LayerID = -1;
        }
    } leave{self, !g_fIsJSProject};
    RValue result{};
    SetUndefined(&result);
    try
    {
        Script_Perform(index, self, self, 0, &result, nullptr);
    }
    catch (...)
    {
        // The result may own memory, so it is released on the failing path too before the error
        // goes on to the caller.
        FREE_RValue(&result);
        throw;
    }
    FREE_RValue(&result);
}

void SetLayerShader(int32_t shader)
{
    if (shader != -1) Shader_Select(shader);
}

void ResetLayerShader(int32_t shader)
{
    if (shader == -1) return;
    // Queued geometry must be drawn while the layer's shader is still selected, or it would come
    // out with the default one.
    Graphics::Flush();
    Shader_Select(-1);
}

void Draw_Room_SetSize()
{
    CRoom* room = Run_Room;
    if (!room) return;
    // Port edges are whole numbers: a port anywhere in the 32-bit range ends past it, then the
    // display holds the region.
    int64_t right = room->m_width, bottom = room->m_height;
    if (room->m_enableViews)
    {
        // With views on, the region is the farthest right and bottom edge of the visible ports, at
        // least 8 by 8 even if none is visible. Ports at x 0 and x 640, both 640 wide, give a
        // width of 1280.
        right = bottom = 8;
        for (const CViewVT* view : room->m_pViews)
        {
            if (!view || !view->visible) continue;
            // Added as 64-bit numbers, so a port near the 32-bit limit cannot wrap round to a
            // negative edge.
            right = std::max(right, int64_t(view->xport) + view->wport);
            bottom = std::max(bottom, int64_t(view->yport) + view->hport);
        }
    }
    const auto width = int32_t(std::min<int64_t>(right, Graphics_DisplayWidth()));
    const auto height = int32_t(std::min<int64_t>(bottom, Graphics_DisplayHeight()));
    // The region is set only when a side differs, so an unchanged size costs no device call.
    if (width != GR_Window_Get_Region_Width() || height != GR_Window_Get_Region_Height())
        GR_D3D_Set_Region(width, height);
}

// Draws a surface stretched over an area of the device, with bars when the aspect is kept. The
// vertical offset comes before the horizontal one in the parameters. The display globals are
// updated only with `setStates`.
void RenderSurface_AspectAdjusted(int32_t surface, int32_t top, int32_t left, int32_t width, int32_t height,
                                  bool keepAspect, bool, bool setStates)
{
    Graphics::Flush();
    if (GR_Surface_Get_Texture(surface) < 0) return;
    if (setStates)
    {
        // Kept on the state stack so the GUI that follows draws with the game's states.
        g_States.SaveStates();
        for (eRenderState state : {eRS_CullMode, eRS_ZEnable, eRS_Lighting, eRS_FogEnable,
                                   eRS_AlphaBlendEnable, eRS_AlphaTestEnable, eRS_StencilEnable})
            g_States.SetRenderState(state, 0);
    }
    float x = 0, y = 0, w = float(width), h = float(height);
    if (keepAspect)
    {
        const float ratio =
            GR_Ratio(float(GR_Surface_Get_Width(surface)), float(GR_Surface_Get_Height(surface)));
        // The area is too wide for the surface: with ratio 4/3 in 1920 by 1080, 1920 / (4/3) is
        // 1440, above 1080, so the width becomes 1440 and x 240. The other branch handles an area
        // that is too tall. A ratio of 0 or less fills the whole area.
        if (ratio > 0 && h < w / ratio)
        {
            w = ratio * h;
            x = (float(width) - w) / 2;
        }
        else if (ratio > 0 && h > w / ratio)
        {
            h = w / ratio;
            y = (float(height) - h) / 2;
        }
    }
    const float drawnLeft = float(left) + x;
    GR_Surface_DrawStretched(surface, drawnLeft, float(top) + y, w, h, 0xFFFFFF, 1);
    // Sent while the states set above still hold; after the restore the surface would be drawn
    // with the game's blending and tests.
    Graphics::Flush();
    if (!setStates) return;
    g_WindowClientX = TruncToInt32(drawnLeft);
    g_WindowClientY = 0;
    // The horizontal limits leave out the side bars: in the 1920 by 1080 example with left 0 they
    // are 240 and 1680.
    g_Display_x1 = drawnLeft;
    g_Display_x2 = drawnLeft + w;
    g_Display_y1 = 0;
    g_Display_y2 = float(g_DeviceHeight);
    g_States.RestoreStates();
    g_States.Force();
}

void DrawHardwareCursor(float x, float y, float alpha)
{
    if (!g_MouseCursor) return;
    auto* quad = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, g_MouseCursor, kVertexFormatTextured, 6));
    if (!quad) return;
    // White with the given alpha in the top byte, so the texture keeps its own colours.
    const uint32_t colour = (uint32_t(ConvertAlpha(alpha)) << 24) | 0xFFFFFFu;
    // A fixed square of 64 units centred on the point: (100, 100) covers 68 to 132 both ways.
    const float left = x - 32, top = y - 32, right = x + 32, bottom = y + 32;
    // Two triangles share the diagonal from top left to bottom right, so those two corners appear
    // twice and four corners take six vertices.
    quad[0] = {left, top, 1, colour, 0, 0};
    quad[1] = {right, top, 1, colour, 1, 0};
    quad[2] = {right, bottom, 1, colour, 1, 1};
    quad[3] = {right, bottom, 1, colour, 1, 1};
    quad[4] = {left, bottom, 1, colour, 0, 1};
    quad[5] = {left, top, 1, colour, 0, 0};
}
