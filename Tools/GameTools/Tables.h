#pragma once
// The game's generated code tables (Game/Generated): the names and numbers the game's compiled
// code uses (GameIds.h), its variable and built-in function records (GameVariables, GameFunctions),
// the declarations of its compiled functions (GameRows.h), the compiled-code table with
// Game_InitLLVM (CodeTable.h, CodeTable.cpp) and empty bodies for the rows whose source file is
// not written yet (PendingRows.cpp).
#include <map>
#include <set>
#include <vector>
#include <string>

#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"

// File name (within Game/Generated) to its text.
using GeneratedFiles = std::map<std::string, std::string>;

// The generated files. `written` holds the compiled functions that have a source file of their
// own (Tables_FindWritten); every other row gets an empty body in PendingRows.cpp.
GeneratedFiles Tables_Generate(const Manifest& manifest, const GameLayout& layout,
                               const std::set<std::string>& written);

// The compiled functions with a source file under `gameDir` (the Game folder): a script's body
// and wrapper when Scripts/ksc_GlobalScript_<script>.cpp exists, an event when
// Objects/<object>/ksc_Object_<object>_<event>.cpp exists.
std::set<std::string> Tables_FindWritten(const Manifest& manifest, const std::string& gameDir);

// Writes the files into `folder` (made when missing), each only when its text changed, and removes
// no file. False with `error` set when a file cannot be written.
bool Tables_Write(const GeneratedFiles& files, const std::string& folder, std::string& error);
// The names of the files whose text in `folder` is not theirs (a missing file included).
std::vector<std::string> Tables_Stale(const GeneratedFiles& files, const std::string& folder);
