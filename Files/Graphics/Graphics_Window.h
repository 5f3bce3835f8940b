#pragma once
// Views and window geometry. The window view table holds the views defined on the window (room
// code refills entries 0-7 from the running room every step): for each, the room area it shows,
// the port it is drawn into on the application surface, its angle, surface and camera. Positions
// convert between the window (device pixels, where the mouse is measured), the application
// surface (where ports are measured, letterboxed inside the drawable when the aspect ratio is
// kept) and the room: with the newer data layout through the inverse view-projection of the
// view's camera, else through the view's area and angle. The window settings scripts change
// (caption, colour outside the views, size limits, full screen, cursor) are kept here and window
// operations go to the shell's entry points (g_WindowShell). A divisor of 0 (a minimised window,
// a view of no size) gives 0. Main thread only.
#include <cstdint>

struct WindowView
{
    bool defined = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0; // room area
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0; // on the application surface
    float angle = 0;                                           // degrees
    int32_t surfaceId = -1;                                    // -1: drawn to the screen
    int32_t cameraId = -1;                                     // -1: none
};

// One view slot of a room, as the room reads it from its record or scripts set it.
struct CViewVT
{
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1; // -1: no limit
    int32_t index = -1;               // followed object index, or an instance id from 100000
    int32_t surface_id = -1;          // the surface the view draws into, -1 none
    int32_t cameraID = -1;            // the view's camera, -1 none
};

// The view slots of a room.
constexpr int32_t kRoomViewCount = 8;

// What the renderer reads of the running room: its size in room pixels, whether its views are
// enabled, and its kRoomViewCount view slots (owned by the room, an empty slot null).
struct RunningRoomViews
{
    int32_t width = 0, height = 0;
    bool viewsEnabled = false;
    CViewVT* const* views = nullptr;
};

// The renderer's reach into the running room and its instances. The run installs the room
// module's; the defaults see no running room and no instance.
struct ViewHooks
{
    // Fills `out` from the running room; false (`out` untouched) while no room runs.
    bool (*runningRoom)(RunningRoomViews* out);
    // Where a view or camera follows `target` (an instance id from 100000, else an object index):
    // the position of its first instance that is neither marked nor deactivated, its bounding box
    // brought up to date; false when it has none.
    bool (*targetPosition)(int32_t target, float* x, float* y);

    static ViewHooks Default();
};
extern ViewHooks g_ViewHooks;

// Display and GUI settings: the display scale and offset the window views are measured by, the
// GUI size (-1: none set), maximising, offset (2^31: none set) and scale, and whether the GUI
// events are drawing. Room_Init resets them.
extern float g_DisplayScaleX, g_DisplayScaleY;   // 1.0
extern float g_DisplayOffsetX, g_DisplayOffsetY; // 0.0
extern int32_t g_GUI_Width, g_GUI_Height;        // -1
extern bool g_GUI_Maximise;
extern float g_GUI_Xoffset, g_GUI_Yoffset; // 2^31
extern float g_GUI_X_Scale, g_GUI_Y_Scale; // 1.0
extern bool g_InGUI_Zone;

constexpr int32_t kWindowViews = 32;
extern WindowView _views[kWindowViews];
extern int32_t _views_count; // defined entries

// The game view's size in device pixels (the shell keeps it equal to the drawable).
extern int32_t g_ClientWidth, g_ClientHeight;
// The room is drawn through the application surface (this frame; wanted).
extern bool g_bUsingAppSurface, g_AppSurfaceEnabled;
// Window settings: the region the shell sized the window to, the size limits the shell's resize
// handler reads, the colour outside the views (alpha always 0xFF), the caption (engine heap; null
// before the first), the wanted full-screen state, the reset request the frame loop acts on (2
// and more: partial resets counting down; 1: a full reset), the cursor kind, and whether a
// script placed the window.
extern int32_t wind_regionwidth, wind_regionheight;
extern int32_t g_WindowMinWidth, g_WindowMaxWidth, g_WindowMinHeight, g_WindowMaxHeight;
extern uint32_t g_OutsideViewColour;
extern char* g_pWindowCaption;
extern bool wind_fullscreen;
extern int32_t g_DoReset;
extern int32_t gMainWindowCursor;
extern bool g_DontMoveWindow;

// The shell's window entry points. The shell installs its own at start-up; the defaults keep each
// request as plain state: a window that is where and as large as it was last asked to be, a
// pointer that is where it was last warped to, one screen of the display's size.
struct WindowShellHooks
{
    void (*setWindowSize)(int32_t width, int32_t height);
    void (*setWindowPosition)(int32_t x, int32_t y);
    void (*windowCenter)();
    int32_t (*getWindowX)();
    int32_t (*getWindowY)();
    void (*setMousePosition)(int32_t x, int32_t y);
    void (*showMouseCursor)(bool shown);
    void (*propagateGameName)(const char* name);
    // The screen count; `*rects` gets 8 doubles per screen (malloc, freed by the caller with
    // free) or null for none.
    int32_t (*visibleRects)(double x1, double y1, double x2, double y2, double** rects);
    // A full graphics reset (GR_D3D_Reset) reaches the window: it enters or leaves full screen to
    // match wind_fullscreen and takes the swap interval of g_Sync.
    void (*graphicsReset)();
};
extern WindowShellHooks g_WindowShell;
WindowShellHooks Window_DefaultShellHooks();
// What the default hooks were last asked (for a shell without a window system).
struct WindowShellRequests
{
    int32_t x = 0, y = 0;
    int32_t mouseX = 0, mouseY = 0;
    bool cursorShown = true;
};
extern WindowShellRequests g_WindowShellRequests;

// Start-up: the application surface wanted and in use, the table empty.
void INITIALIZE_Graphics_Window();
void GR_View_Undefine_All();
// Fills entry `index` (above 31: nothing), counting it when it was not defined.
void GR_Window_View_Define(int32_t index, float portX, float portY, float portWidth, float portHeight,
                           float viewX, float viewY, float viewWidth, float viewHeight, float angle,
                           int32_t surfaceId, int32_t cameraId);
void GR_Window_View_UnDefine(int32_t index);

// Window position to room position through view `view`; nothing is written for a view above 31,
// undefined or with a port of no size. Answers whether the outputs were written.
bool GR_Window_View_Convert(int32_t view, int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY);
// Room position to application-surface position through view `view`; the outputs are the room
// position rounded when the view is above 31, undefined or shows an area of no size.
void GR_Window_View_Convert_World(int32_t view, float roomX, float roomY, int32_t& outX, int32_t& outY);
// The view under a window position: the highest of entries 0-7 that is defined, whose room view is
// visible and drawn to the screen, and that the position hits; -1 for none or without a room.
int32_t GR_Window_Views_Get_ID(int32_t windowX, int32_t windowY);
// Window position to room position through the view under it (the lowest candidate's conversion
// when none is hit; scaled over the whole room without candidates; the position less the
// letterbox without a room).
void GR_Window_Views_Convert(int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY);
// The mouse of device 0 through view `view` (0 when the view converts nothing).
int32_t GR_Window_View_Mouse_Get_X(int32_t view);
int32_t GR_Window_View_Mouse_Get_Y(int32_t view);
// The mouse of device 0-9 in room coordinates through the views while a room runs, else in
// window coordinates; 0 for another device.
int32_t GR_Window_Views_Mouse_Get_X(int32_t device);
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device);
void GR_Window_Views_Mouse_Get_XY(int32_t device, int32_t& x, int32_t& y);
// The window position of device 0.
int32_t GR_Window_Mouse_Get_X();
int32_t GR_Window_Mouse_Get_Y();
// Moves the pointer to where room position (x, y) shows through view `view` (nothing for a view
// above 31, undefined or of no area), or through the lowest defined view.
void GR_Window_View_Mouse_Set(int32_t view, float roomX, float roomY);
void GR_Window_Views_Mouse_Set(float roomX, float roomY);
// The application surface's rectangle in the drawable (device pixels, right and bottom
// exclusive).
void Get_FullScreenOffset(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
// Window position to GUI position (integer arithmetic).
void GR_Window_GUI_Convert(int32_t windowX, int32_t windowY, int32_t& outX, int32_t& outY);

int32_t GR_Window_Get_Region_Width();
int32_t GR_Window_Get_Region_Height();
// Store a size limit (the shell's resize handler reads them).
void GR_Window_Set_Min_Width(int32_t width);
void GR_Window_Set_Max_Width(int32_t width);
void GR_Window_Set_Min_Height(int32_t height);
void GR_Window_Set_Max_Height(int32_t height);
// The colour outside the views (0xBBGGRR; kept with alpha 0xFF).
void GR_Window_Set_Color(uint32_t colour);
uint32_t GR_Window_Get_Color();
void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Keeps a copy of `text` (null: the empty text) and hands it to the shell as the game's name.
void GR_Window_Set_Caption(const char* text, bool flag);
const char* GR_Window_Get_Caption();
// Asks for full screen (or not): the frame loop's next reset switches the window.
void GR_Window_Set_FullScreen(bool fullScreen);
bool GR_Window_Get_FullScreen();
void GR_Window_Mouse_Set(int32_t x, int32_t y);
void GR_Window_Center();
void GR_Window_Set_Position(int32_t x, int32_t y);
// Nothing unless both are above 0.
void GR_Window_Set_Size(int32_t width, int32_t height);
int32_t GR_Window_Get_X();
int32_t GR_Window_Get_Y();
// The screen count; `*rects` as WindowShellHooks::visibleRects.
int32_t GR_Display_Get_Visible_Rects(double x1, double y1, double x2, double y2, double** rects);
int32_t GR_Window_Get_Cursor();
// Kinds -1 and -5 hide the pointer over the window; every other kind shows it.
void GR_Window_Set_Cursor(int32_t kind);
