#pragma once
// Helpers over file names and directories for the file built-ins, plus the stubs of features this
// platform does not have (shell execution, CD audio). Both '/' and '\' are path separators.
// Every text returned is a new engine-heap copy (MemoryManager::Alloc) that the caller frees with
// MemoryManager::Free, unless stated otherwise.

// The temporary-directory path; never set on this platform, so it stays null.
extern char* tempdir;

// The part of `path` before its last separator, with that separator when `keepSeparator`; the
// empty text when there is no separator or that part would be empty.
char* ExtractFilePath(const char* path, bool keepSeparator);
// The text after the last separator, or the whole path when there is none.
char* ExtractFileName(const char* path);
// The text from the last '.' to the end, dot included (the search does not stop at separators,
// so "a.b/c" gives ".b/c"); the empty text when there is no dot.
char* ExtractFileExt(const char* path);
// A copy of the whole path: this platform has no drive letters.
char* ExtractFileDrive(const char* path);
// True when 0 < index < length of `path` and the byte there is '/' or '\'.
bool IsPathDelimiter(const char* path, int index);
// Overwrites a trailing separator of a path of 2 or more bytes with the terminator, in place;
// returns `path`.
char* ExcludeTrailingPathDelimiter(char* path);
// True when a directory (not a file) exists at `path` (a path on disk, used as given; symbolic
// links are followed). False for null.
bool DirectoryExists(const char* path);
// Creates the directory `path` with every missing parent, mode 0775 (less the umask). '\' counts
// as '/'. False for a null or empty path or when the directory could not be made; `path` is not
// modified.
bool ForceDirectories(const char* path);
// Removes the directory at `path` (a path on disk, not mapped) with everything in it.
void DestroyDir(const char* path);
// True when `name` exists in the save area, else whether it exists in the bundle.
bool FileExists(const char* name);
// A copy of `tempdir`: null on this platform.
char* File_TempDir();
// A name "<tempdir>/<n><extension>" ("<n><extension>" while tempdir is null), n a random number
// below 100000, drawn again until the name exists in neither area.
char* File_TempFile(const char* extension);
// A copy of the environment variable's value, or null when it is not set.
char* EnvironmentGetVariable(const char* name);

// Stubs: no shell execution, no temporary folders to manage on this platform.
int File_ShellExecute(const char* operation, const char* file, const char* parameters);
int File_Execute(const char* program, const char* parameters, const char* directory, bool wait);
bool CreateTempDir(const char* name);
void MakeTempDir();
void DestroyTempDir();
void INITIALIZE_Support_File();
void FINALIZE_Support_File();

// CD audio does not exist on this platform: a drive is "present" with nothing in it.
bool CD_Present();
int CD_NumberOfTracks();
bool CD_Playing();
bool CD_Paused();
int CD_Track();
int CD_Length();
int CD_TrackLength(int track);
int CD_Position();
int CD_TrackPosition();
void CD_Init();
void CD_Play(int firstTrack, int lastTrack);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int position);
void CD_SetTrackPosition(int position);
void CD_OpenDoor();
void CD_CloseDoor();
