#pragma once
// Extensions: the packages of native functions a game lists in its data file ("EXTN"). The load
// keeps the records; the preparation drops the runner's own packages (folder "QuixalGames"),
// turns the constants into script constants and binds every function to its library symbol
// (Files/Support/DLL), filling the extension tables of the script core (callkind, calllist,
// maxfunction in QXKSC.h), through which scripts call function n as 500000 + n; the start and
// the end of the game run the files' initialisation and finalisation functions. Main thread only.
//
// "EXTN" (32-bit little-endian words; offsets from the start of the data file, 0 for none):
//   payload   package count N, N package record offsets (0: an empty slot)
//   package   folder, name and class name text offsets, file count F, F file record offsets (0:
//             the file keeps its defaults)
//   file      file name, finalisation and initialisation function text offsets, kind, function
//             count n, n function record offsets
//   function  name text offset, id, kind, return type, external name text offset, argument count
//             a, a argument types (the first 16 kept)
// A negative count counts as 0. Texts are NUL-terminated inside the file.
#include <cstdint>

#include "Files/Extension/Extension_Class.h"

struct WadReader;
struct WadChunk;

// Extension ids above this are refused as negative ones are: not bound, not found by the lookups
// (one console line each). The per-id tables are sized by the highest id.
constexpr int32_t EXTENSION_MAX_ID = 65535;

// The package table: slots (null for an empty or dropped package) and their count.
extern CExtensionPackage** Extension_Main_items;
extern int32_t Extension_Main_number;

// Empties the package table and frees the per-id tables (a second game in one process starts
// clean; libraries stay loaded).
void Extension_Init();
// Reads the "EXTN" chunk into a new table (Extension_Init first). Every count is checked against
// the bytes it spans, every record and text offset against the file, every text for its NUL; the
// first fault fails the load as "chunk EXTN: record <package>: <fault> at offset <o>" and leaves
// the table empty.
bool Extension_Load(WadReader& wad, const WadChunk& chunk);
// Appends `package` to the table, which takes it (a loader of another form, and tests).
void Extension_Main_Add(CExtensionPackage* package);
// The package of slot `index`, null for an empty slot or outside the table.
CExtensionPackage* Extension_Package(int32_t index);

// Binds the loaded extensions (see above); a file whose name is not a bare file name binds
// nothing (one console line naming package and file). Always true.
bool Extension_Prepare();
// Runs each file's initialisation function when the game starts: the script "ksc_Script_<name>"
// when there is one, else the package's native function of that name (raising "Could not locate
// initialization function %s" when there is neither), with a temporary instance as self and
// other. False after a runtime error (raised through QXError first); the game then does not start.
bool Extension_Initialize();
// The same with the finalisation functions ("Could not locate finalization function %s") when the
// game ends.
bool Extension_Finalize();

// Lookups over the packages in order, empty slots skipped. The id of the first function named
// `name`, or -1 (also for an id outside 0 .. EXTENSION_MAX_ID).
int Extension_Function_GetId(const char* name);
// The argument count of the first function of id `id` whose count is 0 or more, or -100.
int Extension_Function_GetArguments(int id);
// The name of the function bound to `id` (the last of several), null when none.
const char* Extension_Function_GetName(int id);
// The callkind entry of `id`: 0 bound, -1 not an extension function (also outside the table).
int Extension_Function_GetKind(int id);
// The per-id code table's entry (0: nothing is compiled for extensions), -1 outside the table.
int Extension_Function_GetCode(int id);
