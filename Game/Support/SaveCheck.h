#pragma once
// The check a save slot's document passes before the loader creates or sets anything: a saved
// file comes from outside (cut short by a crash, damaged on disk, edited by hand), and a value the
// loader cannot apply would end the game at every attempt to resume it, or leave a variable that
// play trips over later. The check follows the loader's walk (up to the first player record) and
// the keys each kind's row reads (SaveKinds.h); nothing is created, set or destroyed. Main thread,
// inside a compiled function's frame.
#include <string>

#include "Game/Support/GameCode.h"

// The fault of the decoded document whose root map `root` holds (json_decode's result, -1 when
// it failed): "" when the loader may apply it, else one short line saying what is wrong and where
// ("element 4 (oTwig): \"x\" is missing"). The grids' widths are those of the live grids.
std::string SaveDocumentFault(CInstance* self, CInstance* other, const QXRValue& root);

// The fault of the save file `name` in the save area: LoadJSONFromFile, then SaveDocumentFault;
// what it decoded is destroyed again. "" when the loader would apply it; a missing file is a
// fault too ("no such file").
std::string SaveFileFault(CInstance* self, CInstance* other, const QXRValue& name);
