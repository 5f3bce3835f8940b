#pragma once
// The control file of the runner's twin in game mode (QX_TWIN=game): what the twin does to the
// running game and what it reports, frame by frame. Read by the twin, and by GameScenario, which
// checks each line as a test writes it.
//
// One line each; '#' starts a comment line; words are separated by blanks. Frame f is the moment
// after f steps have run (frame 0 is before the first step); the lines of one frame run in file
// order. Values are numbers or texts in double quotes (\" and \\ inside).
//   room <n>                              after the first step, before the lines of frame 1: the
//                                         game goes to room n (persistent instances along)
//   set <frame> global <name> <value>     a global variable
//   setvar <frame> <object>|last <name> <value>
//                                         a variable of the object's first instance (by id), or of
//                                         the instance the last create line made
//   create <frame> <object> <x> <y> <layer>
//                                         instance_create_layer; x and y are numbers, or p+d / p-d:
//                                         the first oPlayer's x (respectively y) plus or minus d
//   grid <frame> <global> <w> <h>         a new ds_grid, its index in the global
//   cell <frame> <global> <col> <row> <value>
//                                         a cell of the grid the global holds
//   time <frame> <µs>                     the engine clock reads µs from then on (and randomize
//                                         seeds from it)
//   probe <frame> global <name>           "twin: probe <frame> global <name> <value>"
//   probe <frame> var <object> <name>     the object's first instance; "none" without one
//   probe <frame> count <object>          its instances, active and deactivated
//   probe <frame> active <object>         its active instances (the deactivated left out)
//   probe <frame> cell <global> <col> <row>
//   probe <frame> each <object> <name>    one line per instance by id: "... <id> <x> <y> <value>"
//   hash <frame>                          "twin: probe <frame> hash <crc>": every instance's object,
//                                         x and y by id (GameProbe::WorldHash)
//   shot <frame> <png>                    the window as step <frame> drew it (frame 1 or later), a
//                                         PNG in the save area
//   stats <every>                         "twin: stats <frame> <active> <deactivated> <resident kB>
//                                         <µs>" every <every> frames and at the last frame (the
//                                         end line's, or where the game ended itself): the room's
//                                         instances active and deactivated, and the wall time of
//                                         the step (with its drawing) that led to the frame
//   killwrite <file> <stage>              SIGKILL at that stage of the next write of the save-area
//                                         file: half (half the bytes in the temporary file),
//                                         synced (all of them, not yet renamed), renamed
//   end <frame>                           closes the window (the game-end events run); required
// Values print as GameProbe::Text prints them. A line that cannot be carried out while the game
// runs (no such object, a runtime error) prints "twin: error <frame> <line>: <why>" and the twin
// goes on.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"

struct ControlValue
{
    bool isText = false;
    double number = 0;
    std::string text;
};

// A coordinate of a create line: a number, or the first oPlayer's coordinate plus `offset`.
struct ControlCoordinate
{
    bool fromPlayer = false;
    double offset = 0;
};

enum class ControlKind
{
    Set,
    SetVar,
    Create,
    Grid,
    Cell,
    Time,
    ProbeGlobal,
    ProbeVar,
    ProbeCount,
    ProbeActive,
    ProbeCell,
    ProbeEach,
    Hash,
    Shot,
    End,
};

// A line with a frame. Fields a kind does not use stay empty.
struct ControlLine
{
    ControlKind kind;
    int lineNumber = 0;
    int frame = 0;
    std::string text;   // the line as written, blanks made single
    std::string what;   // the words after the frame (what a probe prints)
    std::string object; // object name, or "last"
    std::string name;   // variable, global or file name
    std::string layer;
    ControlCoordinate x, y;
    int64_t a = 0, b = 0; // w and h, col and row, µs
    ControlValue value;
};

struct KillWrite
{
    std::string file;
    LoadSaveWriteStage stage;
};

struct ControlFile
{
    std::vector<ControlLine> lines; // in file order
    int room = -1;                  // -1: none
    int statsEvery = 0;             // 0: none
    int end = -1;
    std::vector<KillWrite> killWrites;
};

// Reads a control file's text. On a fault, false with `fault` = "line <n>: <why>" (or "no end
// line").
bool Control_Read(const std::string& text, ControlFile& out, std::string& fault);
// Checks one line as Control_Read would (the end line is not required); "" when it is sound.
std::string Control_CheckLine(const std::string& line);
