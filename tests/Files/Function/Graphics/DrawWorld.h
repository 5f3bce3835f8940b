#pragma once
// A packed game on the EGL context for the drawing rows: the room (320 × 240 in a 640 × 480
// window) shown flat after one frame, and helpers that clear it and read room pixels.
#include <functional>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Instance/Array.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Draw/RoomDrawWorld.h"
#include "support/RowCall.h"

constexpr uint32_t kBlack = 0xFF000000u;

using Args = std::vector<TestValue>;
inline Args Reals(std::initializer_list<double> values)
{
    Args args;
    for (double v : values)
        args.push_back(Real(v));
    return args;
}

// The reals of an array a row gave; {-999} when it gave no array.
inline std::vector<double> ArrayReals(const RowCalled& called)
{
    EXPECT_EQ(called.error, "");
    if (KIND_RValue(&called.value.v) != VALUE_ARRAY) return {-999};
    std::vector<double> out;
    for (int32_t i = 0; i < Array_GetLength(called.value.v.pArray); ++i)
        out.push_back(called.value.v.pArray->m_Array[i].val);
    return out;
}

class DrawWorld : public RoomDrawWorld
{
protected:
    // Packs and starts `json`, runs one frame and shows the whole room on the window.
    void StartShown(const std::string& json)
    {
        ASSERT_TRUE(Start(json));
        ASSERT_EQ(Frames(1), 1);
        ShowRoom();
    }

    // The drawing state of one view of the whole room, cleared to black, white at full alpha.
    static void ShowRoom()
    {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, 640, 480);
        GR_D3D_Set_View_Area(0, 0, 320, 240, 0);
        g_roomExtents = tagQXRECT{0, 0, 320, 240};
        DirtyRoomExtents();
        GR_Depth = 0;
        Draw_Color = int32_t(0xFFFFFFFFu);
        Draw_Alpha = 255;
        GR_D3D_Set_Blend(0);
        Graphics::Clear(kBlack, 1, 0, 3);
    }

    // Room pixel (x, y) after the batch is drawn.
    static uint32_t Pixel(int32_t x, int32_t y)
    {
        Graphics::Flush();
        return RoomPixel(x, y);
    }

    // For one-pixel shapes, which cover one window pixel of a room pixel's 2 × 2 block: the first
    // pixel of the block that is not black, else black.
    static uint32_t BlockPixel(int32_t x, int32_t y)
    {
        Graphics::Flush();
        for (const uint32_t pixel : GLContext_Read(2 * x, 2 * y, 2, 2))
            if (pixel != kBlack) return pixel;
        return kBlack;
    }
};
