// Edge cases of the drawers, on a packed game's resources: tile map culling and batch
// reservations, damaged cells and tilesets, trimmed tilesets, background fills and stretching,
// sprite frames and culling, the default camera's cache and the room's drawing size.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_DrawElements.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Views.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "RoomDrawWorld.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
constexpr int32_t kTileset = 0;
constexpr int32_t kFourFrames = 0, kHalves = 1, kBox = 2;

// Four frames of red, green, blue and yellow; an 80 × 80 sprite red on the left half and green
// on the right; a 32 × 32 white box. A sheet of four 16 × 16 tiles: tile 0 empty, tiles 1-3
// red, green and blue.
const char* const kEdgesGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_four", "frames": ["f0.png", "f1.png", "f2.png", "f3.png"]},
    {"name": "spr_halves", "frames": ["halves.png"]},
    {"name": "spr_box", "frames": ["box.png"]}
  ],
  "tilesets": [{"name": "ts", "image": "sheet.png", "tileWidth": 16, "tileHeight": 16, "columns": 4, "count": 4}],
  "objects": [{"name": "o", "sprite": "spr_four"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "layers": [{"name": "L", "type": "none"}]}]
})";

class DrawEdges : public RoomDrawWorld
{
protected:
    void SetUp() override
    {
        RoomDrawWorld::SetUp();
        const uint32_t frames[4] = {kRed, kGreen, kBlue, kYellow};
        for (int i = 0; i < 4; ++i)
            Art("f" + std::to_string(i) + ".png",
                Picture(8, 8, [&](uint32_t, uint32_t) { return frames[i]; }));
        Art("halves.png", Picture(80, 80, [](uint32_t x, uint32_t) { return x < 40 ? kRed : kGreen; }));
        Art("box.png", Picture(32, 32, [](uint32_t, uint32_t) { return kWhite; }));
        Art("sheet.png", Picture(64, 16,
                                 [](uint32_t x, uint32_t)
                                 {
                                     const uint32_t tiles[4] = {kClear, kRed, kGreen, kBlue};
                                     return tiles[x / 16];
                                 }));
        ASSERT_TRUE(Start(kEdgesGame));
        ASSERT_EQ(Frames(1), 1);
        ShowRoom(tagQXRECT{0, 0, 320, 240});
    }

    // The drawing state of one view showing `rect` of the room (flat, no world transform).
    static void ShowRoom(const tagQXRECT& rect)
    {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, 640, 480);
        GR_D3D_Set_View_Area(float(rect.left), float(rect.top), float(rect.right - rect.left),
                             float(rect.bottom - rect.top), 0);
        g_roomExtents = rect;
        DirtyRoomExtents();
        GR_Depth = 0;
        Graphics::Clear(0xFF000000u, 1, 0, 3);
    }

    // A tile map of width × height cells of `word`, drawn without a layer at (x, y).
    struct Map
    {
        std::vector<uint32_t> cells;
        CLayerTilemapElement element;
        Map(int32_t width, int32_t height, uint32_t word) : cells(size_t(width) * size_t(height), word)
        {
            element.m_backgroundIndex = kTileset;
            element.m_mapWidth = width;
            element.m_mapHeight = height;
            element.m_pTiles = cells.data();
        }
        void Draw(const tagQXRECT& rect, float x, float y)
        {
            DrawLayerTilemapElement(rect, nullptr, &element, x, y, 0);
        }
    };

    static int32_t QueuedQuads() { return Graphics::CurrentVertexCount() / 6; }
    static float FirstQueuedX() { return static_cast<const SVertex*>(Graphics::CurrentVertices())[0].x; }
};
} // namespace

// Culling: the first column is (left - X) / 16 and the end column (16 + right - X) / 16, both
// truncated, with X the corner truncated.
TEST_F(DrawEdges, TileMapsDrawOnlyTheColumnsInView)
{
    const tagQXRECT rect{0, 0, 100, 10};
    struct Case
    {
        float x;
        int32_t quads;
        float firstLeft;
    };
    for (const Case& c : {Case{-10, 7, -10}, Case{10.7f, 6, 10.7f}, Case{0, 7, 0}, Case{-40, 7, -8}})
    {
        SCOPED_TRACE(c.x);
        Graphics::Flush();
        Map map(20, 1, 1);
        map.Draw(rect, c.x, 0);
        EXPECT_EQ(QueuedQuads(), c.quads);
        EXPECT_FLOAT_EQ(FirstQueuedX(), c.firstLeft);
    }
    // Rows likewise; a map wholly outside draws nothing.
    Graphics::Flush();
    Map tall(1, 20, 1);
    tall.Draw(tagQXRECT{0, 0, 10, 40}, 0, -20);
    EXPECT_EQ(QueuedQuads(), 3); // rows 1-3: (0 + 20) / 16 = 1 to (16 + 40 + 20) / 16 = 4

    Graphics::Flush();
    tall.Draw(tagQXRECT{0, 0, 10, 40}, 200, 0);
    EXPECT_EQ(QueuedQuads(), 0);
}

// A 100 × 100 map wholly in view reserves 2730 quads three times (each filling the batch) and
// then the last 1810.
TEST_F(DrawEdges, ALargeMapReservesItsQuadsInBatches)
{
    ShowRoom(tagQXRECT{0, 0, 1600, 1600});
    // Grow the batch store first: it doubles as requests need it.
    for (int i = 0; i < 3; ++i)
    {
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 16380);
        Graphics::Flush();
    }
    Map map(100, 100, 2);
    const int32_t batches = g_numVertexBatches;
    map.Draw(g_roomExtents, 0, 0);
    EXPECT_EQ(g_numVertexBatches - batches, 3);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 6 * 1810);
    // Half the cells empty: the last reservation still counts every cell left, and the quads
    // not written are given back.
    Graphics::Flush();
    for (size_t i = 0; i < map.cells.size(); i += 2)
        map.cells[i] = 0;
    const int32_t before = g_numVertexBatches;
    map.Draw(g_roomExtents, 0, 0);
    EXPECT_EQ(g_numVertexBatches - before, 1);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 6 * (5000 - 2730));
}

// Words whose id entry lies outside the tileset's table, a frame far past it, and tilesets with
// a tile side or column count of 0 draw nothing (and read nothing outside the table).
TEST_F(DrawEdges, BadCellsAndTilesetsDrawNothing)
{
    CBackground* tileset = Background_Data(kTileset);
    Graphics::Flush();
    for (uint32_t word : {4u, 0x7FFFFu, 0x10000000u})
    {
        Map map(2, 2, word);
        map.Draw(g_roomExtents, 0, 0);
        EXPECT_EQ(QueuedQuads(), 0) << word;
    }
    Map map(2, 2, 1);
    for (float frame : {-5.0f, 3.0f, 1e9f, -1e9f})
    {
        map.element.m_frame = frame;
        map.Draw(g_roomExtents, 0, 0);
        EXPECT_EQ(QueuedQuads(), 0) << frame;
    }
    map.element.m_frame = 0;
    for (int32_t CBackground::*field :
         {&CBackground::m_tileWidth, &CBackground::m_tileHeight, &CBackground::m_tileColumns})
    {
        const ScopedOverride<int32_t> zero(tileset->*field, 0);
        map.Draw(g_roomExtents, 0, 0);
        EXPECT_EQ(QueuedQuads(), 0);
    }
    map.Draw(g_roomExtents, 0, 0);
    EXPECT_EQ(QueuedQuads(), 4);
}

// A tileset whose page entry is not drawable straight from the page (here it claims a wider
// untrimmed image) goes tile by tile through the part drawing and shows the same pixels; so does
// draw_tilemap of a room's tile map element with those cells, on both paths.
TEST_F(DrawEdges, TrimmedAndUntrimmedTilesetsShowTheSameTiles)
{
    Map map(3, 2, 1);
    map.cells = {1, 2, 3, 0x10000003, 0x20000002, 0x40000001};
    map.element.m_pTiles = map.cells.data();
    map.Draw(g_roomExtents, 20, 30);
    Graphics::Flush();
    const std::vector<uint32_t> straight = GLContext_Read(0, 0, 160, 160);

    // The same cells in a tile map element of the room, drawn by draw_tilemap at (20, 30).
    const RowCalled made =
        CallRow("layer_tilemap_create", {Str("L"), Real(0), Real(0), Real(kTileset), Real(3), Real(2)});
    ASSERT_EQ(made.error, "");
    const double element = made.value.v.val;
    for (size_t i = 0; i < map.cells.size(); ++i)
        ASSERT_EQ(CallRow("tilemap_set",
                          {Real(element), Real(map.cells[i]), Real(double(i % 3)), Real(double(i / 3))})
                      .error,
                  "");
    const auto drawTilemap = [&]
    {
        ShowRoom(g_roomExtents);
        EXPECT_EQ(CallRow("draw_tilemap", {Real(element), Real(20), Real(30)}).error, "");
        Graphics::Flush();
        return GLContext_Read(0, 0, 160, 160);
    };
    EXPECT_EQ(drawTilemap(), straight);

    ShowRoom(g_roomExtents);
    QXTPageEntry* entry = Background_Data(kTileset)->m_pageEntry;
    ASSERT_TRUE(CalcLayerTilemapParams(Background_Data(kTileset)).drawable);
    const ScopedOverride<int16_t> wider(entry->untrimmedWidth, int16_t(entry->untrimmedWidth + 16));
    ASSERT_FALSE(CalcLayerTilemapParams(Background_Data(kTileset)).drawable);
    map.Draw(g_roomExtents, 20, 30);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Read(0, 0, 160, 160), straight);
    EXPECT_EQ(RoomPixel(28, 38), kRed);
    EXPECT_EQ(RoomPixel(44, 38), kGreen);
    EXPECT_EQ(drawTilemap(), straight);
}

// A background element without a sprite fills the target with its blend colour at
// alpha × 255 (truncated, held to 255). An opaque fill the default states would draw as it stands
// is a clear of the colour instead of a shaded quad (the same pixels, alpha included); with a
// state the clear cannot match (here the alpha test) it is drawn.
TEST_F(DrawEdges, ABackgroundWithoutASpriteFillsTheTarget)
{
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "L");
    ASSERT_NE(layer, nullptr);
    CBackVT2 back;
    back.index = -1;
    back.blend = 0x0000FF;
    CLayerBackgroundElement element;
    element.m_pBackground = &back;
    static std::vector<std::string> calls;
    const auto count = [](const char* name) { return std::count(calls.begin(), calls.end(), name); };
    struct Case
    {
        float alpha;
        bool alphaTest;
        uint32_t red;
        bool cleared;
    };
    for (const Case& c :
         {Case{0.5f, false, 0x7Fu, false}, Case{1.2f, false, 0xFFu, true}, Case{1, true, 0xFFu, false}})
    {
        SCOPED_TRACE(c.alpha);
        ShowRoom(g_roomExtents);
        back.alpha = c.alpha;
        g_States.SetRenderState(eRS_AlphaTestEnable, c.alphaTest ? 1 : 0);
        calls.clear();
        g_GLTrace.call = [](const char* name) { calls.emplace_back(name); };
        DrawLayerBackgroundElement(g_roomExtents, layer, &element);
        Graphics::Flush();
        g_GLTrace = GL_DefaultTraceHooks();
        g_States.SetRenderState(eRS_AlphaTestEnable, 0);
        EXPECT_EQ(count("glClear"), c.cleared ? 1 : 0);
        EXPECT_EQ(count("glDrawArrays"), c.cleared ? 0 : 1);
        // Blended over black: the red byte is the alpha byte.
        EXPECT_EQ(GLContext_Pixel(100, 100) & 0xFFu, c.red);
        EXPECT_EQ(GLContext_Pixel(639, 0) & 0xFFu, c.red);
        if (c.red == 0xFFu)
        {
            EXPECT_EQ(GLContext_Pixel(0, 479), 0xFF0000FFu);
        }
    }
    element.m_pBackground = nullptr;
}

// A stretched background covers the room with its sprite (80 × 80 in a 320 × 240 room: scales 4
// and 3) from the layer's offset, whatever its own scales; unstretched it tiles at its scales.
TEST_F(DrawEdges, AStretchedBackgroundCoversTheRoom)
{
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "L");
    CBackVT2 back;
    back.index = kHalves;
    back.xscale = back.yscale = 1;
    CLayerBackgroundElement element;
    element.m_pBackground = &back;
    back.stretch = true;
    DrawLayerBackgroundElement(g_roomExtents, layer, &element);
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(60, 10), kRed);
    EXPECT_EQ(RoomPixel(159, 230), kRed);
    EXPECT_EQ(RoomPixel(161, 230), kGreen);
    back.stretch = false;
    back.htiled = back.vtiled = true;
    ShowRoom(g_roomExtents);
    DrawLayerBackgroundElement(g_roomExtents, layer, &element);
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(60, 10), kGreen);
    EXPECT_EQ(RoomPixel(90, 10), kRed);
    element.m_pBackground = nullptr;
}

// Frames: a float image floors (-0.5 is frame 3 of 4); an instance's image index truncates
// (-0.5 is frame 0).
TEST_F(DrawEdges, FloatImagesFloorAndInstanceImagesTruncate)
{
    CSprite* four = Sprite_Data(kFourFrames);
    four->Draw(-0.5f, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    four->Draw(5.99f, 30, 10, 1, 1, 0, 0xFFFFFF, 1);
    four->Draw(std::nanf(""), 50, 10, 1, 1, 0, 0xFFFFFF, 1);
    CInstance* instance = CInstance::Alloc(70, 10, 0, 0, false);
    instance->m_ImageIndex = -0.5f;
    four->Draw(instance);
    instance->m_ImageIndex = -1.5f;
    instance->m_x = 90;
    four->DrawSimple(instance);
    delete instance;
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(12, 12), kYellow);
    EXPECT_EQ(RoomPixel(32, 12), kGreen);
    EXPECT_EQ(RoomPixel(52, 12), kRed);
    EXPECT_EQ(RoomPixel(72, 12), kRed);
    EXPECT_EQ(RoomPixel(92, 12), kYellow);
}

// Culling by the bounding circle against the visible room, and its exceptions.
TEST_F(DrawEdges, SpritesWhollyOutsideTheViewAreSkipped)
{
    CSprite* box = Sprite_Data(kBox);
    const int32_t r = box->m_cullRadius;
    ASSERT_GT(r, 0);
    struct Case
    {
        float x, xscale;
        bool drawn;
    };
    // At x scale 2 the circle's radius doubles.
    for (const Case& c :
         {Case{float(-r) - 1, 1, false}, Case{float(-r) + 1, 1, true}, Case{float(-2 * r) - 1, 2, false},
          Case{float(-2 * r) + 1, 2, true}, Case{float(320 + r) + 1, 1, false}})
    {
        Graphics::Flush();
        box->Draw(0, c.x, 100, c.xscale, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(QueuedQuads() > 0, c.drawn) << c.x << " x" << c.xscale;
    }
    {
        const ScopedOverride<bool> ignore(CSprite::ms_ignoreCull, true);
        Graphics::Flush();
        box->Draw(0, -1000, 100, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(QueuedQuads(), 1);
        Graphics::Flush();
        box->DrawSimple(0, -1000, 100);
        EXPECT_EQ(QueuedQuads(), 1);
        Graphics::Flush();
        box->DrawGeneral(0, 0, 0, 32, 32, -1000, 100, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
        EXPECT_EQ(QueuedQuads(), 1);
    }
    Graphics::Flush();
    box->DrawSimple(0, -1000, 100);
    EXPECT_EQ(QueuedQuads(), 0);

    // A part mirrored on one axis only at the view's right edge: drawn right to left from x 330,
    // it covers 298-330, so it is seen.
    box->DrawGeneral(0, 0, 0, 32, 32, 330, 100, -1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 1);
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(310, 110), kWhite);
    box->DrawGeneral(0, 0, 0, 32, 32, 370, 100, -1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 0);

    // Never culled: stretched, part and tiled draws. A zero stretch draws nothing.
    box->DrawStretched(0, -1000, 0, 10, 10, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 1);
    Graphics::Flush();
    box->DrawPart(0, 0, 0, 8, 8, -1000, 0, 1, 1, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 1);
    Graphics::Flush();
    box->DrawStretched(0, 10, 10, 0, 10, 0xFFFFFF, 1);
    box->DrawStretched(0, 10, 10, 10, -1, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 0);
    Graphics::Flush();
}

// A frame whose page is gone reports the sprite by name and draws nothing.
TEST_F(DrawEdges, AFrameWithoutItsPageIsReported)
{
    CSprite* box = Sprite_Data(kBox);
    QXTPageEntry* entry = box->m_pageEntries[0];
    const ScopedOverride<int16_t> gone(entry->texturePage, int16_t(9999));
    m_runner->debug.text.clear();
    box->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QueuedQuads(), 0);
    EXPECT_NE(m_runner->debug.text.find("Error attempting to draw sprite spr_box\n"), std::string::npos)
        << m_runner->debug.text;
}

// The default camera's cache: a rectangle within the epsilon of a cached one is found and
// stamped; the 17th distinct rectangle replaces the least recently used slot.
TEST_F(DrawEdges, TheCameraCacheKeepsSixteenSetUps)
{
    ClearCachedCameras();
    CCamera* camera = g_CM.GetCamera(g_DefaultCameraID);
    ASSERT_NE(camera, nullptr);
    const ScopedOverride<int32_t> frame(GraphicsPerf::ms_frameCount, 0);
    for (int32_t i = 0; i < 16; ++i)
    {
        GraphicsPerf::ms_frameCount = i;
        UpdateCamera(float(i * 10), 0, 320, 240, 0, camera);
    }
    GraphicsPerf::ms_frameCount = 20;
    const CCamera* hit = FindCachedCamera(0.0000001f, 0, 320, 240, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_targetInstance, 20);
    EXPECT_EQ(FindCachedCamera(0.5f, 0, 320, 240, 0), nullptr);
    GraphicsPerf::ms_frameCount = 21;
    UpdateCamera(1000, 0, 320, 240, 0, camera);
    EXPECT_NE(FindCachedCamera(0, 0, 320, 240, 0), nullptr);
    EXPECT_EQ(FindCachedCamera(10, 0, 320, 240, 0), nullptr); // slot 1, stamped 1, went
    EXPECT_NE(FindCachedCamera(20, 0, 320, 240, 0), nullptr);
    EXPECT_NE(FindCachedCamera(1000, 0, 320, 240, 0), nullptr);
    // A cached set-up gives the camera the same matrices as building it.
    UpdateCamera(20, 0, 320, 240, 0, camera);
    const qxMatrix cachedView = camera->m_viewMat;
    ClearCachedCameras();
    UpdateCamera(20, 0, 320, 240, 0, camera);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->m_viewMat.m[i], cachedView.m[i]);
    ClearCachedCameras();
}

// A perspective camera looks from `width` in front of the rectangle's centre with the angle
// turning its up vector: the rectangle's corners on the plane z = 0 land on the corners of the
// clip square (top left up, as the window shows it), and the view area is published.
TEST_F(DrawEdges, APerspectiveCameraFramesTheRectangle)
{
    CCamera camera;
    qxMatrix perspective;
    qxMatrix::PerspectiveLH(perspective, 1, 1, 1, 100);
    camera.SetProjMat(perspective);
    ASSERT_FALSE(camera.Is2D());
    // A point of the plane z = 0 through the camera's view and projection, divided by w.
    const auto clip = [&](float x, float y)
    {
        const float* m = camera.m_viewProjMat.m;
        const float w = x * m[3] + y * m[7] + m[15];
        return std::pair<float, float>{(x * m[0] + y * m[4] + m[12]) / w, (x * m[1] + y * m[5] + m[13]) / w};
    };
    UpdateCamera(10, 20, 320, 240, 0, &camera);
    EXPECT_FALSE(camera.Is2D());
    const std::pair<float, float> topLeft = clip(10, 20), bottomRight = clip(330, 260),
                                  centre = clip(170, 140);
    EXPECT_NEAR(topLeft.first, -1, 1e-4);
    EXPECT_NEAR(topLeft.second, 1, 1e-4);
    EXPECT_NEAR(bottomRight.first, 1, 1e-4);
    EXPECT_NEAR(bottomRight.second, -1, 1e-4);
    EXPECT_NEAR(centre.first, 0, 1e-4);
    EXPECT_NEAR(centre.second, 0, 1e-4);
    const qxVector3 position = camera.GetCamPos();
    EXPECT_NEAR(position.x, 170, 1e-3);
    EXPECT_NEAR(position.y, 140, 1e-3);
    EXPECT_NEAR(position.z, -320, 1e-3);
    EXPECT_FLOAT_EQ(g_ViewAreaX, 10);
    EXPECT_FLOAT_EQ(g_ViewAreaY, 20);
    EXPECT_FLOAT_EQ(g_ViewAreaW, 320);
    EXPECT_FLOAT_EQ(g_ViewAreaH, 240);

    // Turned 90 degrees the up vector is (sin -90, cos -90, 0).
    UpdateCamera(10, 20, 320, 240, 90, &camera);
    const qxVector3 up = camera.GetCamUp();
    EXPECT_NEAR(up.x, -1, 1e-5);
    EXPECT_NEAR(up.y, 0, 1e-5);
    EXPECT_FLOAT_EQ(g_ViewAreaA, 90);
}

// The hardware cursor: a 64 × 64 quad of the cursor texture centred on the point at depth 1, its
// alpha from the argument; nothing without the texture.
TEST_F(DrawEdges, TheHardwareCursorQueuesOneQuad)
{
    Graphics::Flush();
    {
        const ScopedOverride<Texture*> none(g_MouseCursor, nullptr);
        DrawHardwareCursor(100, 50, 1);
        EXPECT_EQ(QueuedQuads(), 0);
    }
    Texture* cursor = RomDisk::LoadTexture(16);
    ASSERT_NE(cursor, nullptr);
    const ScopedOverride<Texture*> texture(g_MouseCursor, cursor);
    DrawHardwareCursor(100, 50, 0.5f);
    ASSERT_EQ(QueuedQuads(), 1);
    const auto* v = static_cast<const SVertex*>(Graphics::CurrentVertices());
    const float expected[6][4] = {{68, 18, 0, 0},  {132, 18, 1, 0}, {132, 82, 1, 1},
                                  {132, 82, 1, 1}, {68, 82, 0, 1},  {68, 18, 0, 0}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ((std::array<float, 5>{v[i].x, v[i].y, v[i].z, v[i].u, v[i].v}),
                  (std::array<float, 5>{expected[i][0], expected[i][1], 1, expected[i][2], expected[i][3]}))
            << "vertex " << i;
        EXPECT_EQ(v[i].colour, 0x7FFFFFFFu);
    }
    Graphics::Flush();
    Graphics::FreeTexture(cursor);
}

// The drawing size: the largest port edges of the visible views, held to the display.
TEST_F(DrawEdges, TheDrawingSizeIsTheLargestPortEdges)
{
    CRoom* room = Run_Room;
    ASSERT_NE(room, nullptr);
    CViewVT views[2];
    views[0].visible = views[1].visible = true;
    views[0].wport = 640;
    views[0].hport = 480;
    views[1].xport = 640;
    views[1].wport = 320;
    views[1].hport = 240;
    CViewVT* saved[kRoomViewCount];
    std::copy(std::begin(room->m_pViews), std::end(room->m_pViews), saved);
    const ScopedOverride<bool> enabled(room->m_enableViews, true);
    room->m_pViews[0] = &views[0];
    room->m_pViews[1] = &views[1];
    for (int i = 2; i < kRoomViewCount; ++i)
        room->m_pViews[i] = nullptr;
    int32_t width = 0, height = 0;
    Draw_Room_SetSize();
    GR_D3D_Get_Region(width, height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 480);
    views[0].visible = views[1].visible = false;
    Draw_Room_SetSize();
    GR_D3D_Get_Region(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    // Held to the display's size.
    views[0].visible = true;
    views[0].wport = 3000;
    Draw_Room_SetSize();
    GR_D3D_Get_Region(width, height);
    EXPECT_EQ(width, g_DisplayWidth);
    std::copy(std::begin(saved), std::end(saved), room->m_pViews);
}
