#pragma once
// The file built-ins: binary and text file handles, the legacy file, whole files, directories,
// file names and search, program and environment queries, INI documents, HTTP requests, JSON,
// zip expansion and CSV grids. Registered by InitFileFunctions; main thread only.
//
// Every name a script gives is mapped by the file layer (LoadSave.h): reads look in the save area,
// then the bundle; writes, deletions, renames and new folders go to the save area only; a name
// that would leave its area is refused like a missing file.
//
// Handles live no longer than their game: at its end (Function_File_EndGame) binary files and the
// legacy file are closed and written back, text files are released unwritten. The INI document
// and the search list live until shut-down (FINALIZE_Function_File), which frees them unwritten.
#include <cstdint>

// Registers the family's 75 rows in their fixed order after emptying both handle tables. Once, at
// start-up, between the action and the resource families.
void InitFileFunctions();

// The end of a game (end, restart, a follow-on game), before the file layer releases the handles
// still open: every binary slot is closed with write-back, every text slot released unwritten,
// the legacy file closed with write-back; every slot is free afterwards.
void Function_File_EndGame();

// Shut-down: Function_File_EndGame, the INI document and the search list freed unwritten, every
// file handle still open released without being written back, and every request record unlinked,
// its transfer cancelled, its clean-up run and the record deleted, with no event.
void FINALIZE_Function_File();

// Creates the folder a file name lies in, with every missing parent: the part of `name` before its
// last '/' or '\' (ForceDirectories). A name without a separator, or longer than 2,047 bytes, does
// nothing, and so does a folder that a link would lead out of the save area. `name` is a path on
// disk, used as given.
void EnsureDirectoryIsCreated(const char* name);
