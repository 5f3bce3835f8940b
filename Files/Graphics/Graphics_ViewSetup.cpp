// The camera set-ups of drawing: the default camera's cache, a camera set to a view rectangle,
// and the GUI view.
#include "Files/Graphics/Graphics_ViewSetup.h"

#include <array>
#include <cmath>

#include "Files/Base/Saturate.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Variable/Variable_Class.h"
#include "Files/Variable/Variable_GameState.h"

// Identity until ApplyGUITransform first stores an inverse here.
qxMatrix g_ScreenToGUITransform = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace
{
constexpr int32_t kCachedCameras = 16;
constexpr float kDegToRad = 0.017453294f;

// The slots of the default camera's cache, made at first use and kept for the run.
std::array<CCamera, kCachedCameras>& CachedDefaultCameras()
{
    static std::array<CCamera, kCachedCameras> cameras;
    return cameras;
}

bool Near(float a, float b)
{
    // The difference is taken in double so that it isn't rounded to float first. The limit is
    // inclusive, and NaN matches nothing.
    return std::fabs(double(a) - double(b)) <= g_KSCMathEpsilon;
}

} // namespace

// A hit also refreshes the slot's stamp, which protects it from eviction. The result points into
// the cache, where a later CacheCamera may overwrite it, so UpdateCamera copies from it at once.
CCamera* FindCachedCamera(float x, float y, float width, float height, float angle)
{
    for (CCamera& camera : CachedDefaultCameras())
    {
        // An emptied slot still holds its old rectangle, so the marker has to be tested before the
        // values.
        if (camera.m_targetInstance == -1) continue;
        if (Near(camera.m_viewHeight, height) && Near(camera.m_viewWidth, width) && Near(camera.m_viewX, x) &&
            Near(camera.m_viewY, y) && Near(camera.m_viewAngle, angle))
        {
            camera.m_targetInstance = GraphicsPerf::ms_frameCount;
            return &camera;
        }
    }
    return nullptr;
}

void CacheCamera(const CCamera* source)
{
    if (!source) return;
    auto& cameras = CachedDefaultCameras();
    const int32_t frame = GraphicsPerf::ms_frameCount;
    int32_t chosen = -1;
    for (int32_t i = 0; i < kCachedCameras && chosen < 0; ++i)
        if (cameras[size_t(i)].m_targetInstance == -1) chosen = i;
    if (chosen < 0)
    {
        // Slot 0 stamped ahead of the frame counts as the next frame's, and is then kept.
        const bool slot0Ahead = cameras[0].m_targetInstance > frame;
        // The search for the oldest stamp starts from slot 0, in 64 bits so that frame + 1 can't
        // overflow. At frame 100 with slot 0 stamped 105, best starts at 101 and a slot stamped
        // 100 or lower wins. The strict comparison gives ties to the lower index.
        int64_t best = slot0Ahead ? int64_t(frame) + 1 : cameras[0].m_targetInstance;
        chosen = 0;
        for (int32_t i = 1; i < kCachedCameras; ++i)
        {
            if (cameras[size_t(i)].m_targetInstance < best)
            {
                best = cameras[size_t(i)].m_targetInstance;
                chosen = i;
            }
        }
        // No other slot was older than the next frame, so the new set-up is not cached at all.
        if (chosen == 0 && slot0Ahead) return;
    }
    CCamera& slot = cameras[size_t(chosen)];
    slot.m_targetInstance = frame;
    slot.CopyFrom(*source);
}

void ClearCachedCameras()
{
    // Only the stamps are reset; the slots keep their contents until they are reused.
    for (CCamera& camera : CachedDefaultCameras())
        camera.m_targetInstance = -1;
}

// A 2D camera takes a cached set-up or builds one and caches it. Other cameras get a perspective
// view computed here, which bypasses the cache and also updates the global view area.
void UpdateCamera(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (!camera) return;
    if (camera->Is2D())
    {
        if (const CCamera* cached = FindCachedCamera(x, y, width, height, angle))
        {
            // The hit replaces the camera's state by the cached one, so Build2DView is skipped and
            // only applying remains.
            camera->CopyFrom(*cached);
            camera->ApplyMatrices();
            return;
        }
        camera->m_viewX = x;
        camera->m_viewY = y;
        camera->m_viewWidth = width;
        camera->m_viewHeight = height;
        camera->m_viewAngle = angle;
        camera->Build2DView(x + width / 2, y + height / 2);
        camera->ApplyMatrices();
        // Caching comes after Build2DView so that a later hit copies a camera that has already
        // been built.
        CacheCamera(camera);
        return;
    }
    const float cx = x + width / 2, cy = y + height / 2;
    const float radians = -angle * kDegToRad;
    qxMatrix view, projection;
    // The eye stands one view width from the room plane, which together with a frustum 1 wide at
    // distance 1 shows exactly that width at depth 0.
    qxMatrix::LookAtLH(view, qxVector3{cx, cy, -width}, qxVector3{cx, cy, 0},
                       qxVector3{std::sin(radians), std::cos(radians), 0});
    // The negative height flips the picture vertically. A 640 by 480 view gives -0.75, and a width
    // of 0 gives 0 instead of a division by zero.
    qxMatrix::PerspectiveLH(projection, 1, -GR_Ratio(height, width), 1, 32000);
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    camera->ApplyMatrices();
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = width;
    g_ViewAreaH = height;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, width, height, angle);
}

void UpdateDefaultCamera(float x, float y, float width, float height, float angle)
{
    // If the manager has no such camera, UpdateCamera ignores the null, but the ID is still made
    // active below.
    UpdateCamera(x, y, width, height, angle, g_CM.GetCamera(g_DefaultCameraID));
    g_CM.SetActiveCamera(g_DefaultCameraID);
}

void CalcGUITransformMat(qxMatrix& view, qxMatrix& inverse, float& xscale, float& yscale, float& xoffset,
                         float& yoffset)
{
    const qxMatrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    view = inverse = identity;
    const bool noSurface = g_ApplicationSurface == kNoApplicationSurface;
    // An explicit GUI size of 0 or more wins; otherwise the application surface supplies the size,
    // or the device when there is no such surface.
    const float guiWidth = g_GUI_Width >= 0 ? float(g_GUI_Width)
                           : noSurface      ? float(g_DeviceWidth)
                                            : float(GR_Surface_Get_Width(g_ApplicationSurface));
    const float guiHeight = g_GUI_Height >= 0 ? float(g_GUI_Height)
                            : noSurface       ? float(g_DeviceHeight)
                                              : float(GR_Surface_Get_Height(g_ApplicationSurface));
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    if (g_GUI_Maximise)
    {
        // This is the initial value of the offset globals and means that no offset was set. As a
        // power of two it is exact in float, so comparing with == is reliable.
        constexpr float kNoOffset = 2147483648.0f;
        xoffset = (g_GUI_Xoffset == kNoOffset ? 0.0f : g_GUI_Xoffset) - std::floor(float(g_DeviceWidth) / 2);
        yoffset = (g_GUI_Yoffset == kNoOffset ? 0.0f : g_GUI_Yoffset) - std::floor(float(g_DeviceHeight) / 2);
        xscale = g_GUI_X_Scale;
        yscale = g_GUI_Y_Scale;
    }
    else
    {
        // The GUI is stretched over the picture area and centred on the origin. With a 1280 wide
        // area and a 640 wide GUI, xscale is 2 and xoffset -640, so GUI x from 0 to 640 lands on
        // -640 to 640.
        xscale = GR_Ratio(float(right - left), guiWidth);
        yscale = GR_Ratio(float(bottom - top), guiHeight);
        xoffset = -std::floor(float(right - left) / 2);
        yoffset = -std::floor(float(bottom - top) / 2);
    }
    view.m[0] = xscale;
    view.m[5] = yscale;
    view.m[12] = xoffset;
    view.m[13] = yoffset;
    // This puts GUI depth 0 halfway into the 1 to 32000 range of the projection SetGuiView sets.
    view.m[14] = 16000;
    inverse.m[0] = GR_Ratio(1, xscale);
    inverse.m[5] = GR_Ratio(1, yscale);
    // Window coordinates start at the top left while the view is centred, hence the added half
    // device size. In the example above this element is 0 and m[0] is 0.5, so window x 1280
    // becomes GUI x 640.
    inverse.m[12] = -GR_Ratio(float(g_DeviceWidth) / 2 + xoffset, xscale);
    inverse.m[13] = -GR_Ratio(float(g_DeviceHeight) / 2 + yoffset, yscale);
    inverse.m[14] = -1;
}

namespace
{
// The GUI transform as the view matrix; the room extents become the GUI area the window shows.
void ApplyGUITransform()
{
    qxMatrix view, inverse;
    float xscale = 1, yscale = 1, xoffset = 0, yoffset = 0;
    CalcGUITransformMat(view, inverse, xscale, yscale, xoffset, yoffset);
    Graphics::SetMatrix(eMatrixView, view.m);
    g_ScreenToGUITransform = inverse;
    const float w = float(g_DeviceWidth), h = float(g_DeviceHeight);
    // Rounding outward keeps partly visible GUI pixels inside the extents. These are the same
    // window edges as seen from the centre: -640 and 640 become 0 and 640 with scale 2 and offset
    // -640.
    g_roomExtents.left = TruncToInt32(std::floor(GR_Ratio(-w / 2 - xoffset, xscale)));
    g_roomExtents.right = TruncToInt32(std::ceil(GR_Ratio(w / 2 - xoffset, xscale)));
    g_roomExtents.top = TruncToInt32(std::floor(GR_Ratio(-h / 2 - yoffset, yscale)));
    g_roomExtents.bottom = TruncToInt32(std::ceil(GR_Ratio(h / 2 - yoffset, yscale)));
    DirtyRoomExtents();
}
} // namespace

void Calc_GUI_Scale()
{
    ApplyGUITransform();
}

void SetGuiView()
{
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    qxMatrix projection;
    // One unit equals one window pixel with the origin in the centre, which is what the centred
    // offsets of CalcGUITransformMat assume.
    qxMatrix::OrthoLH(projection, float(g_DeviceWidth),
                      -(float(g_DeviceHeight) * float(g_RenderTargetActive)), 1, 32000);
    g_ProjIsOrtho = true;
    g_ProjNear = 1;
    g_ProjFar = 32000;
    Graphics::SetMatrix(eMatrixProjection, projection.m);
    ApplyGUITransform();
}
