// The view scenario: the GL view's splash, clears, render target and presents, read back with
// glReadPixels on SDL's offscreen video; and the message box under that driver.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Image.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Linux_Runner/GLRenderTarget.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "twin/TwinScenarios.h"

namespace
{
constexpr int32_t kWidth = 640, kHeight = 480;

// A PNG of one colour.
std::vector<uint8_t> Png(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    std::vector<uint8_t> png;
    PNG_Encode(pixels.data(), width, height, png);
    return png;
}

// The drawable's pixel at (x, y) from the top left, as "r g b".
std::string Pixel(int32_t x, int32_t y)
{
    uint8_t rgba[4] = {};
    GL_ForgetState();
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::to_string(rgba[0]) + " " + std::to_string(rgba[1]) + " " + std::to_string(rgba[2]);
}

void SplashFrame(const std::vector<uint8_t>& png)
{
    setSplashData(png.data(), png.size());
    beginRender(true);
}
} // namespace

int Twin_View()
{
    if (const char* reason = prepareGL(kWidth, kHeight))
    {
        Twin_Print("no view: %s", reason);
        return 1;
    }
    if (!GL_HasContext())
    {
        Twin_Print("no GL context");
        return 1;
    }
    const int64_t presents = GLView_Presents();
    // 64 x 16 is wider than 640 x 480: a band of a third of the height, centred.
    SplashFrame(Png(64, 16, 255, 0, 0));
    Twin_Print("wide centre %s above %s below %s side %s", Pixel(320, 240).c_str(), Pixel(320, 150).c_str(),
               Pixel(320, 330).c_str(), Pixel(2, 240).c_str());
    endRender(false);
    // 16 x 64 is taller: a column of 0.1875 of the width, centred.
    SplashFrame(Png(16, 64, 0, 255, 0));
    Twin_Print("tall centre %s left %s right %s top %s", Pixel(320, 240).c_str(), Pixel(250, 240).c_str(),
               Pixel(390, 240).c_str(), Pixel(320, 2).c_str());
    endRender(false);

    // Without a pending clear the frame keeps what is drawn; a reshape's pending clear clears.
    beginRender(false);
    GL::ClearColor(0, 0, 1, 1);
    GL::Note("glClear");
    glClear(GL_COLOR_BUFFER_BIT);
    beginRender(false);
    const std::string kept = Pixel(320, 240);
    reshape();
    beginRender(false);
    Twin_Print("clear kept %s pending %s", kept.c_str(), Pixel(320, 240).c_str());
    for (int i = 0; i < 3; ++i)
        endRender(false);
    Twin_Print("presents %d", int(GLView_Presents() - presents));

    // The same size again makes nothing (no size line between the marks); a new one a new target.
    const GLRenderTarget& target = GLView_RenderTarget();
    Twin_Print("target %g %g complete %d", target.width, target.height, target.bOk ? 1 : 0);
    Twin_Print("same size");
    setRenderSize(kWidth, kHeight);
    Twin_Print("same size done");
    setRenderSize(800, 600);
    Twin_Print("target %g %g complete %d", target.width, target.height, target.bOk ? 1 : 0);

    Host_ShowMessage("Twin message box");
    return 0;
}
