// The window view table and its conversions (through views' areas and through cameras), the
// letterbox, the GUI position, keeping the views each step, and the window settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CameraWorld.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/IO/IO_State.h"
#include "Files/Room/Room_Views.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/ScopedOverride.h"

namespace
{
// A converted position; (-12345, -12345) when nothing was written.
struct Point
{
    int32_t x = -12345, y = -12345;
    bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

// A 640 × 480 window showing a 640 × 480 application surface, the room 1000 × 800; window requests
// kept as plain state by the default entry points.
class WindowViews : public CameraWorld
{
protected:
    void SetUp() override
    {
        CameraWorld::SetUp();
        g_WindowShell = Window_DefaultShellHooks();
        g_isTarn = false;
        Graphics_SetDeviceSize(640, 480);
        g_ApplicationWidth = 640;
        g_ApplicationHeight = 480;
        g_KeepAspectRatio = false;
        g_bUsingAppSurface = true;
        g_DisplayScaleX = g_DisplayScaleY = 1;
        Run_Room->m_enableViews = true;
    }
    void TearDown() override
    {
        Graphics_SetDeviceSize(0, 0);
        g_ApplicationWidth = g_ApplicationHeight = 0;
        g_KeepAspectRatio = false;
        g_DisplayScaleX = g_DisplayScaleY = 1;
        g_MousePosX[0] = g_MousePosY[0] = 0;
        CameraWorld::TearDown();
    }

    // Room view v made visible with its port and area.
    static CViewVT& View(int32_t v, int32_t px, int32_t py, int32_t pw, int32_t ph, float x, float y, float w,
                         float h)
    {
        CViewVT& view = *Run_Room->m_pViews[v];
        view.visible = true;
        view.xport = px;
        view.yport = py;
        view.wport = pw;
        view.hport = ph;
        view.xview = x;
        view.yview = y;
        view.wview = w;
        view.hview = h;
        return view;
    }

    ScopedOverride<WindowShellHooks> m_shell{g_WindowShell};

    static Point Views(int32_t wx, int32_t wy)
    {
        Point p;
        GR_Window_Views_Convert(wx, wy, p.x, p.y);
        return p;
    }
    static Point Through(int32_t view, int32_t wx, int32_t wy)
    {
        Point p;
        GR_Window_View_Convert(view, wx, wy, p.x, p.y);
        return p;
    }
    static Point World(int32_t view, float x, float y)
    {
        Point p;
        GR_Window_View_Convert_World(view, x, y, p.x, p.y);
        return p;
    }
};

TEST_F(WindowViews, WithoutVisibleViewsTheWindowIsTheWholeRoom)
{
    UpdateViews(); // views enabled, none visible: nothing defined, the scales stay 1
    EXPECT_EQ(_views_count, 0);
    EXPECT_EQ(g_DisplayScaleX, 1);
    EXPECT_EQ(g_DisplayScaleY, 1);
    EXPECT_EQ(GR_Window_Views_Get_ID(320, 240), -1);
    EXPECT_EQ(Views(320, 240), (Point{500, 400}));
    // Without a running room: the window position itself.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Views(320, 240), (Point{320, 240}));
    g_MousePosX[3] = 7;
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(3), 7);
    Run_Room = room;
    // A minimised window divides by nothing.
    Graphics_SetDeviceSize(0, 0);
    EXPECT_EQ(Views(320, 240), (Point{0, 0}));
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(10), 0); // no such device
}

TEST_F(WindowViews, ThePointerConvertsThroughTheHighestVisibleViewUnderIt)
{
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(1, 0, 0, 320, 240, 500, 500, 320, 240);
    UpdateViews();
    EXPECT_EQ(_views_count, 2);
    EXPECT_EQ(GR_Window_Views_Get_ID(100, 100), 1);
    EXPECT_EQ(Views(100, 100), (Point{600, 600}));
    // Outside view 1's area the position falls through to view 0.
    EXPECT_EQ(GR_Window_Views_Get_ID(400, 300), 0);
    EXPECT_EQ(Views(400, 300), (Point{400, 300}));
    // A view drawn into a surface is never under the pointer; nor one the room hides.
    Run_Room->m_pViews[1]->surface_id = 3;
    EXPECT_EQ(GR_Window_Views_Get_ID(100, 100), 0);
    Run_Room->m_pViews[1]->surface_id = -1;
    Run_Room->m_pViews[1]->visible = false;
    EXPECT_EQ(GR_Window_Views_Get_ID(100, 100), 0);
    // Beyond every port no view is hit: the lowest candidate's conversion.
    Run_Room->m_pViews[1]->visible = true;
    View(0, 0, 0, 640, 480, 2000, 2000, 640, 480);
    UpdateViews();
    EXPECT_EQ(GR_Window_Views_Get_ID(700, 300), -1);
    EXPECT_EQ(Views(700, 300), (Point{2700, 2300}));
}

TEST_F(WindowViews, AreaModeTurnsPastItsThresholds)
{
    View(0, 0, 0, 1000, 1000, 0, 0, 100000, 100000);
    g_DisplayScaleX = g_DisplayScaleY = 1;
    Graphics_SetDeviceSize(1000, 1000);
    g_ApplicationWidth = g_ApplicationHeight = 1000;
    const struct
    {
        float angle;
        Point window;
        int32_t worldX;
    } cases[] = {
        {0, {0, 50000}, 0},
        {0.00005f, {0, 50000}, 0}, // below 0.0001: no turn either way
        {0.005f, {0, 49996}, 0},   // window to room turns from 0.0001, room to window from 0.01
        {0.02f, {0, 49983}, 35},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Run_Room->m_pViews[0]->angle = c.angle;
        UpdateViews();
        EXPECT_EQ(Through(0, 0, 500), c.window);
        EXPECT_EQ(World(0, 0, 1e7f).x, c.worldX);
    }
    // An undefined view converts nothing, or gives the room position rounded to even.
    EXPECT_EQ(Through(5, 1, 1), (Point{}));
    EXPECT_EQ(World(5, 2.5f, 3.5f), (Point{2, 4}));
    EXPECT_EQ(World(40, -2.5f, 7.2f), (Point{-2, 7}));
    EXPECT_EQ(GR_Window_View_Mouse_Get_X(5), 0);
}

TEST_F(WindowViews, CamerasConvertThroughTheirInverseViewProjection)
{
    g_isTarn = true;
    const CCamera* camera = Camera(100, 50, 320, 240);
    View(0, 0, 0, 640, 480, 100, 50, 320, 240).cameraID = camera->GetID();
    UpdateViews();
    EXPECT_EQ(Through(0, 0, 0), (Point{100, 50}));
    EXPECT_EQ(Through(0, 320, 240), (Point{260, 170}));
    EXPECT_EQ(World(0, 260, 170), (Point{320, 240}));
    EXPECT_EQ(GR_Window_Views_Get_ID(639, 479), 0);
    EXPECT_EQ(GR_Window_Views_Get_ID(639, 480), -1); // the port ends before 480
    // A view whose camera is gone converts to its port position.
    Run_Room->m_pViews[0]->cameraID = 9;
    UpdateViews();
    EXPECT_EQ(Through(0, 320, 240), (Point{320, 240}));
}

TEST_F(WindowViews, ALetterboxedSurfaceConvertsFromItsOwnRectangle)
{
    // A 16:9 window keeping the 4:3 surface's aspect: bars of 160 left and right.
    Graphics_SetDeviceSize(1280, 720);
    g_KeepAspectRatio = true;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    EXPECT_EQ((std::vector<int32_t>{left, top, right, bottom}), (std::vector<int32_t>{160, 0, 1120, 720}));
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    UpdateViews();
    EXPECT_EQ(Views(160, 0), (Point{0, 0}));
    EXPECT_EQ(Views(640, 360), (Point{320, 240}));
    // A 4:3 window keeps a 16:9 surface between bars above and below.
    Graphics_SetDeviceSize(640, 480);
    g_ApplicationWidth = 1280;
    g_ApplicationHeight = 720;
    Get_FullScreenOffset(left, top, right, bottom);
    EXPECT_EQ((std::vector<int32_t>{left, top, right, bottom}), (std::vector<int32_t>{0, 60, 640, 420}));
    g_bUsingAppSurface = false;
    Get_FullScreenOffset(left, top, right, bottom);
    EXPECT_EQ((std::vector<int32_t>{left, top, right, bottom}), (std::vector<int32_t>{0, 0, 640, 480}));
    g_bUsingAppSurface = true;
}

TEST_F(WindowViews, KeepingTheViewsSetsTheDisplayScaleFromThePortsSpan)
{
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(1, 640, 0, 320, 240, 0, 0, 320, 240);
    UpdateViews();
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 640.0f / 960);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 1);
    EXPECT_TRUE(_views[1].defined);
    EXPECT_EQ(_views[1].portX, 640);
    // Disabled views undefine the window's views 0-7 and leave the others.
    GR_Window_View_Define(9, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    Run_Room->m_enableViews = false;
    UpdateViews();
    EXPECT_EQ(_views_count, 1);
    EXPECT_TRUE(_views[9].defined);
    GR_Window_View_UnDefine(9);
    GR_Window_View_UnDefine(9);
    EXPECT_EQ(_views_count, 0);
}

// The update script of a view's camera runs with Current_View naming the view; a method runs
// with the host instance as self.
int32_t g_viewSeen = -1;
CInstance* g_selfSeen = nullptr;
void RecordView(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    g_viewSeen = Current_View;
    g_selfSeen = self;
}

TEST_F(WindowViews, CamerasUpdateWithTheirViewCurrent)
{
    g_isTarn = true;
    CCamera* camera = Camera(0, 0, 640, 480);
    View(2, 0, 0, 640, 480, 0, 0, 640, 480).cameraID = camera->GetID();
    const RValue method = ObjectValueOf(NewMethod(RecordView));
    camera->SetUpdateScript(method);
    g_CM.StartRoom(g_DummyObjectIndex);
    UpdateViews();
    EXPECT_EQ(g_viewSeen, 2);
    EXPECT_EQ(g_selfSeen, g_CM.HostInstance());
    EXPECT_EQ(Current_View, 0);
    g_CM.EndRoom();
}

TEST_F(WindowViews, GuiPositionsScaleFromTheDevice)
{
    Graphics_SetDeviceSize(1280, 720);
    g_GUI_Width = 320;
    g_GUI_Height = 180;
    int32_t x = 0, y = 0;
    GR_Window_GUI_Convert(640, 360, x, y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 90);
    g_GUI_Width = g_GUI_Height = -1; // the device's size
    GR_Window_GUI_Convert(640, 360, x, y);
    EXPECT_EQ(x, 640);
    Graphics_SetDeviceSize(0, 0);
    GR_Window_GUI_Convert(640, 360, x, y);
    EXPECT_EQ(x, 0);
}

TEST_F(WindowViews, WindowSettingsReachTheShell)
{
    GR_Window_Set_Color(0x123456);
    EXPECT_EQ(GR_Window_Get_Color(), 0x123456u);
    EXPECT_EQ(g_OutsideViewColour, 0xFF123456u);

    const int32_t width = wind_regionwidth, height = wind_regionheight;
    GR_Window_Set_Size(0, 300);
    EXPECT_EQ(wind_regionwidth, width);
    GR_Window_Set_Rectangle(10, 20, 300, 200);
    EXPECT_EQ(GR_Window_Get_Region_Width(), 300);
    EXPECT_EQ(GR_Window_Get_X(), 10);
    EXPECT_EQ(GR_Window_Get_Y(), 20);
    EXPECT_TRUE(g_DontMoveWindow);
    wind_regionwidth = width;
    wind_regionheight = height;
    g_DontMoveWindow = false;

    for (const auto& [kind, shown] : {std::pair{-5, false}, {-2, true}, {-1, false}, {0, true}})
    {
        GR_Window_Set_Cursor(kind);
        EXPECT_EQ(g_WindowShellRequests.cursorShown, shown) << kind;
        EXPECT_EQ(GR_Window_Get_Cursor(), kind);
        EXPECT_EQ(g_NullRenderer.cursor, kind);
    }

    GR_Window_Set_Caption(nullptr, false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "");
    GR_Window_Set_Caption("Game", false);
    EXPECT_STREQ(GR_Window_Get_Caption(), "Game");

    GR_Window_Set_FullScreen(true);
    EXPECT_TRUE(GR_Window_Get_FullScreen());
    EXPECT_EQ(g_DoReset, 1);
    wind_fullscreen = false;
    g_DoReset = 0;

    // The pointer goes where a room position shows through the lowest defined view.
    View(1, 100, 0, 320, 240, 0, 0, 640, 480);
    UpdateViews();
    GR_Window_Views_Mouse_Set(64, 48);
    EXPECT_EQ(g_WindowShellRequests.mouseX, 132);
    EXPECT_EQ(g_WindowShellRequests.mouseY, 24);

    double* rects = nullptr;
    EXPECT_EQ(GR_Display_Get_Visible_Rects(-10, 10, 100, 5000, &rects), 1);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects[0], 0);
    EXPECT_EQ(rects[3], g_DisplayHeight);
    std::free(rects);
}
} // namespace
