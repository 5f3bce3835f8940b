/*
 * Converts window positions to room and GUI positions and back, and keeps the window's settings. A
 * pointer position goes through AtWindow, which removes the letterbox and scales to the
 * application surface; ViewUnder then picks an entry of the view table and Convert maps the point
 * into the room. g_isTarn chooses between camera matrices and plain view rectangles throughout.
 * Entries must be filled by GR_Window_View_Define before they can convert anything. Requests to
 * the real window go through the replaceable g_WindowShell hooks, whose defaults mostly just
 * record them.
 */
#include "Files/Graphics/Graphics_Window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/RefString.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/IO/IO_State.h"

WindowView _views[kWindowViews];
// Number of entries whose defined flag is set; the define and undefine functions keep the two in
// step.
int32_t _views_count = 0;
int32_t g_ClientWidth = 0, g_ClientHeight = 0;
bool g_bUsingAppSurface = true, g_AppSurfaceEnabled = true;
int32_t wind_regionwidth = 0, wind_regionheight = 0;
int32_t g_WindowMinWidth = 0, g_WindowMaxWidth = 0, g_WindowMinHeight = 0, g_WindowMaxHeight = 0;
uint32_t g_OutsideViewColour = 0xFF000000u;
// Owned here and replaced by GR_Window_Set_Caption; null until the first caption.
char* g_pWindowCaption = nullptr;
bool wind_fullscreen = false;
int32_t g_DoReset = 0;
int32_t gMainWindowCursor = 0;
bool g_DontMoveWindow = false;
WindowShellRequests g_WindowShellRequests;
float g_DisplayScaleX = 1.0f, g_DisplayScaleY = 1.0f;
float g_DisplayOffsetX = 0.0f, g_DisplayOffsetY = 0.0f;
// A negative size means none was chosen, and the GUI then takes its size from the surface or
// device.
int32_t g_GUI_Width = -1, g_GUI_Height = -1;
bool g_GUI_Maximise = false;
// The value 2147483648 marks an offset that was never set; CalcGUITransformMat reads it as 0.
float g_GUI_Xoffset = 2147483648.0f, g_GUI_Yoffset = 2147483648.0f;
float g_GUI_X_Scale = 1.0f, g_GUI_Y_Scale = 1.0f;
bool g_InGUI_Zone = false;

ViewHooks ViewHooks::Default()
{
    // By default no room is running, so view lookups return -1 and conversions only remove the
    // letterbox offset.
    return {[](RunningRoomViews*) { return false; }, [](int32_t, float*, float*) { return false; }};
}
ViewHooks g_ViewHooks = ViewHooks::Default();

namespace
{
// The two factors differ only in sign because the conversions turn in opposite directions and undo
// each other.
constexpr float kWindowToRoomRadians = -0.017453292f;
constexpr float kRoomToWindowRadians = 0.017453292f;

int32_t Nearest(float value)
{
    return RoundToInt32(value);
}

int32_t Trunc(float value)
{
    return TruncToInt32(value);
}

// The default shell: the requests kept as plain state.
void NullSetWindowSize(int32_t width, int32_t height)
{
    // Stored as the region size, so GR_Window_Get_Region_Width and its partner report a request
    // right away.
    wind_regionwidth = width;
    wind_regionheight = height;
}
void NullSetWindowPosition(int32_t x, int32_t y)
{
    g_WindowShellRequests.x = x;
    g_WindowShellRequests.y = y;
}
void NullWindowCenter() {}
int32_t NullGetWindowX()
{
    return g_WindowShellRequests.x;
}
int32_t NullGetWindowY()
{
    return g_WindowShellRequests.y;
}
void NullSetMousePosition(int32_t x, int32_t y)
{
    g_WindowShellRequests.mouseX = x;
    g_WindowShellRequests.mouseY = y;
}
void NullShowMouseCursor(bool shown)
{
    g_WindowShellRequests.cursorShown = shown;
}
void NullPropagateGameName(const char*) {}
int32_t NullVisibleRects(double x1, double y1, double x2, double y2, double** rects)
{
    // Eight doubles: the visible part of the queried rectangle, then the whole display. The block
    // comes from malloc and passes to the caller. A failed allocation returns 0 with a null
    // pointer.
    auto* out = static_cast<double*>(std::malloc(8 * sizeof(double)));
    *rects = out;
    if (!out) return 0;
    const double right = g_DisplayWidth, bottom = g_DisplayHeight;
    // On a 1920 by 1080 display, the query (-100, 50) to (500, 2000) is clipped to (0, 50) to
    // (500, 1080). Without overlap the first four values are 0, and the function still returns 1.
    const bool overlap = x2 > 0 && y2 > 0 && x1 < right && y1 < bottom;
    out[0] = overlap ? std::fmax(0.0, x1) : 0;
    out[1] = overlap ? std::fmax(0.0, y1) : 0;
    out[2] = overlap ? std::fmin(right, x2) : 0;
    out[3] = overlap ? std::fmin(bottom, y2) : 0;
    out[4] = 0;
    out[5] = 0;
    out[6] = right;
    out[7] = bottom;
    return 1;
}

// The application surface's offset inside the drawable when it is letterboxed.
struct Letterbox
{
    int32_t x = 0, y = 0;
};

Letterbox LetterboxOffset()
{
    Letterbox off;
    // Without a kept aspect ratio or an application surface the picture fills the drawable, and
    // the offset stays 0.
    if (!g_KeepAspectRatio || !g_bUsingAppSurface) return off;
    const float appW = float(g_ApplicationWidth), appH = float(g_ApplicationHeight);
    const float a = GR_Ratio(appW, appH);
    const float dW = float(g_DeviceWidth), dH = float(g_DeviceHeight);
    // Tests whether the device is wider than the picture, which puts the bars at the sides. A 640
    // by 480 surface on a 1920 by 1080 device gives 1440 >= 1080, so the picture is 1440 wide and
    // x is (1920 - 1440) / 2 = 240.
    if (GR_Ratio(dW, a) >= dH)
        off.x = Trunc((dW - a * dH) * 0.5f);
    else
        off.y = Trunc((dH - GR_Ratio(appH, appW) * dW) * 0.5f);
    return off;
}

// A window position with what every view's conversion starts from: the letterbox offset and the
// position on the application surface.
struct WindowPoint
{
    int32_t x, y;
    Letterbox off;
    int32_t ax, ay;
};

WindowPoint AtWindow(int32_t windowX, int32_t windowY)
{
    WindowPoint p{windowX, windowY, LetterboxOffset(), 0, 0};
    // The client width without its two bars maps onto the application width. With a client width
    // of 1920, bars of 240, an application width of 640 and scale 1, window x 960 becomes 640 /
    // 1440 * 720 = 320.
    p.ax = Trunc(GR_Ratio(float(g_ApplicationWidth), float(g_ClientWidth - 2 * p.off.x) * g_DisplayScaleX) *
                 float(windowX - p.off.x));
    p.ay = Trunc(GR_Ratio(float(g_ApplicationHeight), float(g_ClientHeight - 2 * p.off.y) * g_DisplayScaleY) *
                 float(windowY - p.off.y));
    return p;
}

const WindowView* DefinedView(int32_t view)
{
    // The unsigned comparison also rejects negative indices, so callers may pass a view number
    // unchecked.
    if (uint32_t(view) >= uint32_t(kWindowViews) || !_views[view].defined) return nullptr;
    return &_views[view];
}

// Whether entry v (0-7) may be under the pointer: defined, its room view visible and drawn to the
// screen.
bool Candidate(const RunningRoomViews& room, int32_t v)
{
    if (!_views[v].defined) return false;
    const CViewVT* view = room.views[v];
    return view && view->visible && view->surface_id == -1;
}

// A window position to room position through an entry; false (nothing written) for a port of no
// size.
bool Convert(const WindowView& entry, const WindowPoint& p, int32_t& outX, int32_t& outY)
{
    // Both the division below and the callers depend on this: false means the outputs still hold
    // what the caller put there.
    if (entry.portWidth == 0 || entry.portHeight == 0) return false;
    // Ports may lie anywhere in the 32-bit range (a script sets them): the difference saturates.
    const int32_t px = SaturatingNarrow<int32_t>(int64_t(p.ax) - Trunc(entry.portX));
    const int32_t py = SaturatingNarrow<int32_t>(int64_t(p.ay) - Trunc(entry.portY));
    if (g_isTarn)
    {
        CCamera* camera = g_CM.GetCamera(entry.cameraId);
        if (!camera)
        {
            // Without a camera the result is the position relative to the port, unscaled.
            outX = px;
            outY = py;
            return true;
        }
        // The inverse read below is only current after a rebuild, so a dirty view is built first.
        if (camera->IsViewDirty()) camera->BuildView();
        // Maps the port onto -1 to 1, the range the inverse matrix expects; px 160 in a port 640
        // wide gives -0.5.
        const float nx = float(px) / entry.portWidth * 2 - 1;
        const float ny = float(py) / entry.portHeight * 2 - 1;
        const float* m = camera->GetInvViewProjMat().m;
        // The added 0.5 makes the truncation round to nearest for results that aren't negative.
        outX = Trunc(m[0] * nx + 0.5f + m[4] * ny + m[12]);
        outY = Trunc(m[1] * nx + 0.5f + m[5] * ny + m[13]);
        return true;
    }
    const float rx = float(px) * entry.viewWidth / entry.portWidth;
    const float ry = float(py) * entry.viewHeight / entry.portHeight;
    if (std::fabs(entry.angle) >= 0.0001f)
    {
        // The point is turned about the view's centre. In a 640 by 480 view at the origin with
        // angle 90, the point (640, 240) has dx 320 and dy 0; c is 0 and s is -1, so the room
        // position is (320, 560).
        const float hw = entry.viewWidth / 2, hh = entry.viewHeight / 2;
        const float dx = rx - hw, dy = ry - hh;
        const float a = entry.angle * kWindowToRoomRadians;
        const float c = std::cos(a), s = std::sin(a);
        outX = Nearest(dx * c + hw + dy * s + entry.viewX);
        outY = Nearest(dy * c + hh - dx * s + entry.viewY);
        return true;
    }
    outX = Nearest(rx + entry.viewX);
    outY = Nearest(ry + entry.viewY);
    return true;
}

// The view under a window position among entries 0-7, highest first, or -1; `lowest` gets the
// lowest candidate (-1 for none). With cameras a hit is the application position inside the port
// (no conversion needed); else the room position, converted on the way into (outX, outY), inside
// the area.
int32_t ViewUnder(const RunningRoomViews& room, const WindowPoint& p, int32_t& lowest, int32_t& outX,
                  int32_t& outY)
{
    lowest = -1;
    // Going from the highest index down lets the later view win where ports overlap.
    for (int32_t v = kRoomViewCount - 1; v >= 0; --v)
    {
        if (!Candidate(room, v)) continue;
        // Overwritten at every candidate, so after a full pass without a hit it holds the lowest
        // one.
        lowest = v;
        const WindowView& e = _views[v];
        if (g_isTarn)
        {
            // The right and bottom edges are excluded, so two ports side by side never both claim
            // the shared border.
            if (e.portX <= float(p.ax) && float(p.ax) < e.portX + e.portWidth && e.portY <= float(p.ay) &&
                float(p.ay) < e.portY + e.portHeight)
                return v;
            continue;
        }
        // Convert writes the outputs before the area is tested. After a miss they therefore keep
        // the last conversion that succeeded, which GR_Window_Views_Convert uses as its fallback.
        if (Convert(e, p, outX, outY) && e.viewX <= float(outX) && float(outX) < e.viewX + e.viewWidth &&
            e.viewY <= float(outY) && float(outY) < e.viewY + e.viewHeight)
            return v;
    }
    return -1;
}

// A room position on the application surface through an entry (area mode), before rounding.
void AreaToPort(const WindowView& entry, float x, float y, float& outX, float& outY)
{
    // The reverse of Convert's area mode: scale to port size first, then turn about the port's
    // centre. With equal 640 by 480 view and port at the origin and angle 90, room (320, 560)
    // returns to (640, 240).
    const float dx = GR_Ratio((x - entry.viewX) * entry.portWidth, entry.viewWidth);
    const float dy = GR_Ratio((y - entry.viewY) * entry.portHeight, entry.viewHeight);
    if (std::fabs(entry.angle) >= 0.01f)
    {
        const float hw = entry.portWidth / 2, hh = entry.portHeight / 2;
        const float a = entry.angle * kRoomToWindowRadians;
        const float c = std::cos(a), s = std::sin(a);
        outX = c * (dx - hw) + hw + s * (dy - hh) + entry.portX;
        outY = hh - s * (dx - hw) + c * (dy - hh) + entry.portY;
        return;
    }
    outX = dx + entry.portX;
    outY = dy + entry.portY;
}

// A room position on the application surface through an entry's camera; false without one.
bool CameraToPort(const WindowView& entry, float x, float y, int32_t& outX, int32_t& outY)
{
    const CCamera* camera = g_CM.GetCamera(entry.cameraId);
    if (!camera) return false;
    const float* m = camera->m_viewProjMat.m;
    const float cx = m[0] * x + m[4] * y + m[12];
    const float cy = m[1] * x + m[5] * y + m[13];
    // The point is taken at depth 0, and w is the perspective divisor. When it is 0, the ratio
    // helper yields 0 and the result is the centre of the port.
    const float w = m[3] * x + m[7] * y + m[15];
    const float inverse = GR_Ratio(1.0f, w);
    // Moves -1 to 1 onto the port: -0.5 in a port 640 wide gives (-0.25 + 0.5) * 640 = 160, plus
    // the port's origin.
    outX = Trunc((cx * 0.5f * inverse + 0.5f) * entry.portWidth + entry.portX);
    outY = Trunc((cy * 0.5f * inverse + 0.5f) * entry.portHeight + entry.portY);
    return true;
}
} // namespace

WindowShellHooks Window_DefaultShellHooks()
{
    return {
        NullSetWindowSize,    NullSetWindowPosition, NullWindowCenter,      NullGetWindowX,   NullGetWindowY,
        NullSetMousePosition, NullShowMouseCursor,   NullPropagateGameName, NullVisibleRects, [] {}};
}

WindowShellHooks g_WindowShell = Window_DefaultShellHooks();

// ---------------------------------------------------------------------------------------------
// The view table

void INITIALIZE_Graphics_Window()
{
    g_AppSurfaceEnabled = true;
    g_bUsingAppSurface = true;
    GR_View_Undefine_All();
}

void GR_View_Undefine_All()
{
    // Clearing the flag is enough, since the lookups test it before reading the rest of an entry.
    for (WindowView& view : _views)
        view.defined = false;
    _views_count = 0;
}

void GR_Window_View_Define(int32_t index, float portX, float portY, float portWidth, float portHeight,
                           float viewX, float viewY, float viewWidth, float viewHeight, float angle,
                           int32_t surfaceId, int32_t cameraId)
{
    if (uint32_t(index) >= uint32_t(kWindowViews)) return;
    WindowView& view = _views[index];
    // Redefining an entry replaces it without counting it twice, so the test must precede the
    // assignment that sets the flag.
    if (!view.defined) ++_views_count;
    // The fields are filled by position, and the view rectangle comes before the port here,
    // opposite to the parameter order.
    view = WindowView{true,  viewX,     viewY,      viewWidth, viewHeight, portX,
                      portY, portWidth, portHeight, angle,     surfaceId,  cameraId};
}

void GR_Window_View_UnDefine(int32_t index)
{
    if (uint32_t(index) >= uint32_t(kWindowViews)) return;
    // Undefining an entry twice leaves the count alone.
    if (_views[index].defined) --_views_count;
    _views[index].defined = false;
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool GR_Window_View_Convert(int32_t view, int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY)
{
    const WindowView* entry = DefinedView(view);
    // The outputs are untouched when the view is undefined or its port has no size, so callers
    // that need a default set it beforehand.
    return entry && Convert(*entry, AtWindow(windowX, windowY), outX, outY);
}

void GR_Window_View_Convert_World(int32_t view, float roomX, float roomY, int32_t& outX, int32_t& outY)
{
    // The rounded room position is the fallback result; it stands when the view is undefined, has
    // no size or, in camera mode, has no camera.
    outX = Nearest(roomX);
    outY = Nearest(roomY);
    const WindowView* entry = DefinedView(view);
    if (!entry || entry->viewWidth == 0 || entry->viewHeight == 0) return;
    if (g_isTarn)
    {
        CameraToPort(*entry, roomX, roomY, outX, outY);
        return;
    }
    float x = 0, y = 0;
    AreaToPort(*entry, roomX, roomY, x, y);
    outX = Nearest(x);
    outY = Nearest(y);
}

int32_t GR_Window_Views_Get_ID(int32_t windowX, int32_t windowY)
{
    RunningRoomViews room;
    if (!g_ViewHooks.runningRoom(&room)) return -1;
    int32_t lowest = -1, x = 0, y = 0;
    // Only the index matters here; positions that ViewUnder converts along the way are discarded.
    return ViewUnder(room, AtWindow(windowX, windowY), lowest, x, y);
}

void GR_Window_Views_Convert(int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY)
{
    const WindowPoint p = AtWindow(windowX, windowY);
    RunningRoomViews room;
    if (!g_ViewHooks.runningRoom(&room))
    {
        // Without a room there is nothing to scale to, so only the letterbox offset is removed.
        outX = windowX - p.off.x;
        outY = windowY - p.off.y;
        return;
    }
    int32_t lowest = -1;
    const int32_t hit = ViewUnder(room, p, lowest, outX, outY);
    if (g_isTarn && hit >= 0)
    {
        // In camera mode ViewUnder tests the port without converting, so the conversion still has
        // to be done. A hit implies a port with a size, so the outputs are written.
        Convert(_views[hit], p, outX, outY);
        return;
    }
    if (g_isTarn && lowest >= 0)
    {
        // No view is hit: the outputs are the last conversion written trying the candidates
        // from the highest down, the lowest one's unless its port has no size.
        for (int32_t v = lowest; v < kRoomViewCount; ++v)
            if (Candidate(room, v) && Convert(_views[v], p, outX, outY)) return;
        return;
    }
    if (lowest >= 0) return; // area mode: the conversion of the view hit, else of the lowest one
    // With no candidate view the whole room is taken to fill the picture: a room 1000 wide in a
    // client 500 wide without bars turns window x 100 into 200.
    outX = Trunc(GR_Ratio(float(windowX - p.off.x) * float(room.width), float(g_ClientWidth - 2 * p.off.x)));
    outY =
        Trunc(GR_Ratio(float(windowY - p.off.y) * float(room.height), float(g_ClientHeight - 2 * p.off.y)));
}

int32_t GR_Window_View_Mouse_Get_X(int32_t view)
{
    // The zeros are what the caller gets when the view can't convert.
    int32_t x = 0, y = 0;
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], x, y);
    return x;
}

int32_t GR_Window_View_Mouse_Get_Y(int32_t view)
{
    int32_t x = 0, y = 0;
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], x, y);
    return y;
}

void GR_Window_Views_Mouse_Get_XY(int32_t device, int32_t& x, int32_t& y)
{
    x = y = 0;
    if (uint32_t(device) >= uint32_t(kInputDevices)) return;
    RunningRoomViews room;
    if (!g_ViewHooks.runningRoom(&room))
    {
        // Without a room the raw window position is returned, letterbox offset included, unlike
        // GR_Window_Views_Convert.
        x = g_MousePosX[device];
        y = g_MousePosY[device];
        return;
    }
    GR_Window_Views_Convert(g_MousePosX[device], g_MousePosY[device], x, y);
}

int32_t GR_Window_Views_Mouse_Get_X(int32_t device)
{
    int32_t x = 0, y = 0;
    GR_Window_Views_Mouse_Get_XY(device, x, y);
    return x;
}

int32_t GR_Window_Views_Mouse_Get_Y(int32_t device)
{
    int32_t x = 0, y = 0;
    GR_Window_Views_Mouse_Get_XY(device, x, y);
    return y;
}

int32_t GR_Window_Mouse_Get_X()
{
    return g_MousePosX[0];
}

int32_t GR_Window_Mouse_Get_Y()
{
    return g_MousePosY[0];
}

void GR_Window_View_Mouse_Set(int32_t view, float roomX, float roomY)
{
    const WindowView* entry = DefinedView(view);
    if (!entry || entry->viewWidth == 0 || entry->viewHeight == 0) return;
    int32_t x = 0, y = 0;
    // Camera mode shares the world conversion, including its fallback to the rounded room position
    // when the camera is missing.
    if (g_isTarn)
        GR_Window_View_Convert_World(view, roomX, roomY, x, y);
    else
    {
        float fx = 0, fy = 0;
        AreaToPort(*entry, roomX, roomY, fx, fy);
        // Area mode truncates where GR_Window_View_Convert_World rounds: 10.7 becomes 10 here and
        // 11 there.
        x = Trunc(fx);
        y = Trunc(fy);
    }
    GR_Window_Mouse_Set(x, y);
}

void GR_Window_Views_Mouse_Set(float roomX, float roomY)
{
    for (int32_t v = 0; v < kWindowViews; ++v)
        if (_views[v].defined)
        {
            // Only the lowest defined view is used. The loop ends after it even when that view has
            // no size and the pointer stays put.
            GR_Window_View_Mouse_Set(v, roomX, roomY);
            return;
        }
}

void Get_FullScreenOffset(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    const float dW = float(g_DeviceWidth), dH = float(g_DeviceHeight);
    // The results are the edges of the picture, not margins, and default to the whole device.
    left = top = 0;
    right = g_DeviceWidth;
    bottom = g_DeviceHeight;
    if (!g_KeepAspectRatio || !g_bUsingAppSurface) return;
    const float appW = float(g_ApplicationWidth), appH = float(g_ApplicationHeight);
    const float a = GR_Ratio(appW, appH);
    if (GR_Ratio(dW, a) >= dH)
    {
        left = Trunc((dW - a * dH) * 0.5f);
        // Measured from the truncated left edge, so the width stays that of the picture. A 640 by
        // 480 surface on a 1920 by 1080 device gives left 240 and right 240 + 1440 = 1680.
        right = Trunc(float(left) + a * dH);
        return;
    }
    const float inverse = GR_Ratio(appH, appW);
    top = Trunc((dH - inverse * dW) * 0.5f);
    bottom = Trunc(float(top) + inverse * dW);
}

void GR_Window_GUI_Convert(int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY)
{
    // The arithmetic is done in 64 bits because position times GUI size can exceed 32. A GUI 640
    // wide on a device 1280 wide turns x 300 into 300 * 640 / 1280 = 150; the division truncates
    // toward zero.
    const int64_t gw = g_GUI_Width < 0 ? g_DeviceWidth : g_GUI_Width;
    const int64_t gh = g_GUI_Height < 0 ? g_DeviceHeight : g_GUI_Height;
    const int64_t x = int64_t(windowX) - TruncToInt32(g_DisplayOffsetX);
    const int64_t y = int64_t(windowY) - TruncToInt32(g_DisplayOffsetY);
    outX = g_DeviceWidth == 0 ? 0 : int32_t(x * gw / g_DeviceWidth);
    outY = g_DeviceHeight == 0 ? 0 : int32_t(y * gh / g_DeviceHeight);
}

// ---------------------------------------------------------------------------------------------
// Window settings

int32_t GR_Window_Get_Region_Width()
{
    return wind_regionwidth;
}

int32_t GR_Window_Get_Region_Height()
{
    return wind_regionheight;
}

// The shell forwards of the size limits do nothing on this platform: the resize handler reads
// the stored limits.
void GR_Window_Set_Min_Width(int32_t width)
{
    g_WindowMinWidth = width;
}

void GR_Window_Set_Max_Width(int32_t width)
{
    g_WindowMaxWidth = width;
}

void GR_Window_Set_Min_Height(int32_t height)
{
    g_WindowMinHeight = height;
}

void GR_Window_Set_Max_Height(int32_t height)
{
    g_WindowMaxHeight = height;
}

void GR_Window_Set_Color(uint32_t colour)
{
    // The stored colour is kept opaque, and the getter strips the alpha again, so 0x0000FF is held
    // as 0xFF0000FF and read back as 0x0000FF.
    g_OutsideViewColour = colour | 0xFF000000u;
}

uint32_t GR_Window_Get_Color()
{
    return g_OutsideViewColour & 0x00FFFFFFu;
}

void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GR_Window_Set_Position(x, y);
    GR_Window_Set_Size(width, height);
    // Raised even when GR_Window_Set_Size dropped a size that wasn't positive; the position has
    // been requested by then.
    g_DontMoveWindow = true;
}

void GR_Window_Set_Caption(const char* text, bool)
{
    QXStrFree(g_pWindowCaption);
    // A null text becomes an empty caption, so after the first call the stored pointer is a string
    // of its own and not the caller's buffer.
    g_pWindowCaption = QXStrDup(text ? text : "");
    g_WindowShell.propagateGameName(g_pWindowCaption);
}

const char* GR_Window_Get_Caption()
{
    // The string stays owned by this module and is valid only until the next caption is set.
    return g_pWindowCaption;
}

void GR_Window_Set_FullScreen(bool fullScreen)
{
    wind_fullscreen = fullScreen;
    // The switch is only recorded here, with a reset requested through the flag; the shell is not
    // called.
    g_DoReset = 1;
}

bool GR_Window_Get_FullScreen()
{
    return wind_fullscreen;
}

void GR_Window_Mouse_Set(int32_t x, int32_t y)
{
    g_WindowShell.setMousePosition(x, y);
}

void GR_Window_Center()
{
    g_WindowShell.windowCenter();
}

void GR_Window_Set_Position(int32_t x, int32_t y)
{
    g_WindowShell.setWindowPosition(x, y);
}

void GR_Window_Set_Size(int32_t width, int32_t height)
{
    // Both dimensions must be positive, or the whole request is dropped and the old size remains.
    if (width > 0 && height > 0) g_WindowShell.setWindowSize(width, height);
}

int32_t GR_Window_Get_X()
{
    return g_WindowShell.getWindowX();
}

int32_t GR_Window_Get_Y()
{
    return g_WindowShell.getWindowY();
}

int32_t GR_Display_Get_Visible_Rects(double x1, double y1, double x2, double y2, double** rects)
{
    *rects = nullptr;
    // The pointer is nulled first, so a hook that writes nothing leaves the caller with null and
    // not a stray address.
    return g_WindowShell.visibleRects(x1, y1, x2, y2, rects);
}

int32_t GR_Window_Get_Cursor()
{
    return gMainWindowCursor;
}

void GR_Window_Set_Cursor(int32_t kind)
{
    gMainWindowCursor = kind;
    // Kinds -1 and -5 hide the cursor and other values show it; the exact kind is kept only in
    // gMainWindowCursor.
    g_WindowShell.showMouseCursor(kind != -1 && kind != -5);
    // The observer is optional and is told after the state and the shell have been updated.
    if (g_GraphicsObserver.call) g_GraphicsObserver.call("GR_Window_Set_Cursor", kind);
}
