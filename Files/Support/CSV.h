#pragma once
// Comma-separated text files read into new ds_grids: one grid row per line, one grid column per
// field of the first line, every cell a string. Lines are split first and fields second, so a
// quoted field never spans lines.
//
// Rows: every CR and LF ends a row, except that after a CR no line end counts until another
// character comes (so CR LF counts once, and so do blank CR LF lines after it); the end of the
// text ends one more row unless a CR came after its last other character. So a text ending in
// LF gets a final empty row, one ending in CR LF does not. Blank lines that count as rows
// produce no row text: their rows stay as a new grid makes them, and the row texts fill the
// rows from the top without gaps.
//
// Fields: commas outside quotes cut them. A quote opens a quoted field only at the start of a
// field; inside it, a quote followed by a comma or the end of the line closes it. Any other quote
// is held back, and the next such quote in the row is written as one quote: `"a""b"` reads a"b,
// and a"b"c reads ab"c. An unclosed quote runs to the end of its line.
//
// Main thread only.
#include <cstdint>

class CDS_Grid;

// The grid handle table as the loader needs it. The module that owns the ds_grid handles installs
// both hooks at start-up; while `registerGrid` is null LoadCSV makes no grid and gives -1, and
// while `findGrid` is null _PopulateDSGrid finds no grid.
struct CSV_GridTableHooks
{
    // Stores `grid` (made with new) under a free grid handle and takes it over: the handle. -1
    // when it refuses, and the grid stays the caller's.
    int32_t (*registerGrid)(CDS_Grid* grid);
    // The grid at `handle`; null for a handle that names none.
    CDS_Grid* (*findGrid)(int32_t handle);

    // No grid table: no grid is made or found.
    static CSV_GridTableHooks Default();
};
extern CSV_GridTableHooks g_CSVGridTableHooks;

// Most cells a loaded grid may have: the container ceiling, and besides this many cells for each
// byte of the file (at least kCSVMinCellAllowance), so a small hostile file cannot claim
// gigabytes of cells through a long first line and many line ends.
constexpr int64_t kCSVCellsPerByte = 64;
constexpr int64_t kCSVMinCellAllowance = int64_t(1) << 20;

// Reads the file `name` into a new grid and gives the grid's handle. The name is mapped by the
// file layer's rules (a name leaving its area is refused); the file is read from the save area
// when it exists there, else from the bundle, and its text ends at its first NUL byte (its byte
// count goes to g_LastFileSize). -1, with no grid made, for a null or refused name, a missing,
// unreadable or empty file, a grid over the cell limit above, or no grid table to register in.
int32_t LoadCSV(const char* name);

// The row count of `text` (0 for a null or empty text).
int64_t _CountLinesInText(const char* text);
// Splits `text` into row texts in place (line ends are overwritten with terminators): a new
// engine-heap array of `count` entries, each a row text inside `text` or null for a row the
// splitting gave no text; the first `count` texts are taken. Null for a null or empty text, a
// count of 0 or less, or a count the heap refuses. The caller frees the array with
// MemoryManager::Free; its entries live as long as `text`.
char** _BuildLineList(char* text, int64_t count);
// The field count of one row text: 1 plus the commas outside quotes (0 for null).
int64_t _GetNumEntriesInLine(const char* line);
// Fills the grid at `grid` (found through the hooks) from `count` row texts: field k of row r is
// stored as a string in cell (k, r), fields past the grid's width are dropped, rows past its
// height and null rows are skipped. The row texts are cut in place and so consumed. False when
// the handle names no grid. `unused` is ignored.
bool _PopulateDSGrid(char** lines, int64_t count, int32_t grid, int32_t unused);
// Stores `text` (copied) as a string value in cell (column, row); nothing for a null grid or
// text or a cell outside the grid.
void AddStringToGrid(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
