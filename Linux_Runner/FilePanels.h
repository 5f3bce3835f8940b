#pragma once
// The open and save file panels, and the message window's entries for the dialog built-ins
// (DialogShellHooks). A file panel is the dialogs' input panel run modally (the game paused): the
// title as its message, one path field preset to the start directory joined with the default
// name, OK and Cancel. Main thread only.
#include <string>
#include <vector>

// Points g_DialogShell at the message window and the file panels.
void FilePanels_Install();

// Runs a file panel until it is answered; the chosen absolute path, or "" when cancelled (Cancel,
// Escape, an empty field, no window). A relative entry is taken inside `directory` when given,
// else the save area, and normalised. OK keeps the panel up, with the entry, for a name whose
// extension `extensions` lacks (none: any; "*" allows any), for a directory, and on the open
// panel for a file that does not exist.
std::string FilePanel_Run(bool save, const char* defaultName, const char* directory, const char* title,
                          const std::vector<std::string>& extensions);

// The panel's rules, apart from the panel: the text the field starts with, and the path an entry
// names ("" for none).
std::string FilePanel_Preset(const char* defaultName, const char* directory);
std::string FilePanel_Resolve(const std::string& entry, const char* directory);
// Whether OK on the resolved `path` closes the panel: not empty, not a directory, an allowed
// extension, and on the open panel an existing regular file.
bool FilePanel_Accepts(bool save, const std::string& path, const std::vector<std::string>& extensions);
// Whether `path`'s file name ends in "." and one of `extensions` (ASCII case ignored).
bool FilePanel_Allowed(const std::string& path, const std::vector<std::string>& extensions);
