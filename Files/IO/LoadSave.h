#pragma once
// The file layer's two areas: the read-only bundle (the folder "assets" beside the executable)
// and the writable save area ($XDG_DATA_HOME/<bundle identifier>, by default
// ~/.local/share/<bundle identifier>). Every name is mapped into an area before use: '\' becomes
// '/', "." and ".." are resolved, and a name that would leave the area is refused.
#include <string>

namespace LoadSave
{
// Writes the save-area path of `name` into `out` (`capacity` bytes with the terminator). A name
// that leaves the area (".." past its top, an absolute path outside it), a name that resolves to
// the area itself, or a path longer than the output gives the empty text. Letter case is kept.
// Returns -1 with the empty text for a null name or no room for the terminator, else 0.
int _GetSaveFileName(char* out, int capacity, const char* name);
// The same for the bundle; the part of the name inside the bundle is lower-cased (ASCII letters)
// with every space turned into '_'.
int _GetBundleFileName(char* out, int capacity, const char* name);

// Whether something exists at the mapped path of `name` (false for a refused name).
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);

// The area folders, without a trailing '/'. Setting null restores the default; the setters are
// for the shell at start-up and for tests (main thread).
void SetBundleFolder(const char* folder);
void SetSaveFolder(const char* folder);
std::string BundleFolder();
std::string SaveFolder();

// The bundle identifier that names the save area ("com.quixal.runner" until the shell sets the
// bundle's own). Refused (false) when empty, ".", "..", or containing '/' or '\'.
bool SetBundleIdentifier(const char* identifier);
std::string BundleIdentifier();
} // namespace LoadSave

// Removes the file or directory at `path` with everything below it; symbolic links are removed,
// not followed. Failures are ignored; a null path does nothing. The path is used as given.
void iDeleteDirectory(const char* path);
