// The asset-server download and the expansion of the game archive.
#include "Linux_Runner/Download.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"

namespace
{
constexpr const char* kAddressKey = "host_ip_address_preference";
constexpr const char* kPortKey = "host_port_preference";
constexpr const char* kDefaultAddress = "127.0.0.1";
constexpr const char* kDefaultPort = "51268";
constexpr const char* kArchiveName = "GameAssetsMac.zip";
constexpr int64_t kFirstRetryDelay = 1000000;
constexpr int64_t kLongestRetryDelay = 30000000;

// The running download's id (currentRequest), 0 for none.
int32_t s_currentRequest = 0;
// A retry waits until this time (engine clock), each one twice as long as the last.
int64_t s_retryAt = 0;
int64_t s_retryDelay = 0;
// The command line's archive was tried: later retries expand the downloaded one.
bool s_namedArchiveTried = false;

// The download panel's message, also on the debug console.
void PanelMessage(const std::string& text)
{
    dbg_csol->Output("%s\n", text.c_str());
    DownloadView_SetMessage(text);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string GameFolder()
{
    return pathForDataFile() + "/game";
}

// The next pass through state 0 waits before it downloads again.
void RetryLater()
{
    s_retryDelay = s_retryDelay == 0 ? kFirstRetryDelay : std::min(s_retryDelay * 2, kLongestRetryDelay);
    s_retryAt = Timing_Time() + s_retryDelay;
    enterState(EngineState_AssetServerStart);
}

// requestFinished: and requestFailed: of the asset download.
void OnDownloaded(int32_t id, const char* failure)
{
    if (id != s_currentRequest) return;
    s_currentRequest = 0;
    if (failure)
    {
        dbg_csol->Output("Download Error : %s\n", failure);
        PanelMessage(failure);
        enterState(EngineState_AssetRetry);
        return;
    }
    enterState(EngineState_AssetDownloaded);
}

void StartDownload()
{
    if (Timing_Time() < s_retryAt) return;
    const std::string address = Host_UserDefault(kAddressKey);
    const std::string port = Host_UserDefault(kPortKey);
    s_currentRequest = 0;
    if (address.empty() || port.empty())
    {
        Host_SetUserDefault(kAddressKey, kDefaultAddress);
        Host_SetUserDefault(kPortKey, kDefaultPort);
        // The settings panel, so the user can name another server.
        dbg_csol->Output("Download settings: %s = %s, %s = %s\n", kAddressKey, kDefaultAddress, kPortKey,
                         kDefaultPort);
        DownloadSettings_ShowContents();
        return;
    }
    const std::string target = GameFolder() + "/" + kArchiveName;
    // The game folder is the runner's own and is replaced whole once a download is expanded: a
    // link put in its place that leads out of the save area goes (itself, not what it names), so
    // the download lands inside.
    if (!LoadSave::StaysInSaveArea(target.c_str())) iDeleteDirectory(GameFolder().c_str());
    std::error_code ignored;
    std::filesystem::create_directories(GameFolder(), ignored);
    const std::string url = "http://" + address + ":" + port + "/" + kArchiveName;
    DownloadView_Show();
    const std::string label = address + " port " + port;
    dbg_csol->Output("%s\n", label.c_str());
    DownloadView_SetLabel(label);
    DownloadView_SetProgress(0, -1);
    PanelMessage("Connecting...");
    s_currentRequest = Host_HttpDownload(url.c_str(), target.c_str(), OnDownloaded);
    enterState(EngineState_AssetDownloading);
}

// Replaces the game folder with the freshly expanded one, keeping the downloaded archive in it.
bool ReplaceGameFolder(const std::string& fresh, const std::string& archive)
{
    std::error_code error;
    const std::string game = GameFolder();
    if (archive == game + "/" + kArchiveName && Exists(archive))
        std::filesystem::rename(archive, fresh + "/" + kArchiveName, error);
    iDeleteDirectory(game.c_str());
    std::filesystem::rename(fresh, game, error);
    return !error;
}

void Expand()
{
    const std::string game = GameFolder();
    const bool named = !s_namedArchiveTried && g_pGameName && g_pGameName[0] != '\0';
    s_namedArchiveTried = true;
    const std::string archive = named ? std::string(g_pGameName) : game + "/" + kArchiveName;
    // Expanded apart, so nothing of an earlier game can pass for this one.
    const std::string fresh = pathForDataFile() + "/game.expanding";
    iDeleteDirectory(fresh.c_str());
    std::error_code ignored;
    std::filesystem::create_directories(fresh, ignored);
    dbg_csol->Output("game name - %s\n", archive.c_str());
    dbg_csol->Output("game dir name - %s\n", game.c_str());
    dbg_csol->Output("assets dir name - %s\n", (game + "/assets").c_str());
    const int32_t entries = LoadSave::_ExpandCompressedFile(fresh.c_str(), archive.c_str(), nullptr, 0, 0);
    if (entries < 1)
    {
        PanelMessage("Error on Expand, will retry...");
        iDeleteDirectory(fresh.c_str());
        RetryLater();
        return;
    }
    if (!IsFile(fresh + "/assets/game.ios") || !ReplaceGameFolder(fresh, archive))
    {
        PanelMessage("Not an iOS package, will retry...");
        iDeleteDirectory(fresh.c_str());
        RetryLater();
        return;
    }
    const std::string gameFile = game + "/assets/game.ios";
    std::strncpy(g_requestedExecutableFile, gameFile.c_str(), sizeof g_requestedExecutableFile - 1);
    QXStrFree(g_pGameName);
    g_pGameName = QXStrDup(gameFile.c_str());
    LoadSave::SetGameFile(g_pGameName);
    const std::string splash = game + "/assets/splash.png";
    if (IsFile(splash)) setSplashFile(splash.c_str());
    // The panels go with the download; a settings panel left open would sit over the game.
    DownloadView_Hide();
    DownloadSettings_HideContents();
    s_retryDelay = 0;
    enterState(EngineState_EngineStartup);
}
} // namespace

void Download_Step(int32_t state)
{
    switch (state)
    {
    case EngineState_AssetServerStart:
        StartDownload();
        break;
    case EngineState_AssetDownloading:
    {
        int64_t received = 0, total = -1;
        if (Host_HttpDownloadProgress(s_currentRequest, &received, &total))
            DownloadView_SetProgress(received, total);
        break;
    }
    case EngineState_AssetDownloaded:
        PanelMessage("Downloaded: Expanding...");
        enterState(EngineState_AssetExpanding);
        break;
    case EngineState_AssetExpanding:
        Expand();
        break;
    case EngineState_AssetRetry:
        RetryLater();
        break;
    default:
        break;
    }
    DownloadPanels_Frame();
}

void restartDownload()
{
    Download_Cancel();
    s_retryAt = 0;
    s_retryDelay = 0;
    enterState(EngineState_AssetServerStart);
}

void Download_Reset()
{
    Download_Cancel();
    s_retryAt = s_retryDelay = 0;
    s_namedArchiveTried = false;
}

void Download_Cancel()
{
    if (s_currentRequest != 0) Host_HttpCancel(s_currentRequest);
    s_currentRequest = 0;
}

std::string pathForDataFile()
{
    const std::string folder = LoadSave::SaveFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

int32_t LoadSave::_ExpandCompressedFile(const char* target, const char* archive, char* names, int32_t stride,
                                        int32_t count)
{
    return Command_Unzip(archive, target, count, stride, names);
}
