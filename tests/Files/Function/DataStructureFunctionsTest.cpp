// The ds_* built-ins called through their registered rows, the direct entries of compiled code
// and the entry points for engine and native code.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Function/DsRowCall.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Array.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/CSV.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "support/CaptureConsole.h"
#include "support/GoldenRows.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// Compared whole by the handle checks below, so a change of one character in the raised text fails
// them. QXKSC_ds_map_add is the exception: its message contains the index and is spelled out in
// its own test.
const std::string kNoSuchHandle = "Data structure with index does not exist.";

// The entry a map holds for a text key, or null.
const MapStore* EntryOf(double map, const char* key)
{
    // The key needs a named local because Find takes its address. The result points at the entry
    // inside the map, so read it before the map is changed or destroyed. A missing map gives null
    // as well, and the tests that dereference the result rely on the key being there.
    const TestValue keyValue = Str(key);
    CDS_Map* stored = GetDsMap(int32_t(map));
    return stored ? stored->Find(&keyValue.v) : nullptr;
}

// Fresh tables, checking mode, the default precision and captured consoles for every test.
class DsRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The function table outlives a single test, so the rows are registered only when a lookup
        // fails, which Function_Find reports with a negative index.
        if (Function_Find("ds_set_precision") < 0) InitDataStructuresFunctions();
        // Emptying the tables makes handles start at 0 again for each kind. Many tests below write
        // 0, 1 or 9 as literal handles and depend on this.
        FINALIZE_Function_Data_Structures();
        // The mode lives in two places: this call binds the checking forms of the rows, while
        // g_DebugMode is what the direct QXKSC_ds_grid_* entries follow. Both have to be set for
        // rows and direct entries to agree.
        Setup_SetupDataStructureFunctions(true);
        g_DebugMode = 1;
        // The precision is a global that one test raises to 0.5. Left there, a search for 1.4
        // would match 1 in later tests.
        DS_SetPrecision(1e-8);
        // The current consoles are saved before both pointers are aimed at the same capture, so a
        // message is seen whichever console it is written to.
        m_savedDebug = dbg_csol;
        m_savedRelease = rel_csol;
        dbg_csol = rel_csol = &console;
    }
    // Puts the globals back for tests outside this fixture. The consoles are restored last, so
    // output written while the tables are emptied still goes to the capture, and the pointers no
    // longer refer to the member once the fixture is destroyed.
    void TearDown() override
    {
        FINALIZE_Function_Data_Structures();
        Setup_SetupDataStructureFunctions(true);
        g_DebugMode = 1;
        DS_SetPrecision(1e-8);
        dbg_csol = m_savedDebug;
        rel_csol = m_savedRelease;
    }

    // The text accumulates over a test. Tests that compare it whole after an earlier message
    // therefore clear console.text first.
    CaptureConsole console;
    // Borrowed pointers, held from SetUp to TearDown and never deleted here.
    tagIConsole* m_savedDebug = nullptr;
    tagIConsole* m_savedRelease = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Registration

TEST(DsRegistration, MatchesTheGoldenTable)
{
    // Starts from an empty function table, so that the count and the row list below contain just
    // what InitDataStructuresFunctions registers and nothing from an earlier test.
    FINALIZE_Code_Function();
    // With the hooks reset to their defaults for this scope, the last check reads what the
    // registration call installed rather than a leftover value.
    ScopedOverride<DebugModeHooks> hooks{g_DebugModeHooks, DebugModeHooks::Default()};
    InitDataStructuresFunctions();

    // Adding, removing or altering a row on purpose means updating the golden file, and the count
    // on the next line when the number of rows changes.
    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Function/DataStructureRows.golden"));
    EXPECT_EQ(the_numb, 136);
    EXPECT_EQ(g_DebugModeHooks.setupDataStructures, &Setup_SetupDataStructureFunctions);
}

TEST_F(DsRows, SetupRebindsTheGridCellRowsToTheirFastForms)
{
    // Switching the mode replaces the routine inside the existing row, so the two indexes stay
    // valid through the whole test.
    const int set = Function_Find("ds_grid_set"), get = Function_Find("ds_grid_get");
    // Taken before the first switch, while SetUp still has the checking forms bound. The end of
    // the test compares against these pointers to show that the same routines come back.
    const BuiltinRoutine checkingSet = the_functions[set].routine, checkingGet = the_functions[get].routine;
    const double grid = Num("ds_grid_create", {Real(2), Real(2)});

    SetDebugMode(false); // the command line's switch goes through the hook
    EXPECT_NE(the_functions[set].routine, checkingSet);
    EXPECT_NE(the_functions[get].routine, checkingGet);
    // Fast forms: a bad handle or cell is silent; nothing is stored, reads give undefined.
    EXPECT_EQ(ErrorOfRow("ds_grid_set", {Real(9), Real(0), Real(0), Real(1)}), "");
    // Column 2 is the first one outside a grid two cells wide, whose columns are 0 and 1.
    Do("ds_grid_set", {Real(grid), Real(2), Real(0), Real(5)});
    EXPECT_TRUE(IsUndefined(CallRow("ds_grid_get", {Real(grid), Real(-1), Real(0)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_grid_get", {Real(9), Real(0), Real(0)})));
    // One check covers the four bad calls above, since the buffer has not been cleared in between.
    EXPECT_EQ(console.text, "");
    // A valid cell must still be stored and read back, otherwise fast forms that did nothing at
    // all would pass the checks above.
    Do("ds_grid_set", {Real(grid), Real(1), Real(1), Real(5)});
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(1), Real(1)}), 5);

    // Returning to checking mode has to restore the routines and the raised error, not merely the
    // flag.
    SetDebugMode(true);
    EXPECT_EQ(the_functions[set].routine, checkingSet);
    EXPECT_EQ(the_functions[get].routine, checkingGet);
    EXPECT_EQ(ErrorOfRow("ds_grid_set", {Real(9), Real(0), Real(0), Real(1)}), kNoSuchHandle);
}

// ---------------------------------------------------------------------------------------------
// Handles

TEST_F(DsRows, FreedHandlesAreReusedLowestFirstAndTheUsedCountNeverFalls)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Num("ds_list_create"), i);
    // Handles 0, 1 and 2 are live. Freeing 0 and creating again returns 0, so the table still
    // needs three slots, and both the live count and listnumb read 3.
    Do("ds_list_destroy", {Real(0)});
    EXPECT_EQ(Num("ds_list_create"), 0);
    EXPECT_EQ(CountDsListEntries(), 3u);
    EXPECT_EQ(listnumb, 3);

    // Freeing the highest handle separates the two numbers: CountDsListEntries drops to 2 because
    // it counts live lists, while listnumb stays at 3.
    Do("ds_list_destroy", {Real(2)});
    EXPECT_EQ(listnumb, 3) << "the used count is a high-water mark";
    EXPECT_EQ(CountDsListEntries(), 2u);
}

// The search for a free handle starts past the entries known to be taken; every way of emptying
// an entry must still give the lowest free one first.
TEST_F(DsRows, EveryKindReusesItsLowestFreedHandleAfterManyCreations)
{
    for (const std::string kind : {"ds_list", "ds_map", "ds_grid", "ds_stack", "ds_queue", "ds_priority"})
    {
        SCOPED_TRACE(kind);
        const bool grid = kind == "ds_grid";
        const std::string make = kind + "_create", destroy = kind + "_destroy";
        // Grids are the one kind here whose creation needs sizes, so the difference is hidden in
        // this lambda and the steps below are the same for each kind.
        auto create = [&] { return grid ? Num("ds_grid_create", {Real(1), Real(1)}) : Num(make.c_str()); };
        // ASSERT stops the test at the first wrong number, because the handles freed next are
        // literals that mean nothing unless 0 to 39 were given out in order.
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(create(), i);
        // 30 is freed before 7, yet 7 must come back first: the choice goes by number and not by
        // the time of release. With both gaps filled, the next handle is the unused 40.
        Do(destroy.c_str(), {Real(30)});
        Do(destroy.c_str(), {Real(7)});
        EXPECT_EQ(create(), 7);
        EXPECT_EQ(create(), 30);
        EXPECT_EQ(create(), 40);
    }
    // A map destroyed by the list that holds it frees its handle too.
    const double list = Num("ds_list_create");
    // Freeing and retaking 39 leaves maps 0 to 40 all in use, with the search start beyond the low
    // handles. If destroying the list failed to move it back, the next map would get 41 instead of
    // 3.
    Do("ds_map_destroy", {Real(39)});
    EXPECT_EQ(Num("ds_map_create"), 39);
    // The 3 is a plain number until the next line marks it. The mark is what makes the list own
    // map 3 and destroy it along with itself.
    Do("ds_list_add", {Real(list), Real(3)});
    Do("ds_list_mark_as_map", {Real(list), Real(0)});
    Do("ds_list_destroy", {Real(list)});
    EXPECT_EQ(Num("ds_map_create"), 3);
    // Emptying every table starts the search over.
    FINALIZE_Function_Data_Structures();
    // Getting 0 shows that emptying the tables also resets the point where the search starts. A
    // stale start would skip the now empty low slots.
    EXPECT_EQ(Num("ds_map_create"), 0);
}

TEST_F(DsRows, TablesGrowBySixteen)
{
    for (int i = 0; i < 16; ++i)
        QXKSC_ds_stack_create();
    // Sixteen live stacks fill the table exactly and do not make it grow. The growth to 32 comes
    // with the seventeenth, which receives handle 16.
    EXPECT_EQ(Function_Data_Structures::thestacks.capacity, 16);
    EXPECT_EQ(QXKSC_ds_stack_create(), 16);
    EXPECT_EQ(Function_Data_Structures::thestacks.capacity, 32);
    EXPECT_EQ(CountDsStackEntries(), 17u);
}

TEST_F(DsRows, EachKindNumbersItsOwnHandles)
{
    EXPECT_EQ(Num("ds_map_create"), 0);
    EXPECT_EQ(Num("ds_list_create"), 0);
    // The second argument selects the kind, here 1 for maps and 2 for lists. Handle 0 is live for
    // both at once, so a handle alone does not identify a structure.
    EXPECT_EQ(Num("ds_exists", {Real(0), Real(1)}), 1);
    EXPECT_EQ(Num("ds_exists", {Real(0), Real(2)}), 1);
    // The same handle 0 gives 0 for kind 3, of which nothing has been created, and for 7. A
    // negative handle and a list handle not yet given out also answer 0 instead of raising.
    EXPECT_EQ(Num("ds_exists", {Real(0), Real(3)}), 0);
    EXPECT_EQ(Num("ds_exists", {Real(0), Real(7)}), 0);
    EXPECT_EQ(Num("ds_exists", {Real(-1), Real(1)}), 0);
    EXPECT_EQ(Num("ds_exists", {Real(1), Real(2)}), 0);
}

TEST_F(DsRows, BadHandlesRaiseAndRealsTruncate)
{
    for (int i = 0; i < 3; ++i)
        Num("ds_stack_create");
    Do("ds_stack_destroy", {Real(1)});
    // The four bad handles are a negative one, the slot just freed, the first number not yet given
    // out, and one far past the three in use.
    for (double handle : {-1.0, 1.0, 3.0, 100.0})
        EXPECT_EQ(ErrorOfRow("ds_stack_size", {Real(handle)}), kNoSuchHandle) << handle;
    Do("ds_stack_push", {Real(2), Real(7)});
    EXPECT_EQ(Num("ds_stack_size", {Real(2.7)}), 1) << "2.7 names handle 2";
    // An int32 handle names the same stack as a real one.
    EXPECT_EQ(Num("ds_stack_size", {Int32(2)}), 1);
}

TEST_F(DsRows, DestroyingAFreedSlotIsSilentOnlyForListsAndMaps)
{
    // The flag says whether destroying the same handle a second time passes without an error.
    struct Case
    {
        const char* create;
        const char* destroy;
        bool silent;
    } cases[] = {
        {"ds_list_create", "ds_list_destroy", true},          {"ds_map_create", "ds_map_destroy", true},
        {"ds_stack_create", "ds_stack_destroy", false},       {"ds_queue_create", "ds_queue_destroy", false},
        {"ds_priority_create", "ds_priority_destroy", false},
    };
    for (const Case& c : cases)
    {
        const double handle = Num(c.create);
        Do(c.destroy, {Real(handle)});
        // Only this middle case differs between kinds. The slot has been used and is now empty,
        // which lists and maps accept quietly and the others report.
        EXPECT_EQ(ErrorOfRow(c.destroy, {Real(handle)}), c.silent ? "" : kNoSuchHandle) << c.destroy;
        EXPECT_EQ(ErrorOfRow(c.destroy, {Real(-1)}), kNoSuchHandle) << c.destroy;
        // Each kind has given out handle 0 alone, so handle + 1 was never in use. That raises even
        // for lists and maps: their silence covers freed slots, not arbitrary numbers.
        EXPECT_EQ(ErrorOfRow(c.destroy, {Real(handle + 1)}), kNoSuchHandle) << c.destroy;
    }
    // Grids are tested apart from the table because ds_grid_create needs its two sizes.
    Num("ds_grid_create", {Real(1), Real(1)});
    Do("ds_grid_destroy", {Real(0)});
    EXPECT_EQ(ErrorOfRow("ds_grid_destroy", {Real(0)}), kNoSuchHandle);
}

TEST_F(DsRows, SetPrecisionStoresTheMagnitudeForEverySearch)
{
    const double list = Num("ds_list_create");
    Do("ds_list_add", {Real(list), Real(1)});
    // 1.4 differs from the stored 1 by 0.4. That is far over the precision of 1e-8, so nothing is
    // found, but it is under the 0.5 set next, when the same search returns index 0.
    EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(1.4)}), -1);
    Do("ds_set_precision", {Real(-0.5)});
    EXPECT_EQ(theprec.load(), 0.5);
    EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(1.4)}), 0);
}

TEST_F(DsRows, CopyRowsTestTheDestinationFirstAndIgnoreACopyOntoItself)
{
    const double list = Num("ds_list_create");
    Do("ds_list_add", {Real(list), Real(1), Str("two")});
    // A copy that emptied the destination before reading the source would lose everything here.
    // The size of 2 shows that the self-copy leaves the contents alone.
    Do("ds_list_copy", {Real(list), Real(list)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 2);

    const double map = Num("ds_map_create");
    Do("ds_map_add", {Real(map), Str("k"), Real(1)});
    Do("ds_map_copy", {Real(map), Real(map)});
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Str("k")}), 1);

    const double grid = Num("ds_grid_create", {Real(2), Real(2)});
    Do("ds_grid_set", {Real(grid), Real(1), Real(1), Real(4)});
    Do("ds_grid_copy", {Real(grid), Real(grid)});
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(1), Real(1)}), 4);

    // A bad destination raises even when the source is good; then a bad source raises.
    EXPECT_EQ(ErrorOfRow("ds_list_copy", {Real(5), Real(list)}), kNoSuchHandle);
    EXPECT_EQ(ErrorOfRow("ds_list_copy", {Real(list), Real(5)}), kNoSuchHandle);
    // The two failed copies must leave the good list untouched, with its two elements.
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 2);

    const double stack = Num("ds_stack_create"), other = Num("ds_stack_create");
    Do("ds_stack_push", {Real(stack), Real(1), Real(2)});
    Do("ds_stack_copy", {Real(other), Real(stack)});
    // The self-copy follows a real copy, so the two values already in the destination have to
    // survive it.
    Do("ds_stack_copy", {Real(other), Real(other)});
    EXPECT_EQ(Num("ds_stack_size", {Real(other)}), 2);
}

// ---------------------------------------------------------------------------------------------
// Grids

TEST_F(DsRows, GridCellRowsCheckHandleAndBounds)
{
    // Width and height differ on purpose: in a square grid swapped sizes or coordinates would go
    // unnoticed. Cell [6,1] is the last valid one, and a new cell reads as 0.
    const double grid = Num("ds_grid_create", {Real(7), Real(2)});
    EXPECT_EQ(Num("ds_grid_width", {Real(grid)}), 7);
    EXPECT_EQ(Num("ds_grid_height", {Real(grid)}), 2);
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(6), Real(1)}), 0);

    // In checking mode a bad cell is reported on the console but raises nothing, so the caller
    // carries on. A bad handle, at the end of the test, does raise.
    EXPECT_EQ(ErrorOfRow("ds_grid_set", {Real(grid), Real(7), Real(0), Real(1)}), "");
    EXPECT_EQ(console.text, "Grid 0, index out of bounds writing [7,0] - size is [7,2]\n");
    console.text.clear();
    // An out-of-bounds read gives undefined rather than 0, so it can be told apart from a cell
    // that was never written.
    EXPECT_TRUE(IsUndefined(CallRow("ds_grid_get", {Real(grid), Real(-1), Real(0)})));
    EXPECT_EQ(console.text, "Grid 0, index out of bounds reading [-1,0] - size is [7,2]\n");
    EXPECT_EQ(ErrorOfRow("ds_grid_get", {Real(1), Real(0), Real(0)}), kNoSuchHandle);

    // Every argument is read before the handle is tested.
    EXPECT_NE(ErrorOfRow("ds_grid_set", {Real(9), Str("x"), Real(0), Real(1)}), kNoSuchHandle);
}

TEST_F(DsRows, GridAccessorsAddAndMultiply)
{
    const double grid = Num("ds_grid_create", {Real(3), Real(3)});
    Do("ds_grid_set", {Real(grid), Real(0), Real(0), Real(5)});
    // The post form returns the value the cell held before, 5, and stores 9. The pre form below
    // returns the value it has just stored, 11.
    EXPECT_EQ(Num("ds_grid_set_post", {Real(grid), Real(0), Real(0), Real(9)}), 5);
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(0), Real(0)}), 9);
    EXPECT_EQ(Num("ds_grid_set_pre", {Real(grid), Real(0), Real(0), Real(11)}), 11);
    // Nothing is stored at column 3 of a grid three wide, so the pre form returns undefined and
    // not the 1 it was given.
    EXPECT_TRUE(IsUndefined(CallRow("ds_grid_set_pre", {Real(grid), Real(3), Real(0), Real(1)})));
    EXPECT_NE(console.text.find("writing [3,0]"), std::string::npos);

    Do("ds_grid_set", {Real(grid), Real(1), Real(0), Str("cd")});
    // Adding text to text appends it after the existing text, giving cdab. Multiplying a text cell
    // by a number leaves it as it was.
    Do("ds_grid_add", {Real(grid), Real(1), Real(0), Str("ab")});
    EXPECT_EQ(TextOf(CallRow("ds_grid_get", {Real(grid), Real(1), Real(0)})), "cdab");
    Do("ds_grid_multiply", {Real(grid), Real(1), Real(0), Real(2)});
    EXPECT_EQ(TextOf(CallRow("ds_grid_get", {Real(grid), Real(1), Real(0)})), "cdab");
    // Adding a number to a text cell replaces the text, so the cell becomes 3 and the following
    // multiplication by 2 gives 6.
    Do("ds_grid_add", {Real(grid), Real(1), Real(0), Real(3)});
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(1), Real(0)}), 3);
    Do("ds_grid_multiply", {Real(grid), Real(1), Real(0), Real(2)});
    EXPECT_EQ(Num("ds_grid_get", {Real(grid), Real(1), Real(0)}), 6);
}

TEST_F(DsRows, NegativeGridSizesBecomeZero)
{
    // Each size is clamped separately: -3 becomes width 0 while the height of 2 is kept. The
    // resize below clamps the height in the same way.
    const double grid = Num("ds_grid_create", {Real(-3), Real(2)});
    EXPECT_EQ(Num("ds_grid_width", {Real(grid)}), 0);
    EXPECT_EQ(Num("ds_grid_height", {Real(grid)}), 2);
    Do("ds_grid_resize", {Real(grid), Real(2), Real(-5)});
    EXPECT_EQ(Num("ds_grid_width", {Real(grid)}), 2);
    EXPECT_EQ(Num("ds_grid_height", {Real(grid)}), 0);
    // A grid of size [2,0] has no cells at all, so even [0,0] is out of bounds.
    Do("ds_grid_set", {Real(grid), Real(0), Real(0), Real(1)});
    EXPECT_NE(console.text.find("out of bounds writing [0,0] - size is [2,0]"), std::string::npos);
    // The direct entry accepts negative sizes too and returns a valid handle, 1, since the grid
    // above holds 0.
    EXPECT_EQ(QXKSC_ds_grid_create(-1, -1), 1);
}

TEST_F(DsRows, GridRegionsDisksAndSearches)
{
    const double grid = Num("ds_grid_create", {Real(5), Real(5)});
    // The corners are (1,1) and (0,2), with the x values in descending order. The region still
    // covers columns 0 to 1 and rows 1 to 2, four cells of 3, hence the sum of 12.
    Do("ds_grid_set_region", {Real(grid), Real(3), Real(1), Real(1), Real(0), Real(2)});
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(grid), Real(0), Real(0), Real(4), Real(4)}), 12);
    Do("ds_grid_clear", {Real(grid), Real(0)});
    // Radius 1 around [2,2] reaches the centre and its four direct neighbours but not the
    // diagonals, so five cells are set to 1.
    Do("ds_grid_set_disk", {Real(grid), Real(2), Real(2), Real(1), Real(1)});
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(grid), Real(0), Real(0), Real(4), Real(4)}), 5);
    EXPECT_EQ(Num("ds_grid_get_disk_sum", {Real(grid), Real(2), Real(2), Real(1)}), 5);
    EXPECT_EQ(Num("ds_grid_value_exists", {Real(grid), Real(0), Real(0), Real(4), Real(4), Real(1)}), 1);
    // The match reported is [1,2] and not [2,1], which pins the scan order: the rows of one column
    // are searched before the next column.
    EXPECT_EQ(Num("ds_grid_value_x", {Real(grid), Real(0), Real(0), Real(4), Real(4), Real(1)}), 1);
    EXPECT_EQ(Num("ds_grid_value_y", {Real(grid), Real(0), Real(0), Real(4), Real(4), Real(1)}), 2);
    // The radius here is 0, so only the centre [2,2] is searched, and it holds 1.
    EXPECT_EQ(Num("ds_grid_value_disk_x", {Real(grid), Real(2), Real(2), Real(0), Real(1)}), 2);
    // The region is the single cell [0,0], which holds 0. A value that is not found gives -1.
    EXPECT_EQ(Num("ds_grid_value_x", {Real(grid), Real(0), Real(0), Real(0), Real(0), Real(1)}), -1);

    // Two-grid rows: the destination is tested first, then the source.
    const double other = Num("ds_grid_create", {Real(2), Real(2)});
    Do("ds_grid_set_grid_region",
       {Real(other), Real(grid), Real(1), Real(1), Real(2), Real(2), Real(0), Real(0)});
    // The copied region runs from [1,1] to [2,2]. Its first cell lies outside the disk and holds
    // 0, the other three hold 1, so the sum is 3.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(other), Real(0), Real(0), Real(1), Real(1)}), 3);
    EXPECT_EQ(ErrorOfRow("ds_grid_add_grid_region",
                         {Real(9), Real(grid), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)}),
              kNoSuchHandle);
    EXPECT_EQ(ErrorOfRow("ds_grid_add_grid_region",
                         {Real(other), Real(9), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)}),
              kNoSuchHandle);

    // The sum reads every cell as a number; a text cell raises the reader's error.
    Do("ds_grid_set", {Real(grid), Real(0), Real(0), Str("x")});
    EXPECT_NE(ErrorOfRow("ds_grid_get_sum", {Real(grid), Real(0), Real(0), Real(1), Real(1)}), "");
    // Unlike the sum, the mean skips the text cell altogether: the five ones are divided by the 24
    // numeric cells, not by all 25.
    EXPECT_EQ(Num("ds_grid_get_mean", {Real(grid), Real(0), Real(0), Real(4), Real(4)}), 5.0 / 24);
}

TEST_F(DsRows, MixedMinMaxWarnOnlyInCheckingMode)
{
    const double grid = Num("ds_grid_create", {Real(3), Real(3)});
    // Text at [1,1] and a number directly below it put both kinds inside the disk and inside the
    // full rectangle, which is what triggers the warning.
    Do("ds_grid_set", {Real(grid), Real(1), Real(1), Str("a")});
    Do("ds_grid_set", {Real(grid), Real(1), Real(2), Real(7)});
    // The result is ignored, since only the warning matters here.
    CallRow("ds_grid_get_disk_max", {Real(grid), Real(1), Real(1), Real(1)});
    EXPECT_NE(console.text.find(
                  "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values\n"),
              std::string::npos);
    console.text.clear();
    CallRow("ds_grid_get_min", {Real(grid), Real(0), Real(0), Real(2), Real(2)});
    EXPECT_NE(console.text.find(
                  "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n"),
              std::string::npos);

    console.text.clear();
    // The same grid still holds both kinds, so an empty console afterwards is due to the mode and
    // not to the data.
    SetDebugMode(false);
    CallRow("ds_grid_get_disk_max", {Real(grid), Real(1), Real(1), Real(1)});
    CallRow("ds_grid_get_max", {Real(grid), Real(0), Real(0), Real(2), Real(2)});
    EXPECT_EQ(console.text, "");

    // The region lies wholly outside the 3 by 3 grid. With no cell to compare, the maximum is
    // undefined.
    EXPECT_TRUE(IsUndefined(CallRow("ds_grid_get_max", {Real(grid), Real(5), Real(5), Real(6), Real(6)})));
}

TEST_F(DsRows, DirectGridEntriesFollowTheDebugMode)
{
    const int32_t grid = QXKSC_ds_grid_create(2, 2);
    QXKSC_ds_grid_set(grid, 1, 0, Real(3).v);
    TestValue out;
    EXPECT_EQ(QXKSC_ds_grid_get(out.v, grid, 1, 0).val, 3);

    // With g_DebugMode on, the direct entry makes the same distinction as the row: a bad cell is
    // written to the console, a bad handle raises.
    QXKSC_ds_grid_set(grid, 2, 0, Real(4).v);
    EXPECT_NE(console.text.find("writing [2,0]"), std::string::npos);
    EXPECT_EQ(ErrorOf([&] { QXKSC_ds_grid_set(7, 0, 0, Real(1).v); }), kNoSuchHandle);
    EXPECT_EQ(ErrorOf([&] { QXKSC_ds_grid_get(out.v, 7, 0, 0); }), kNoSuchHandle);

    console.text.clear();
    // Only the variable is changed, without SetDebugMode, because these entries are called
    // directly and not through the rebound rows.
    g_DebugMode = 0;
    EXPECT_EQ(ErrorOf([&] { QXKSC_ds_grid_set(7, 0, 0, Real(1).v); }), "");
    QXKSC_ds_grid_set(grid, -1, 0, Real(4).v);
    // Row 2 is past the end of a grid two cells high. The entry writes undefined into out, so no
    // earlier value is left there to be taken for the cell.
    QXKSC_ds_grid_get(out.v, grid, 0, 2);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    QXKSC_ds_grid_get(out.v, 7, 0, 0);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(console.text, "");
    // Valid cells keep working with checks off, for text as well as numbers.
    QXKSC_ds_grid_set(grid, 0, 1, Str("s").v);
    EXPECT_STREQ(RValue_Text(&QXKSC_ds_grid_get(out.v, grid, 0, 1)), "s");
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST_F(DsRows, ListAddInsertAndSetEdges)
{
    const double list = Num("ds_list_create");
    Do("ds_list_add", {Real(list), Real(1), Str("b"), Real(3)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 3);
    EXPECT_EQ(TextOf(CallRow("ds_list_find_value", {Real(list), Real(1)})), "b");
    // The list exists, but a call with no value to add raises the bad handle error all the same.
    // ds_queue_enqueue behaves differently and stays silent.
    EXPECT_EQ(ErrorOfRow("ds_list_add", {Real(list)}), kNoSuchHandle);

    // Position 3 equals the size, so this insert appends. Positions 5 and -1 lie outside 0 to size
    // and are ignored without an error, leaving four elements.
    Do("ds_list_insert", {Real(list), Real(3), Real(4)});
    Do("ds_list_insert", {Real(list), Real(5), Real(9)});
    Do("ds_list_insert", {Real(list), Real(-1), Real(9)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 4);
    EXPECT_EQ(Num("ds_list_find_value", {Real(list), Real(3)}), 4);
    EXPECT_TRUE(IsUndefined(CallRow("ds_list_find_value", {Real(list), Real(4)})));

    const double empty = Num("ds_list_create");
    // Setting past the end grows the list: index 5 in an empty list gives a size of 6.
    Do("ds_list_set", {Real(empty), Real(5), Real(1)});
    EXPECT_EQ(Num("ds_list_size", {Real(empty)}), 6);
    // ds_list_set merely prints a message for a negative index and changes nothing. The pre and
    // post forms raise instead, with a different wording, so the three texts cannot be shared.
    Do("ds_list_set", {Real(list), Real(-1), Real(1)});
    EXPECT_EQ(console.text, "LIST 0 index is negative (-1)\n");
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 4);
    EXPECT_EQ(ErrorOfRow("ds_list_set_pre", {Real(list), Real(-1), Real(1)}),
              "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(ErrorOfRow("ds_list_set_post", {Real(list), Real(-2), Real(1)}),
              "DS_LIST index is negative (-2)\n");

    Do("ds_list_replace", {Real(list), Real(0), Real(5)});
    // Post returns the replaced 5 and stores 7, then pre returns its own 8, which is what the list
    // holds at the end.
    EXPECT_EQ(Num("ds_list_set_post", {Real(list), Real(0), Real(7)}), 5);
    EXPECT_EQ(Num("ds_list_set_pre", {Real(list), Real(0), Real(8)}), 8);
    EXPECT_EQ(Num("ds_list_find_value", {Real(list), Real(0)}), 8);

    Do("ds_list_delete", {Real(list), Real(0)});
    // Index 10 is past the end and ignored, so only the first delete counts and the size goes from
    // 4 to 3.
    Do("ds_list_delete", {Real(list), Real(10)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 3);
    // In binary floating point 0.1 + 0.2 is not exactly 0.3. The first search runs before 0.3 is
    // added and fails. The second finds it at index 3 because the difference is far below the
    // precision of 1e-8.
    EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(0.1 + 0.2)}), -1);
    Do("ds_list_add", {Real(list), Real(0.3)});
    EXPECT_EQ(Num("ds_list_find_index", {Real(list), Real(0.1 + 0.2)}), 3);
}

TEST_F(DsRows, ListMarksStayInsideTheList)
{
    const double list = Num("ds_list_create");
    const double map = Num("ds_map_create");
    Do("ds_list_add", {Real(list), Real(map), Real(7)});
    const DsCalled marked = CallRow("ds_list_mark_as_map", {Real(list), Real(0)});
    EXPECT_EQ(marked.value.v.kind, VALUE_REAL) << "the result carries no mark";
    // Index 2 is one past the end. Marking there returns -1 and, unlike ds_list_set, does not grow
    // the list.
    EXPECT_EQ(Num("ds_list_mark_as_list", {Real(list), Real(2)}), -1);
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 2);

    const DsCalled isMap = CallRow("ds_list_is_map", {Real(list), Real(0)});
    EXPECT_EQ(isMap.value.v.kind, VALUE_BOOL);
    EXPECT_EQ(isMap.value.v.val, 1);
    EXPECT_EQ(Num("ds_list_is_list", {Real(list), Real(0)}), 0);
    // The unmarked 7 answers 0, while an index past the end answers undefined, so a caller can
    // tell "not a map" from "no such element".
    EXPECT_EQ(Num("ds_list_is_map", {Real(list), Real(1)}), 0);
    EXPECT_TRUE(IsUndefined(CallRow("ds_list_is_map", {Real(list), Real(2)})));
    // The value comes out as a plain real equal to the map handle. The mark stays on the element
    // inside the list.
    const DsCalled found = CallRow("ds_list_find_value", {Real(list), Real(0)});
    EXPECT_EQ(found.value.v.kind, VALUE_REAL);
    EXPECT_EQ(found.value.v.val, map);

    // The marked map belongs to the list now: clearing the list destroys it.
    Do("ds_list_clear", {Real(list)});
    EXPECT_EQ(Num("ds_exists", {Real(map), Real(1)}), 0);
}

TEST_F(DsRows, ListSortKeepsEveryElementAndShuffleKeepsTheCount)
{
    const double list = Num("ds_list_create");
    // The list mixes text with numbers, and 1 and 1.000000001 differ by 1e-9, which is less than
    // the precision. The order of such a mix is not pinned here, only that sorting loses no
    // element.
    Do("ds_list_add", {Real(list), Real(3), Str("x"), Real(1), Real(1.000000001), Real(2), Str("a")});
    Do("ds_list_sort", {Real(list), Bool(1)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 6);
    Do("ds_list_sort", {Real(list), Real(0)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 6);
    Do("ds_list_shuffle", {Real(list)});
    EXPECT_EQ(Num("ds_list_size", {Real(list)}), 6);
    EXPECT_GE(Num("ds_list_find_index", {Real(list), Str("x")}), 0);

    const double numbers = Num("ds_list_create");
    // One element is an int32, to show that number kinds sort together by value: ascending gives
    // 1, 2, 3 and descending 3, 2, 1.
    Do("ds_list_add", {Real(numbers), Real(3), Int32(1), Real(2)});
    for (bool ascending : {true, false})
    {
        Do("ds_list_sort", {Real(numbers), Bool(ascending ? 1 : 0)});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Num("ds_list_find_value", {Real(numbers), Real(i)}), ascending ? i + 1 : 3 - i);
    }
}

TEST_F(DsRows, ListEntriesForOtherModules)
{
    // The first list takes handle 0. The call below reserves slot 1 and raises listnumb to 2
    // without putting a list there, so the next create is given that same slot.
    const int32_t list = dsListCreate();
    EXPECT_EQ(FindFreeDsListIndex(), 1) << "reserved, not filled";
    EXPECT_EQ(listnumb, 2);
    EXPECT_EQ(dsListCreate(), 1) << "a reserved slot that was never filled is free again";
    dsListAddInt(list, 4);
    dsListAddString(list, "s");
    dsListAddInt64(list, int64_t(1) << 40);
    dsListAddDouble(list, 2.5);
    EXPECT_EQ(dsListGetSize(list), 4);
    EXPECT_STREQ(dsListGetValueString(list, 1), "s");
    // The text getter returns null for an element that is a number, without converting it. The
    // double getter returns 0 for index 9, past the end.
    EXPECT_EQ(dsListGetValueString(list, 0), nullptr);
    EXPECT_EQ(dsListGetValueDouble(list, 0), 4);
    // 2 to the power of 40 has an exact double, so the int64 can be compared without a tolerance.
    EXPECT_EQ(dsListGetValueDouble(list, 2), double(int64_t(1) << 40));
    EXPECT_EQ(dsListGetValueDouble(list, 9), 0);
    EXPECT_EQ(F_DsListSize_Internal(list), 4);
    EXPECT_EQ(F_DsListGetCDS(list)->Size(), 4);
    EXPECT_EQ(ErrorOf([] { dsListAddInt(9, 1); }), kNoSuchHandle);
    EXPECT_EQ(ErrorOf([] { F_DsListGetCDS(-1); }), kNoSuchHandle);

    const int32_t map = dsMapCreate();
    // This entry stores the handle already marked as a map, with no separate marking call, and so
    // hands the map over to the list. That is why clearing the list removes the map.
    dsListAddMap(list, map);
    EXPECT_EQ(Num("ds_list_is_map", {Real(list), Real(4)}), 1);
    dsListClear(list);
    EXPECT_EQ(dsListGetSize(list), 0);
    EXPECT_EQ(GetDsMap(map), nullptr) << "the marked map went with the clear";
    DestroyDsList(list);
    EXPECT_EQ(ErrorOf([&] { DestroyDsList(-1); }), kNoSuchHandle);
    // The list remaining is the second one, created in the reserved slot 1. The failed destroy of
    // -1 removes nothing.
    EXPECT_EQ(CountDsListEntries(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Maps

TEST_F(DsRows, MapKeysAndAddReplaceResults)
{
    const double map = Num("ds_map_create");
    EXPECT_EQ(Num("ds_map_add", {Real(map), Str("a"), Real(1)}), 1);
    // ds_map_add never overwrites: the second call returns 0 and the value stays 1.
    EXPECT_EQ(Num("ds_map_add", {Real(map), Str("a"), Real(2)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Str("a")}), 1);
    // The result tells whether the key was already there, not whether the call worked. For the new
    // key b it is 0, yet the entry is stored, as the 1 from the next replace shows.
    EXPECT_EQ(Num("ds_map_replace", {Real(map), Str("b"), Real(3)}), 0);
    EXPECT_EQ(Num("ds_map_replace", {Real(map), Str("b"), Real(4)}), 1);
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Str("b")}), 4);

    // One key: the real 1, the int32 1 and true; 1.000000001 and "1" are others.
    EXPECT_EQ(Num("ds_map_add", {Real(map), Real(1), Str("one")}), 1);
    EXPECT_EQ(Num("ds_map_add", {Real(map), Int32(1), Str("int")}), 0);
    EXPECT_EQ(Num("ds_map_add", {Real(map), Bool(1), Str("bool")}), 0);
    // Keys are compared exactly, without the ds precision: 1.000000001 is within 1e-8 of 1 and
    // still makes its own entry.
    EXPECT_EQ(Num("ds_map_add", {Real(map), Real(1.000000001), Str("near")}), 1);
    EXPECT_EQ(Num("ds_map_add", {Real(map), Str("1"), Str("text")}), 1);
    // The five keys are a, b, the number 1, the number 1.000000001 and the text 1.
    EXPECT_EQ(Num("ds_map_size", {Real(map)}), 5);
    EXPECT_EQ(Num("ds_map_exists", {Real(map), Int32(1)}), 1);
    EXPECT_EQ(Num("ds_map_empty", {Real(map)}), 0);

    // Removes the text key and not the number 1. Deleting a key that is absent changes nothing, so
    // four entries remain.
    Do("ds_map_delete", {Real(map), Str("1")});
    Do("ds_map_delete", {Real(map), Str("missing")});
    EXPECT_EQ(Num("ds_map_size", {Real(map)}), 4);
}

TEST_F(DsRows, MapSetAccessors)
{
    const double map = Num("ds_map_create");
    // The key is new, so there is no old value to return and the result is undefined. The 4 is
    // stored nevertheless and comes back from the next call.
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_set_post", {Real(map), Str("k"), Real(4)})));
    EXPECT_EQ(Num("ds_map_set_post", {Real(map), Str("k"), Real(6)}), 4);
    EXPECT_EQ(Num("ds_map_set_pre", {Real(map), Str("k"), Real(8)}), 8);
    Do("ds_map_set", {Real(map), Str("k"), Real(9)});
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Str("k")}), 9);

    // The raised error does not undo the result: the caller finds both the message and the 3 it
    // passed in.
    const DsCalled bad = CallRow("ds_map_set_pre", {Real(5), Str("k"), Real(3)});
    EXPECT_EQ(bad.error, kNoSuchHandle);
    EXPECT_EQ(bad.value.v.val, 3) << "the result is set before the handle is tested";
}

TEST_F(DsRows, MapIteration)
{
    const double map = Num("ds_map_create");
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_first", {Real(map)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_last", {Real(map)})));
    Do("ds_map_add", {Real(map), Str("a"), Real(1)});
    Do("ds_map_add", {Real(map), Str("b"), Real(2)});
    // With the default bucket count the test does not assume which key comes first. It takes
    // whatever the two ends are and checks that next and previous lead from one to the other.
    const std::string first = TextOf(CallRow("ds_map_find_first", {Real(map)}));
    const std::string last = TextOf(CallRow("ds_map_find_last", {Real(map)}));
    EXPECT_NE(first, last);
    EXPECT_EQ(TextOf(CallRow("ds_map_find_next", {Real(map), Str(first.c_str())})), last);
    EXPECT_EQ(TextOf(CallRow("ds_map_find_previous", {Real(map), Str(last.c_str())})), first);
    // Stepping past either end gives undefined, and so does asking for the neighbour of a key that
    // is not in the map.
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_next", {Real(map), Str(last.c_str())})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_previous", {Real(map), Str(first.c_str())})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_next", {Real(map), Str("zz")})));

    // A single bucket iterates in insertion order.
    const double one = Num("ds_map_create", {Real(1)});
    // The optional argument of ds_map_create is the number of buckets. A value of 0 or below falls
    // back to 256, as the end of the test shows.
    EXPECT_EQ(GetDsMap(int32_t(one))->m_bucketCount, 1);
    for (const char* key : {"z", "y", "x"})
        Do("ds_map_add", {Real(one), Str(key), Real(0)});
    EXPECT_EQ(TextOf(CallRow("ds_map_find_first", {Real(one)})), "z");
    EXPECT_EQ(TextOf(CallRow("ds_map_find_last", {Real(one)})), "x");

    for (double buckets : {0.0, -4.0})
        EXPECT_EQ(GetDsMap(int32_t(Num("ds_map_create", {Real(buckets)})))->m_bucketCount, 256) << buckets;
}

TEST_F(DsRows, MapNestedContainers)
{
    const double map = Num("ds_map_create");
    const double list = Num("ds_list_create");
    const double inner = Num("ds_map_create");

    // List 0 exists, but ds_map_add_list refuses its handle as an int32. It also refuses a handle
    // that carries the map mark. ds_map_replace_list, further down, does accept an int32.
    EXPECT_EQ(ErrorOfRow("ds_map_add_list", {Real(map), Str("l"), Int32(int32_t(list))}),
              "Invalid list index for value");
    EXPECT_EQ(ErrorOfRow("ds_map_add_list", {Real(map), Str("l"), Real(7)}), "Invalid list index for value");
    EXPECT_EQ(ErrorOfRow("ds_map_add_list", {Real(map), Str("l"), Marked(list, KIND_MARK_DS_MAP)}),
              "Invalid list index for value");
    EXPECT_EQ(ErrorOfRow("ds_map_add_map", {Real(map), Str("m"), Real(9)}), "Invalid map index for value");
    // The earlier failed calls used the same key l. A result of 1 shows that none of them left an
    // entry behind.
    EXPECT_EQ(Num("ds_map_add_list", {Real(map), Str("l"), Real(list)}), 1);
    EXPECT_EQ(Num("ds_map_add_map", {Real(map), Str("m"), Real(inner)}), 1);

    const DsCalled isList = CallRow("ds_map_is_list", {Real(map), Str("l")});
    EXPECT_EQ(isList.value.v.kind, VALUE_BOOL);
    EXPECT_EQ(isList.value.v.val, 1);
    EXPECT_EQ(Num("ds_map_is_map", {Real(map), Str("l")}), 0);
    EXPECT_EQ(Num("ds_map_is_map", {Real(map), Str("m")}), 1);
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_is_map", {Real(map), Str("none")})));
    const DsCalled found = CallRow("ds_map_find_value", {Real(map), Str("l")});
    EXPECT_EQ(found.value.v.kind, VALUE_REAL) << "no mark leaves the map";

    // Replacing with the map itself is refused here, although ds_map_add_map does accept it.
    EXPECT_EQ(ErrorOfRow("ds_map_replace_map", {Real(map), Str("m"), Real(map)}),
              "Unable to use same map for replace");
    EXPECT_EQ(ErrorOfRow("ds_map_replace_map", {Real(map), Str("m"), Real(9)}),
              "Invalid map index for value");
    EXPECT_EQ(ErrorOfRow("ds_map_replace_list", {Real(map), Str("l"), Real(9)}),
              "Invalid list index for value");
    // replace_list reads any number: the int32 keeps its kind and takes the list mark.
    EXPECT_EQ(Num("ds_map_replace_list", {Real(map), Str("l"), Int32(int32_t(list))}), 1);
    // Read through EntryOf because the rows strip the mark from what they return, so the stored
    // kind is visible only in the entry.
    EXPECT_EQ(EntryOf(map, "l")->m_value.kind, VALUE_INT32 | KIND_MARK_DS_LIST);
    // A list mark gives way to the map mark.
    EXPECT_EQ(Num("ds_map_replace_map", {Real(map), Str("x"), Marked(inner, KIND_MARK_DS_LIST)}), 0);
    EXPECT_EQ(EntryOf(map, "x")->m_value.kind, VALUE_REAL | KIND_MARK_DS_MAP);

    // The inner map was stored under both m and x. Destroying the outer map has to cope with
    // meeting the same handle twice.
    Do("ds_map_destroy", {Real(map)});
    EXPECT_EQ(Num("ds_exists", {Real(list), Real(2)}), 0);
    EXPECT_EQ(Num("ds_exists", {Real(inner), Real(1)}), 0);
}

TEST_F(DsRows, AMapAddedToItselfIsDestroyedOnce)
{
    const double map = Num("ds_map_create");
    EXPECT_EQ(Num("ds_map_add_map", {Real(map), Str("self"), Real(map)}), 1);
    EXPECT_EQ(Num("ds_map_is_map", {Real(map), Str("self")}), 1);
    // The map contains its own marked handle, so destroying the contents leads back to the map
    // being destroyed. It has to end after one pass, and the handle must be free for the create
    // below.
    Do("ds_map_destroy", {Real(map)});
    EXPECT_EQ(Num("ds_exists", {Real(map), Real(1)}), 0);
    EXPECT_EQ(Num("ds_map_create"), map);
}

TEST_F(DsRows, AListAndAMapMarkingEachOtherAreDestroyedOnce)
{
    // The cycle is entered once from the list and once from the map. The counts of 0 after each
    // pass show that both structures go whichever one is destroyed first.
    for (bool destroyList : {true, false})
    {
        const double list = Num("ds_list_create");
        const double map = Num("ds_map_create");
        Do("ds_list_add", {Real(list), Real(map)});
        Do("ds_list_mark_as_map", {Real(list), Real(0)});
        Do("ds_map_add_list", {Real(map), Str("back"), Real(list)});
        if (destroyList)
            Do("ds_list_destroy", {Real(list)});
        else
            Do("ds_map_destroy", {Real(map)});
        EXPECT_EQ(CountDsListEntries(), 0u);
        EXPECT_EQ(CountDsMapEntries(), 0u);
    }
}

TEST_F(DsRows, MapKeysAndValuesToArray)
{
    const double map = Num("ds_map_create");
    // An empty map gives undefined and not an array of length 0, so callers have to test the
    // result before using it as an array.
    EXPECT_TRUE(IsUndefined(CallRow("ds_map_keys_to_array", {Real(map)})));
    const double list = Num("ds_list_create");
    Do("ds_map_add", {Real(map), Str("a"), Real(1)});
    Do("ds_map_add", {Real(map), Str("b"), Real(2)});
    Do("ds_map_add_list", {Real(map), Str("c"), Real(list)});

    const DsCalled keys = CallRow("ds_map_keys_to_array", {Real(map)});
    ASSERT_EQ(KIND_RValue(&keys.value.v), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(keys.value.v.pArray), 3);

    TestValue array, x = Str("x"), y = Str("y");
    // Builds an array of two elements to pass as the second argument. The row appends to what is
    // there: 2 existing elements plus 3 map values make 5, and the map's own start at index 2.
    SET_RValue(&array.v, &x.v, 0);
    SET_RValue(&array.v, &y.v, 1);
    const DsCalled values = CallRow("ds_map_values_to_array", {Real(map), array});
    ASSERT_EQ(KIND_RValue(&values.value.v), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(values.value.v.pArray), 5);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Array_GetEntry(values.value.v.pArray, i)->kind, VALUE_REAL) << "no mark leaves the map";

    // A second argument that is present but is not an array raises, and is not quietly replaced by
    // a new array.
    EXPECT_EQ(ErrorOfRow("ds_map_keys_to_array", {Real(map), Real(1)}), "expected array got number\n");
    // The rows take any count: with none, the map is read as undefined, never past the arguments.
    EXPECT_EQ(ErrorOfRow("ds_map_keys_to_array"),
              "ds_map_keys_to_array argument 1 incorrect type (undefined) expecting a Number (QXGI32)");
    EXPECT_EQ(ErrorOfRow("ds_map_values_to_array"),
              "ds_map_values_to_array argument 1 incorrect type (undefined) expecting a Number (QXGI32)");
}

TEST_F(DsRows, DirectMapAddAndNativeMapEntries)
{
    const int32_t map = dsMapCreate();
    // The return value tells whether the key was added, so the second call with the same key gives
    // false.
    EXPECT_TRUE(QXKSC_ds_map_add(map, Str("k").v, Real(1).v));
    EXPECT_FALSE(QXKSC_ds_map_add(map, Str("k").v, Real(2).v));
    EXPECT_EQ(ErrorOf([] { QXKSC_ds_map_add(4, Str("k").v, Real(2).v); }),
              "Data structure with index 4, does not exist");

    dsMapAddInt(map, "int", 3);
    dsMapAddDouble(map, "double", 2.5);
    dsMapAddInt64(map, "int64", 1);
    dsMapAddString(map, "string", "text");
    int pointee = 0;
    dsMapAddPtr(map, "ptr", &pointee);
    // A named variable, because the entry takes the address of the value.
    TestValue value = Str("rvalue");
    dsMapAddRValue(map, "rvalue", &value.v);
    const int32_t list = dsListCreate();
    dsMapAddList(map, "list", list);
    // The handle is checked before anything is stored, so the key bad does not appear among the
    // entries counted below.
    EXPECT_EQ(ErrorOf([&] { dsMapAddList(map, "bad", 7); }), "Invalid list index for value");
    EXPECT_EQ(ErrorOf([] { dsMapAddInt(9, "k", 1); }), kNoSuchHandle);

    CDS_Map* stored = GetDsMap(map);
    ASSERT_NE(stored, nullptr);
    // The eight entries are k, int, double, int64, string, ptr, rvalue and list.
    EXPECT_EQ(stored->Size(), 8);
    // An int is stored as a real, whereas an int64 and a pointer keep kinds of their own.
    EXPECT_EQ(EntryOf(map, "int")->m_value.kind, VALUE_REAL);
    EXPECT_EQ(EntryOf(map, "int64")->m_value.kind, VALUE_INT64);
    EXPECT_EQ(EntryOf(map, "ptr")->m_value.kind, VALUE_PTR);
    EXPECT_EQ(EntryOf(map, "list")->m_value.kind, VALUE_REAL | KIND_MARK_DS_LIST);

    // Clearing empties the map but keeps the map object, so the pointer stored can still be used
    // on the next line. The list marked inside it is destroyed.
    dsMapClear(map);
    EXPECT_EQ(stored->Size(), 0);
    EXPECT_EQ(Num("ds_exists", {Real(list), Real(2)}), 0);
    EXPECT_EQ(ErrorOf([] { dsMapClear(9); }), kNoSuchHandle);
    DestroyDsMap(map);
    DestroyDsMap(map); // a freed slot inside the table is silent
    EXPECT_EQ(ErrorOf([] { DestroyDsMap(-1); }), kNoSuchHandle);
}

TEST_F(DsRows, MapEntriesForOtherThreadsCheckTheirHandles)
{
    // Each entry is a key, a number and a text. A null text means that the number is the value;
    // otherwise the text is used, as for b, whose 0.0 is ignored. The second a is dropped because
    // the key is already present.
    const int32_t map = CreateDsMap(3, "a", 1.0, nullptr, "b", 0.0, "text", "a", 9.0, nullptr);
    CDS_Map* stored = GetDsMap(map);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Size(), 2) << "a repeated key keeps its first value";
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Str("a")}), 1);
    EXPECT_EQ(TextOf(CallRow("ds_map_find_value", {Real(map), Str("b")})), "text");
    EXPECT_EQ(CreateDsMap(0), map + 1);

    EXPECT_TRUE(AddToDsMap(map, "c", 3.0));
    EXPECT_TRUE(AddToDsMap(map, "c", 4.0)) << "true although the key was present";
    EXPECT_TRUE(AddToDsMap(map, "d", "t"));
    // AddToDsMap returns false for a null key or a handle that names no map, instead of raising an
    // error.
    EXPECT_FALSE(AddToDsMap(map, nullptr, 1.0));
    EXPECT_FALSE(AddToDsMap(99, "c", 1.0));
    EXPECT_FALSE(AddToDsMap(-1, "c", "t"));

    EXPECT_TRUE(F_DsMapAdd_Internal(map, "e", 5.0));
    // Here false also means that the key was already present, unlike AddToDsMap, which returns
    // true in that case.
    EXPECT_FALSE(F_DsMapAdd_Internal(map, "e", 6.0));
    EXPECT_TRUE(F_DsMapAdd_Internal(map, "f", int64_t(7)));
    TestValue value = Str("v");
    EXPECT_TRUE(F_DsMapAdd_Internal(map, "g", &value.v));
    EXPECT_TRUE(F_DsMapAdd_Internal(map, "h", "text"));
    EXPECT_TRUE(F_DsMapAdd_Internal(map, 2.0, 3.0));
    EXPECT_TRUE(F_DsMapAdd_Internal(map, 4.0, "four"));
    // A negative handle, one far too large and one slightly above those given out. Both the text
    // key and the number key forms have to refuse them without raising.
    for (int32_t bad : {-1, 99, map + 5})
    {
        EXPECT_FALSE(F_DsMapAdd_Internal(bad, "x", 1.0)) << bad;
        EXPECT_FALSE(F_DsMapAdd_Internal(bad, 1.0, "x")) << bad;
    }
    // The ten keys are the texts a to h and the numbers 2 and 4.
    EXPECT_EQ(stored->Size(), 10);
    EXPECT_EQ(Num("ds_map_find_value", {Real(map), Real(2)}), 3);
    EXPECT_EQ(EntryOf(map, "f")->m_value.kind, VALUE_INT64);

    EXPECT_EQ(FindFreeDsMapIndex(), map + 2);
    // The slot reserved by the line above holds no map yet, so it is not counted.
    EXPECT_EQ(CountDsMapEntries(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Stacks, queues, priority queues

TEST_F(DsRows, StackRows)
{
    const double stack = Num("ds_stack_create");
    // Values are pushed in argument order, so the last argument ends on top and they pop as 3, 2,
    // 1.
    Do("ds_stack_push", {Real(stack), Real(1), Real(2), Real(3)});
    EXPECT_EQ(ErrorOfRow("ds_stack_push", {Real(stack)}), kNoSuchHandle);
    EXPECT_EQ(Num("ds_stack_top", {Real(stack)}), 3);
    for (double expected : {3.0, 2.0, 1.0})
        EXPECT_EQ(Num("ds_stack_pop", {Real(stack)}), expected);
    EXPECT_TRUE(IsUndefined(CallRow("ds_stack_pop", {Real(stack)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_stack_top", {Real(stack)})));
    EXPECT_EQ(Num("ds_stack_empty", {Real(stack)}), 1);

    // Stack results keep a mark the value carries.
    Do("ds_stack_push", {Real(stack), Marked(4, KIND_MARK_DS_LIST)});
    // Lists and maps return a plain real for a marked element. A stack hands the mark out together
    // with the value.
    EXPECT_EQ(CallRow("ds_stack_pop", {Real(stack)}).value.v.kind, VALUE_REAL | KIND_MARK_DS_LIST);

    Do("ds_stack_push", {Real(stack), Real(5)});
    Do("ds_stack_clear", {Real(stack)});
    EXPECT_EQ(Num("ds_stack_size", {Real(stack)}), 0);

    RValue* args[3];
    TestValue handle = Real(stack), a = Real(8), b = Str("nine");
    // The direct push takes the handle as args[0], and the count includes it: 3 means two values
    // to push. A count of 1 has nothing to push and raises, as the row does.
    args[0] = &handle.v, args[1] = &a.v, args[2] = &b.v;
    QXKSC_ds_stack_push(3, args);
    EXPECT_EQ(ErrorOf([&] { QXKSC_ds_stack_push(1, args); }), kNoSuchHandle);
    EXPECT_STREQ(RValue_Text(QXKSC_ds_stack_pop(int32_t(stack))), "nine");
    EXPECT_EQ(QXKSC_ds_stack_pop(int32_t(stack))->val, 8);
    // An empty stack returns a pointer to an undefined value and not null, so the result can be
    // read without a test.
    EXPECT_EQ(QXKSC_ds_stack_pop(int32_t(stack))->kind, VALUE_UNDEFINED);
    EXPECT_EQ(ErrorOf([] { QXKSC_ds_stack_pop(5); }), kNoSuchHandle);
}

TEST_F(DsRows, QueueRows)
{
    const double queue = Num("ds_queue_create");
    Do("ds_queue_enqueue", {Real(queue)});
    Do("ds_queue_enqueue", {Real(queue + 3)}); // the handle alone does nothing, not even a check
    EXPECT_EQ(Num("ds_queue_size", {Real(queue)}), 0);
    Do("ds_queue_enqueue", {Real(queue), Real(1), Real(2), Real(3)});
    EXPECT_EQ(Num("ds_queue_head", {Real(queue)}), 1);
    EXPECT_EQ(Num("ds_queue_tail", {Real(queue)}), 3);
    EXPECT_EQ(Num("ds_queue_dequeue", {Real(queue)}), 1);
    // Two values are left after the first dequeue. Twenty more make 22, which the next loop
    // removes exactly.
    for (int i = 0; i < 20; ++i)
        Do("ds_queue_enqueue", {Real(queue), Real(i)});
    for (int i = 0; i < 22; ++i)
        Num("ds_queue_dequeue", {Real(queue)});
    EXPECT_EQ(Num("ds_queue_size", {Real(queue)}), 0);
    EXPECT_EQ(Num("ds_queue_empty", {Real(queue)}), 1);
    EXPECT_TRUE(IsUndefined(CallRow("ds_queue_dequeue", {Real(queue)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_queue_head", {Real(queue)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_queue_tail", {Real(queue)})));
    // With a value to add, the handle is checked and the bad one raises.
    EXPECT_EQ(ErrorOfRow("ds_queue_enqueue", {Real(queue + 3), Real(1)}), kNoSuchHandle);
}

TEST_F(DsRows, QueueEntriesForEngineCode)
{
    const int32_t queue = DsQueueCreate();
    int target = 0;
    // The count is the number of pairs that follow, each a number and a text. A null text selects
    // the number, so this adds 1 and then the text.
    DsQueueEnqueue(queue, 2, 1.0, static_cast<const char*>(nullptr), 0.0, "text");
    // The same scheme with a pointer as the second half: null adds the number 2, and the other
    // pair adds the address of target.
    DsQueueEnqueuePtr(queue, 2, 2.0, static_cast<void*>(nullptr), 0.0, static_cast<void*>(&target));
    // Handle -1 is accepted quietly: nothing is added, and its size reads as 0. Handle 7, at the
    // end of the test, raises.
    DsQueueEnqueue(-1, 1, 5.0, static_cast<const char*>(nullptr));
    EXPECT_EQ(DsQueueSize(queue), 4);
    EXPECT_EQ(DsQueueSize(-1), 0);
    TestValue out;
    DsQueueDequeue(queue, &out.v);
    EXPECT_EQ(out.v.val, 1);
    DsQueueDequeue(queue, &out.v);
    EXPECT_STREQ(RValue_Text(&out.v), "text");
    DsQueueDequeue(queue, &out.v);
    EXPECT_EQ(out.v.val, 2);
    DsQueueDequeue(queue, &out.v);
    EXPECT_EQ(out.v.kind, VALUE_PTR);
    EXPECT_EQ(out.v.ptr, &target);
    // The fifth dequeue finds the queue empty and overwrites the previous pointer in out with
    // undefined.
    DsQueueDequeue(queue, &out.v);
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    DsQueueEnqueue(queue, 1, 5.0, static_cast<const char*>(nullptr));
    DsQueueClear(queue);
    EXPECT_EQ(DsQueueSize(queue), 0);
    EXPECT_EQ(ErrorOf([] { DsQueueSize(7); }), kNoSuchHandle);
}

TEST_F(DsRows, PriorityRows)
{
    const double queue = Num("ds_priority_create");
    EXPECT_EQ(Num("ds_priority_delete_min", {Real(queue)}), 0) << "empty: the real 0";
    EXPECT_EQ(Num("ds_priority_delete_max", {Real(queue)}), 0);
    // Finding in an empty queue gives undefined, while the delete rows above give 0, a result that
    // a stored 0 would also produce.
    EXPECT_TRUE(IsUndefined(CallRow("ds_priority_find_min", {Real(queue)})));
    EXPECT_TRUE(IsUndefined(CallRow("ds_priority_find_max", {Real(queue)})));

    Do("ds_priority_add", {Real(queue), Str("a"), Real(5)});
    Do("ds_priority_add", {Real(queue), Str("b"), Real(2)});
    Do("ds_priority_add", {Real(queue), Str("c"), Real(2)});
    // b and c share the priority 2, and b, added first, is found.
    EXPECT_EQ(TextOf(CallRow("ds_priority_find_min", {Real(queue)})), "b");
    EXPECT_EQ(TextOf(CallRow("ds_priority_find_max", {Real(queue)})), "a");
    EXPECT_EQ(Num("ds_priority_find_priority", {Real(queue), Str("a")}), 5);
    EXPECT_TRUE(IsUndefined(CallRow("ds_priority_find_priority", {Real(queue), Str("z")})));
    Do("ds_priority_delete_value", {Real(queue), Str("a")});
    // Both b and c still have priority 2, but after a is removed c is the one found. The order
    // among equal priorities therefore does not survive a removal, and callers cannot rely on it.
    EXPECT_EQ(TextOf(CallRow("ds_priority_find_min", {Real(queue)})), "c");
    // Lowering b to 1 breaks the tie, so b is removed next and c alone remains.
    Do("ds_priority_change_priority", {Real(queue), Str("b"), Real(1)});
    EXPECT_EQ(TextOf(CallRow("ds_priority_delete_min", {Real(queue)})), "b");
    EXPECT_EQ(Num("ds_priority_size", {Real(queue)}), 1);
    Do("ds_priority_clear", {Real(queue)});
    EXPECT_EQ(Num("ds_priority_empty", {Real(queue)}), 1);
}

// The read rows' third argument: a boolean for priority queues, an integer above 0 elsewhere,
// so a text "1" is refused only by the priority queue.
TEST_F(DsRows, ReadRowsRoundTripAndTakeTheirLegacySwitch)
{
    struct Case
    {
        const char* create;
        const char* add;
        const char* write;
        const char* read;
        const char* size;
        bool booleanSwitch;
    } cases[] = {
        {"ds_stack_create", "ds_stack_push", "ds_stack_write", "ds_stack_read", "ds_stack_size", false},
        {"ds_queue_create", "ds_queue_enqueue", "ds_queue_write", "ds_queue_read", "ds_queue_size", false},
        {"ds_list_create", "ds_list_add", "ds_list_write", "ds_list_read", "ds_list_size", false},
        {"ds_priority_create", "ds_priority_add", "ds_priority_write", "ds_priority_read", "ds_priority_size",
         true},
    };
    for (const Case& c : cases)
    {
        const double from = Num(c.create), to = Num(c.create);
        // The same arguments mean different things: two values for a stack, queue or list, but one
        // value with priority 2 for the priority queue. The sizes are therefore compared with the
        // source and not with a fixed number.
        Do(c.add, {Real(from), Str("v"), Real(2)});
        const std::string text = TextOf(CallRow(c.write, {Real(from)}));
        Do(c.read, {Real(to), Str(text.c_str())});
        EXPECT_EQ(Num(c.size, {Real(to)}), Num(c.size, {Real(from)})) << c.read;
        // Reads the same text again with the third argument given as text, which shows how each
        // row interprets that argument.
        const std::string error = ErrorOfRow(c.read, {Real(to), Str(text.c_str()), Str("1")});
        if (c.booleanSwitch)
            EXPECT_NE(error.find("expecting a Boolean"), std::string::npos) << c.read;
        else
            EXPECT_EQ(error, "") << c.read;
    }

    const double map = Num("ds_map_create"), copy = Num("ds_map_create");
    // Pins the exact text written for an empty map. A change of format would fail here even if
    // writing and reading still agreed with each other.
    EXPECT_EQ(TextOf(CallRow("ds_map_write", {Real(map)})), "9201000000000000");
    Do("ds_map_add", {Real(map), Str("k"), Real(1)});
    // The temporary string returned by TextOf lives until the end of the full statement, so the
    // pointer from c_str stays valid during the call.
    Do("ds_map_read", {Real(copy), Str(TextOf(CallRow("ds_map_write", {Real(map)})).c_str())});
    EXPECT_EQ(Num("ds_map_find_value", {Real(copy), Str("k")}), 1);

    const double grid = Num("ds_grid_create", {Real(2), Real(3)}),
                 other = Num("ds_grid_create", {Real(1), Real(1)});
    // The target starts as 1 by 1 and takes its size from the text, so its height becomes 3.
    Do("ds_grid_read", {Real(other), Str(TextOf(CallRow("ds_grid_write", {Real(grid)})).c_str())});
    EXPECT_EQ(Num("ds_grid_height", {Real(other)}), 3);
}

TEST_F(DsRows, FreeAllDataStructuresEmptiesEveryTable)
{
    Num("ds_map_create");
    Num("ds_list_create");
    Num("ds_stack_create");
    Num("ds_queue_create");
    Num("ds_priority_create");
    Num("ds_grid_create", {Real(2), Real(2)});
    // Names map 0, the one created above. Freeing the tables must reset this variable too, or it
    // would go on naming a map that is gone.
    g_HTTP_AsyncLoad = 0; // the map an asynchronous event is running with
    FreeAllDataStructures();
    EXPECT_EQ(g_HTTP_AsyncLoad, -1) << "async_load no longer names a map";
    EXPECT_EQ(CountDsMapEntries() + CountDsListEntries() + CountDsStackEntries() + CountDsQueueEntries() +
                  CountDsPrioEntries() + CountDsGridEntries(),
              0u);
    int32_t grids = 0;
    // One grid was created, and the used count stays at 1 after it is freed. The slot itself is
    // empty, so the next create gets handle 0 again.
    GetTheGrids(&grids);
    EXPECT_EQ(grids, 1) << "used counts stay";
    EXPECT_EQ(Num("ds_grid_create", {Real(1), Real(1)}), 0);
}

// A grid loaded from a CSV file takes an ordinary grid handle that the grid rows read.
TEST_F(DsRows, LoadedCsvGridTakesAGridHandle)
{
    TempFolder save;
    save.WriteFile("items.csv", "a,b\nc,d\n");
    // LoadCSV is given a bare file name, so the save folder has to point at the temporary folder
    // during the call.
    LoadSave::SetSaveFolder(save.Path().c_str());
    const int32_t grid = LoadCSV("items.csv");
    // Reset before the ASSERT below, which leaves the test at once on failure and would otherwise
    // leave the folder set for later tests.
    LoadSave::SetSaveFolder(nullptr);
    ASSERT_GE(grid, 0);
    // Column 1 and row 1, both counted from 0, is the second field of the second line, d.
    const DsCalled cell = CallRow("ds_grid_get", {Real(grid), Real(1), Real(1)});
    EXPECT_STREQ(RValue_Text(&cell.value.v), "d");
    EXPECT_EQ(Num("ds_exists", {Real(grid), Real(5)}), 1); // 5: a grid
}
