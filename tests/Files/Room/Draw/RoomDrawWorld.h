#pragma once
// A packer-built game run by the runner in process on the EGL context: art written as PNG files
// into a temporary folder, the description read by the packer, compiled events bound to the
// trace table, frames of the real frame loop, and the window's pixels read back. The room is
// 320 × 240 in a 640 × 480 window, so a room pixel (x, y) covers window pixels (2x, 2y) to
// (2x + 1, 2y + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Device.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Png.h"
#include "support/GLContext.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

// Colours as the window reads them back (0xAABBGGRR) and as PNG pixels are given.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu,
                   kYellow = 0xFF00FFFFu, kMagenta = 0xFFFF00FFu, kCyan = 0xFFFFFF00u, kGrey = 0xFF808080u,
                   kClear = 0x00000000u;

// A picture drawn by a function of (x, y).
template <typename Pixel> PackImage Picture(uint32_t width, uint32_t height, Pixel pixel)
{
    PackImage image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.pixels.push_back(pixel(x, y));
    return image;
}

class RoomDrawWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
    }
    void TearDown() override
    {
        if (m_runner) m_runner->End();
        delete m_runner;
        m_runner = nullptr;
    }

public:
    void Art(const std::string& name, const PackImage& image)
    {
        const std::vector<uint8_t> png = Pack_EncodePng(image);
        m_art.WriteFile(name, std::string(png.begin(), png.end()));
    }

protected:
    // Packs the description and starts the game on it with the window at 640 × 480.
    bool Start(const std::string& json)
    {
        PackFile file;
        std::string error;
        if (!Pack_ReadDescription(json.data(), json.size(), file, error, m_art.Path()))
        {
            ADD_FAILURE() << error;
            return false;
        }
        m_runner = new RunnerHarness(m_code.Record());
        if (!m_runner->Start(file.Build()))
        {
            ADD_FAILURE() << m_runner->debug.text;
            return false;
        }
        Graphics_SetDeviceSize(640, 480);
        return true;
    }
    int Frames(int count) { return m_runner->Frames(count); }

    // The colour of room pixel (x, y): the window pixel at the middle of its 2 × 2 block.
    static uint32_t RoomPixel(int32_t x, int32_t y) { return GLContext_Pixel(2 * x + 1, 2 * y + 1); }
    // The window at half size (the middle pixel of each 2 × 2 block): the room's picture when the
    // room fills the window, kept small as a reference image.
    static PackImage HalfWindow()
    {
        const std::vector<uint32_t> window = GLContext_Read(0, 0, 640, 480);
        return Picture(320, 240,
                       [&](uint32_t x, uint32_t y) { return window[(2 * y + 1) * 640 + 2 * x + 1]; });
    }

    TempFolder m_art;
    TraceCodeTable m_code;
    RunnerHarness* m_runner = nullptr;
};
