// The download scenario: no game in the bundle, so the shell asks the asset server. The settings
// panel comes up with the defaults and is read back; a click on its port field, the test server's
// port typed and Enter start the download; the download panel is read back; the game in the
// archive then runs.
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/LoadSave.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "twin/TwinScenarios.h"

// Named, not anonymous: the twin's sources share unity batches.
namespace twin_download
{
constexpr int32_t kReturn = 36, kBackspace = 51;

std::string Pixel(int32_t x, int32_t y)
{
    uint8_t rgba[4] = {};
    GL_ForgetState();
    glReadPixels(x, g_DeviceHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::to_string(rgba[0]) + " " + std::to_string(rgba[1]) + " " + std::to_string(rgba[2]);
}

// A frame of the panels drawn again and read at the points given before it is presented.
std::string ReadPanels(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    beginRender(true);
    DownloadPanels_Draw(g_DeviceWidth, g_DeviceHeight);
    glFinish();
    std::string pixels;
    for (const auto& [x, y] : points)
        pixels += (pixels.empty() ? "" : " / ") + Pixel(x, y);
    endRender(false);
    return pixels;
}

void PostClick(const PanelRect& rect)
{
    HostInput input;
    input.button = 1;
    input.x = rect.x + rect.width / 2;
    input.y = rect.y + rect.height / 2;
    for (HostInputKind kind : {HostInputKind::Motion, HostInputKind::ButtonDown, HostInputKind::ButtonUp})
    {
        input.kind = kind;
        Host_PostInput(input);
    }
}

// Ticks until `done` or ten seconds; false when the shell ended or the time ran out.
template <typename Done> bool TickUntil(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (!Shell_Tick() || std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int Run(int argc, char** argv)
{
    const char* bundle = std::getenv("QX_TWIN_BUNDLE");
    const char* port = std::getenv("QX_TWIN_PORT");
    if (!bundle || !port) return 2;
    LoadSave::SetBundleFolder(bundle);
    int status = 0;
    if (!Shell_Launch(argc, argv, &status)) return status;
    if (!TickUntil([] { return DownloadPanels_State().settingsVisible; })) return 3;
    const PanelRect window = Panel_Window(g_DeviceWidth, g_DeviceHeight);
    const PanelRect portField = Panel_Field(window, 1, 2);
    const PanelRect ok = Panel_Button(window, 0, 1);
    DownloadPanelsState panels = DownloadPanels_State();
    Twin_Print(
        "settings %s %s: %s", panels.address.c_str(), panels.port.c_str(),
        ReadPanels({{window.x + 4, window.y + 4}, {portField.x + 1, portField.y + 1}, {ok.x + 2, ok.y + 2}})
            .c_str());

    PostClick(portField);
    for (int i = 0; i < 5; ++i)
        Twin_PostKey(HostInputKind::KeyDown, kBackspace);
    Twin_PostKey(HostInputKind::Text, -1, port);
    Twin_PostKey(HostInputKind::KeyDown, kReturn);
    if (!TickUntil([] { return DownloadPanels_State().viewVisible; })) return 4;
    panels = DownloadPanels_State();
    const PanelRect exit = Panel_Button(window, 0, 2);
    Twin_Print(
        "download %s, %s: %s", panels.label == std::string("127.0.0.1 port ") + port ? "label" : "other",
        panels.message.c_str(), ReadPanels({{window.x + 4, window.y + 4}, {exit.x + 2, exit.y + 2}}).c_str());

    if (!TickUntil([] { return macRunnerDelegate->engineState == EngineState_GameRunning; })) return 5;
    panels = DownloadPanels_State();
    Twin_Print("running, panels %d %d", panels.viewVisible ? 1 : 0, panels.settingsVisible ? 1 : 0);
    Shell_Finish();
    return 0;
}
} // namespace twin_download

int Twin_Download(int argc, char** argv)
{
    return twin_download::Run(argc, argv);
}
