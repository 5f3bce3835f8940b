#pragma once
// The check a save slot's document passes before the loader creates or sets anything: a saved
// file comes from outside (cut short by a crash, damaged on disk, edited by hand), and a value the
// loader cannot apply would end the game at every attempt to resume it, or leave a variable that
// play trips over later. The check follows the loader's walk (up to the first player record) and
// the keys each kind's row reads (SaveKinds.h); nothing is created, set or destroyed. Main thread,
// inside a compiled function's frame.
#include <string>

#include "Game/Support/GameCode.h"

struct SaveGrid;
struct SaveKey;

// The world room's width and height, and how far past its edges a saved position may lie.
inline constexpr double kWorldRoomSize = 16000, kWorldMargin = 640;

// The most bytes a save file may hold: the generated world's save is about 1.8 MB, and decoding
// and applying a file of tens of megabytes holds the game for a minute.
inline constexpr double kSaveFileMostBytes = 32.0 * 1024 * 1024;

// file_exists of `name`.
bool SaveFileExists(CInstance* self, CInstance* other, const QXRValue& name);

// The text of the save-area file `name` up to its first NUL byte, into `text`; false, `text`
// untouched, when the file cannot be read, is empty or holds more than kSaveFileMostBytes.
bool ReadSaveText(CInstance* self, CInstance* other, const QXRValue& name, QXRValue& text);

// The fault of the decoded document whose root map `root` holds (json_decode's result, -1 when
// it failed): "" when the loader may apply it, else one short line saying what is wrong and where
// ("element 4 (oTwig): \"x\" is missing"). The grids' columns are checked over the widths their
// panels make them with (SaveGrid::columns), so no grid need exist.
std::string SaveDocumentFault(CInstance* self, CInstance* other, const QXRValue& root);

// The check's rules, one function each, shared by the check of a decoded file above and by the
// writer's check of the values it is about to encode (SavingScript), so that the game never
// writes a world its own loader refuses. Each gives "" when the loader takes what it is given,
// else the fault as the check words it.
//
// Whether the file holds no value for `value`: undefined, and every other kind the encoder
// writes as null (never set, null, vectors, accessors, iterators), which the decoder leaves out.
bool SaveValueAbsent(const QXRValue& value);
// `value` under `key` (SaveKinds.h) in a record: an absent value is a missing key, a fault unless
// the key is optional; otherwise what the key's SaveValue asks ("\"x\" lies outside the world").
std::string SaveKeyFault(CInstance* self, CInstance* other, const SaveKey& key, const QXRValue& value);
// Column `column` of `grid` holding `item` and `amount`: both present, the item a whole item
// number, the amount a whole number its column holds ("\"InvAmount 3\" is no amount its column
// holds (0-25)").
std::string SaveCellFault(const SaveGrid& grid, int column, const QXRValue& item, const QXRValue& amount);
// The fault of element `element` of the root list, a record of the object named `object`, as
// the check reports it: "element 4 (oTwig): " then `fault`.
std::string SaveRecordFault(int element, const char* object, const std::string& fault);

// The fault of the save file `name` in the save area: LoadJSONFromFile, then SaveDocumentFault;
// what it decoded is destroyed again. "" when the loader would apply it; a missing file is a
// fault too ("no such file").
std::string SaveFileFault(CInstance* self, CInstance* other, const QXRValue& name);

// The slot whose main file the loader refused in this run (the script global `withheldSlot`): the
// damaged file is kept whole, so the writer leaves that slot alone until the player starts it
// afresh (the warning box's new game) or its main file is gone (deleted). A slot is marked again
// each time its load is refused, so one mark, the last refusal's, covers every world played.
void SaveMarkRefused(const QXRValue& game);
bool SaveIsRefused(const QXRValue& game);
void SaveForgetRefused(const QXRValue& game);
void SaveForgetAllRefused();
