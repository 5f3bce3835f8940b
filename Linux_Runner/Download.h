#pragma once
// The asset-server download: with no data file, the shell fetches "/GameAssetsMac.zip" from the
// server the user defaults name ("host_ip_address_preference", "host_port_preference"; both
// written as "127.0.0.1" and "51268" when either is empty), expands it and starts the game file
// inside it ("assets/game.ios"). States 0 (start), 1 (downloading), 2 (downloaded), 3 (expand)
// and 4 (retry) of the engine-state machine. The archive arrives in a temporary file renamed to
// "game/GameAssetsMac.zip" of the save area only when whole; it is expanded into a fresh folder
// that replaces "game" only when it holds the game. Every retry waits, 1 s at first and twice
// as long each time up to 30 s; restartDownload retries at once. The download and settings
// panels (DialogPanels.h) show the server, the progress and what happens, also logged on the
// debug console. Main thread only.
#include <cstdint>
#include <string>

// One pass of state 0 to 4 (state 1 only follows the progress), then a frame of the panels
// when they changed.
void Download_Step(int32_t state);
// The settings were changed: the running download is cancelled (nothing more is reported for
// it) and a new one starts at once.
void restartDownload();
// Cancels a running download (process end).
void Download_Cancel();
// A launch starts afresh: no download, no retry waiting, the command line's archive not tried.
void Download_Reset();

// The save folder (without a trailing '/'), made when missing.
std::string pathForDataFile();

namespace LoadSave
{
// Expands the archive at `archive` into the save-area folder `target` (Command_Unzip: unsafe
// entry names skipped, no permission bits applied); `names` as Command_Unzip's slots. The entry
// count, 0 when the archive cannot be opened.
int32_t _ExpandCompressedFile(const char* target, const char* archive, char* names, int32_t stride,
                              int32_t count);
} // namespace LoadSave
