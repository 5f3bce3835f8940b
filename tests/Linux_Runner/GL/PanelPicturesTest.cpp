// The panels drawn on a real context and compared with their reference picture: the input dialog's
// panel through the engine's renderer over a cleared frame, and the download and settings panels
// drawn flat, each cut out at the panel's rectangle and stacked into one picture.
#include <epoxy/gl.h>

#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Run/Run_Events.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "support/GLTest.h"
#include "support/ReferenceImage.h"
#include "support/TempFolder.h"

namespace
{
class PanelPictures : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The engine's default font is made over the built-in disk's debug font image.
        RomDisk::Init(g_RomDisk);
        NullHost_Reset();
        bool context = false;
        ASSERT_EQ(Host_OpenMainWindow(kGLContextWidth, kGLContextHeight, false, &context), nullptr);
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        Run_InstallAsyncHooks();
        InputQuery_Reset();
        DialogPanels_Reset();
        DialogPanels_Install();
    }
    void TearDown() override
    {
        HttpRequests_FreeAll();
        InputQuery_Reset();
        DialogPanels_Reset();
        g_DialogPanelHooks = DialogPanelHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        LoadSave::SetSaveFolder(nullptr);
        NullHost_Reset();
        FINALIZE_Graphics_Text();
    }
    static void Clear()
    {
        Graphics::Flush();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The panel's rectangle read back, appended below the rows of `picture`.
    static void AppendPanel(PackImage& picture)
    {
        Graphics::Flush();
        const PanelRect window = Panel_Window(kGLContextWidth, kGLContextHeight);
        const std::vector<uint32_t> pixels = GLContext_Read(window.x, window.y, window.width, window.height);
        picture.width = uint32_t(window.width);
        picture.height += uint32_t(window.height);
        picture.pixels.insert(picture.pixels.end(), pixels.begin(), pixels.end());
    }

    TempFolder m_save;
};

TEST_F(PanelPictures, TheDialogAndDownloadPanelsMatchTheirPicture)
{
    PackImage picture;
    InputQuery::InputAsync("Name", "Your name?", "Ann");
    Clear();
    DialogPanels_Draw();
    AppendPanel(picture);
    DialogPanels_Reset();

    DownloadView_Show();
    DownloadView_SetLabel("127.0.0.1 port 51268");
    DownloadView_SetMessage("Connecting...");
    DownloadView_SetProgress(3, 8);
    Clear();
    DownloadPanels_Draw(kGLContextWidth, kGLContextHeight);
    AppendPanel(picture);

    Host_SetUserDefault("host_ip_address_preference", "10.0.0.7");
    Host_SetUserDefault("host_port_preference", "8080");
    DownloadSettings_ShowContents();
    Clear();
    DownloadPanels_Draw(kGLContextWidth, kGLContextHeight);
    AppendPanel(picture);
    ExpectMatchesReference("tests/fixtures/panels/panels.png", picture);
}
} // namespace
