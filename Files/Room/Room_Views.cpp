/*
 * Keeps the window's views in step with the running room. Each drawn step first moves the visible
 * views, through their cameras or by following a target directly, and only then defines the window
 * views from the result, so what is drawn uses this step's positions. The same pass gathers the
 * bounds of the visible ports, from which the display scale is derived. Two hooks hand the room's
 * view data and a followed target's position to the renderer, and both report false when there is
 * nothing to give.
 */
#include "Files/Room/Room_Views.h"

#include <algorithm>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_GameState.h"

void CreateDefaultCamera()
{
    g_DefaultCameraID = g_CM.CreateCamera()->GetID();
}

namespace
{
// Current_View names a view while its camera updates, and is 0 again afterwards, also when the
// camera's script raises.
struct CurrentViewScope
{
    explicit CurrentViewScope(int32_t view) { Current_View = view; }
    ~CurrentViewScope() { Current_View = 0; }
    CurrentViewScope(const CurrentViewScope&) = delete;
    CurrentViewScope& operator=(const CurrentViewScope&) = delete;
};

// The first instance of a target that counts: not marked and not deactivated. Instance ids from
// 100000; below that the first counting instance of the object type (none when no type has that
// index).
CInstance* TargetInstance(int32_t target)
{
    constexpr uint32_t kSkipped = INSTANCE_MARKED | INSTANCE_DEACTIVATED;
    // A target of 100001 is looked up as one instance, while 5 means the first counting instance
    // of object type 5. A single instance that is marked or deactivated gives null, with no
    // fallback to another.
    if (target >= 100000)
    {
        CInstance* instance = CInstance::Find(target);
        return instance && !(instance->m_InstFlags & kSkipped) ? instance : nullptr;
    }
    const CObjectVT* type = Object_GetType(target);
    if (!type) return nullptr;
    for (const SLinkedListNode* node = type->m_Instances.m_pFirst; node; node = node->m_pNext)
        if (node->m_pObj && !(node->m_pObj->m_InstFlags & kSkipped)) return node->m_pObj;
    return nullptr;
}

void FollowWithView(CViewVT& view)
{
    FollowTarget(view.index, view.wview, view.hview, float(view.hborder), float(view.vborder),
                 float(view.hspeed), float(view.vspeed), view.xview, view.yview);
}
} // namespace

// With no running room `out` is left untouched, so callers must test the result first.
bool Room_RunningRoomViews(RunningRoomViews* out)
{
    const CRoom* room = Run_Room;
    if (!room) return false;
    out->width = room->m_width;
    out->height = room->m_height;
    out->viewsEnabled = room->m_enableViews;
    out->views = room->m_pViews;
    return true;
}

bool Room_ViewTargetPosition(int32_t target, float* x, float* y)
{
    CInstance* instance = TargetInstance(target);
    if (!instance) return false;
    // A stale bounding box is recomputed before the position is handed out; the position itself is
    // the instance's own x and y, not the centre of that box.
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    *x = instance->m_x;
    *y = instance->m_y;
    return true;
}

void UpdateViews()
{
    CRoom* room = Run_Room;
    if (!room) return;
    if (!room->m_enableViews)
    {
        // This path returns before the scales are computed, so they keep their previous values.
        for (int32_t v = 0; v < kRoomViewCount; ++v)
            GR_Window_View_UnDefine(v);
        return;
    }
    for (int32_t v = 0; v < kRoomViewCount; ++v)
    {
        CViewVT* view = room->m_pViews[v];
        if (!view || !view->visible) continue;
        if (!g_isTarn)
        {
            FollowWithView(*view);
            continue;
        }
        if (CCamera* camera = g_CM.GetCamera(view->cameraID))
        {
            // Lives for one loop pass, so Current_View is back to 0 before the next view is
            // handled.
            CurrentViewScope scope(v);
            camera->CameraUpdate();
        }
    }
    // The bounds start inside out, so the first visible port replaces all four.
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    bool anyVisible = false;
    for (int32_t v = 0; v < kRoomViewCount; ++v)
    {
        // Undefining every slot first keeps a view that is now hidden or missing from staying
        // defined from an earlier step. Visibility is tested again because the cameras have run
        // since the first loop.
        GR_Window_View_UnDefine(v);
        const CViewVT* view = room->m_pViews[v];
        if (!view || !view->visible) continue;
        GR_Window_View_Define(v, float(view->xport), float(view->yport), float(view->wport),
                              float(view->hport), view->xview, view->yview, view->wview, view->hview,
                              view->angle, view->surface_id, view->cameraID);
        anyVisible = true;
        left = std::min(left, float(view->xport));
        top = std::min(top, float(view->yport));
        right = std::max(right, float(view->xport) + float(view->wport));
        bottom = std::max(bottom, float(view->yport) + float(view->hport));
    }
    // Without a visible view the scales stay 1; ports spanning nothing give 0.
    g_DisplayScaleX = !anyVisible ? 1.0f : right == left ? 0.0f : float(g_ApplicationWidth) / (right - left);
    // The span includes gaps between ports: ports covering 0 to 200 and 280 to 480 span 480, so an
    // application height of 960 gives a scale of 2.
    g_DisplayScaleY = !anyVisible ? 1.0f : bottom == top ? 0.0f : float(g_ApplicationHeight) / (bottom - top);
}
