#include "Files/Support/CSV.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_Grid.h"
#include "Platform/MemoryManager.h"

CSV_GridTableHooks g_CSVGridTableHooks = {};

CSV_GridTableHooks CSV_GridTableHooks::Default()
{
    return {};
}

namespace
{
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// What a quote at `at` does: it opens a quoted field at the start of a field outside quotes,
// closes one when a comma or the end of the line follows it inside quotes, and is lone otherwise.
enum class QuoteRole
{
    Opens,
    Closes,
    Lone,
};

QuoteRole RoleOfQuote(const char* at, bool inQuotes, bool atFieldStart)
{
    if (!inQuotes) return atFieldStart ? QuoteRole::Opens : QuoteRole::Lone;
    return at[1] == ',' || at[1] == '\0' ? QuoteRole::Closes : QuoteRole::Lone;
}

// Cuts one row text into fields in place (each field is written over its own bytes, which it
// never outgrows) and stores them in row `row` of `grid`, up to the grid's width.
void StoreRow(CDS_Grid* grid, int32_t row, char* line)
{
    int32_t column = 0;
    char* field = line;
    char* out = line;
    bool inQuotes = false;
    bool quoteHeld = false; // a lone quote waits for the next lone quote of the row
    for (char* at = line;; ++at)
    {
        const char c = *at;
        if (c == '\0' || (c == ',' && !inQuotes))
        {
            *out = '\0';
            AddStringToGrid(grid, column, row, field);
            if (c == '\0' || ++column >= grid->GetWidth()) return;
            field = out = at + 1;
            continue;
        }
        if (c != '"')
        {
            *out++ = c;
            continue;
        }
        switch (RoleOfQuote(at, inQuotes, at == field))
        {
        case QuoteRole::Opens:
            inQuotes = true;
            break;
        case QuoteRole::Closes:
            inQuotes = false;
            break;
        case QuoteRole::Lone:
            if (quoteHeld) *out++ = '"';
            quoteHeld = !quoteHeld;
            break;
        }
    }
}

// Stores every row text into its row of `grid`.
void FillGrid(CDS_Grid* grid, char** lines, int64_t count)
{
    const int64_t rows = std::min<int64_t>(count, grid->GetHeight());
    for (int64_t row = 0; row < rows; ++row)
        if (lines[row]) StoreRow(grid, int32_t(row), lines[row]);
}

// A registered grid made from `text` (consumed), or -1.
int32_t GridFromText(const char* name, char* text)
{
    const int64_t rows = _CountLinesInText(text);
    if (rows == 0 || !g_CSVGridTableHooks.registerGrid) return -1;
    const int64_t allowedCells =
        std::min(kDSMaxSlots, std::max(kCSVMinCellAllowance, kCSVCellsPerByte * int64_t(std::strlen(text))));
    if (rows > allowedCells)
    {
        dbg_csol->Output("load_csv: %s has too many rows (%lld)\n", name, static_cast<long long>(rows));
        return -1;
    }
    char** lines = _BuildLineList(text, rows);
    if (!lines) return -1;
    // The first row always has a text: a text of line ends alone ends in an empty one.
    const int64_t fields = std::max<int64_t>(1, _GetNumEntriesInLine(lines[0]));
    if (fields > allowedCells / rows)
    {
        dbg_csol->Output("load_csv: %s makes a grid of %lld x %lld cells, more than allowed\n", name,
                         static_cast<long long>(fields), static_cast<long long>(rows));
        MemoryManager::Free(lines);
        return -1;
    }
    auto* grid = new CDS_Grid(int32_t(fields), int32_t(rows));
    int32_t handle = -1;
    // A grid the heap could not give its cells is left 0 x 0 and is not handed out.
    if (grid->GetWidth() == fields && grid->GetHeight() == rows)
    {
        FillGrid(grid, lines, rows);
        handle = g_CSVGridTableHooks.registerGrid(grid);
    }
    if (handle < 0) delete grid;
    MemoryManager::Free(lines);
    return handle;
}
} // namespace

int64_t _CountLinesInText(const char* text)
{
    if (!text || !*text) return 0;
    int64_t rows = 0;
    bool afterCR = false;
    for (const char* at = text; *at; ++at)
    {
        if (*at == '\r')
        {
            if (!afterCR) ++rows;
            afterCR = true;
        }
        else if (*at == '\n')
        {
            if (!afterCR) ++rows;
        }
        else
        {
            afterCR = false;
        }
    }
    return afterCR ? rows : rows + 1;
}

char** _BuildLineList(char* text, int64_t count)
{
    if (!text || !*text || count <= 0 || uint64_t(count) > UINT64_MAX / sizeof(char*)) return nullptr;
    auto** lines =
        static_cast<char**>(MemoryManager::Alloc(uint64_t(count) * sizeof(char*), __FILE__, __LINE__, true));
    if (!lines) return nullptr;
    int64_t taken = 0;
    bool atLineStart = true;
    bool endedByLineEnd = false;
    char* at = text;
    for (; *at; ++at)
    {
        endedByLineEnd = IsLineEnd(*at);
        if (endedByLineEnd)
        {
            // A line end closes the row it ends; one at a line start (blank lines, the LF of a
            // CR LF pair) gives nothing.
            if (!atLineStart) *at = '\0';
            atLineStart = true;
        }
        else if (atLineStart)
        {
            if (taken < count) lines[taken++] = at;
            atLineStart = false;
        }
    }
    // A text ending in a line end ends with an empty row text: the terminator itself.
    if (endedByLineEnd && taken < count) lines[taken] = at;
    return lines;
}

int64_t _GetNumEntriesInLine(const char* line)
{
    if (!line) return 0;
    int64_t fields = 1;
    const char* field = line;
    bool inQuotes = false;
    for (const char* at = line; *at; ++at)
    {
        if (*at == ',' && !inQuotes)
        {
            ++fields;
            field = at + 1;
        }
        else if (*at == '"')
        {
            const QuoteRole role = RoleOfQuote(at, inQuotes, at == field);
            if (role == QuoteRole::Opens) inQuotes = true;
            if (role == QuoteRole::Closes) inQuotes = false;
        }
    }
    return fields;
}

bool _PopulateDSGrid(char** lines, int64_t count, int32_t grid, int32_t /*unused*/)
{
    CDS_Grid* target = g_CSVGridTableHooks.findGrid ? g_CSVGridTableHooks.findGrid(grid) : nullptr;
    if (!target) return false;
    if (lines) FillGrid(target, lines, count);
    return true;
}

void AddStringToGrid(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (!grid || !text || !grid->Inside(column, row)) return;
    RValue value{};
    QXSetString(&value, text);
    grid->Set(column, row, &value);
    FREE_RValue(&value);
}

int32_t LoadCSV(const char* name)
{
    if (!name) return -1;
    char* text = LoadSave::ReadSaveOrBundleFile(name, &g_LastFileSize);
    if (!text) return -1;
    const int32_t handle = GridFromText(name, text);
    MemoryManager::Free(text);
    return handle;
}
