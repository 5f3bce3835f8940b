// The buffer built-ins, called through their registered rows as compiled code calls them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Function.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Stream.h"
#include "support/FileAreaTest.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
// The rows take their arguments as doubles, so the kinds and value types are doubles too. kU8
// takes one byte, kU32 four, and kString the text and a closing NUL.
constexpr double kFixed = 0, kGrow = 1, kWrap = 2, kFast = 3;
constexpr double kU8 = 1, kU32 = 5, kString = 11;

// The marker stands for a value of another kind and for a null text, so a wrong answer fails the
// comparison instead of reading through a bad pointer.
std::string Text(const RowCalled& c)
{
    const char* text = KIND_RValue(&c.value.v) == VALUE_STRING ? RValue_Text(&c.value.v) : nullptr;
    return text ? text : "<not a text>";
}

// A refused creation comes back as -1, so callers can compare the answer with the index they
// expect.
int Create(double size, double kind, double alignment = 1)
{
    return int(NumberOf(CallRow("buffer_create", {Real(size), Real(kind), Real(alignment)})));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A temporary save area and bundle; the table, the open group and the folders are reset after.
class BufferRows : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        // The tests count on indices that start at 0, so buffers left by others have to go first.
        FreeAllBuffers();
    }
    void TearDown() override
    {
        // Ending an open group may start a request, so the group closes before the list is
        // drained; the buffers and the folders go last.
        if (g_pAsyncGroup) CallRow("buffer_async_group_end");
        DrainRequests();
        FreeAllBuffers();
        FileAreaTest::TearDown();
    }
    // The ids of the requests on the list, newest first.
    static std::vector<int32_t> RequestIds()
    {
        std::vector<int32_t> ids;
        for (const HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
            ids.push_back(request->m_id);
        return ids;
    }
    // Deletes the started requests without running them.
    static void DrainRequests()
    {
        while (HTTP_REQ_CONTEXT* request = g_pHttpHead)
        {
            // The head moves on before the delete, so the list does not point at freed memory.
            // Nothing here lowers m_OtherUsers, which is why tests with started loads reset it
            // themselves.
            g_pHttpHead = request->m_pNext;
            delete request;
        }
    }
};
} // namespace

TEST(BufferRegistration, MatchesTheGoldenTable)
{
    // Clears the rows of earlier tests, so the list and the count of 40 cover the buffer rows
    // alone.
    FINALIZE_Code_Function();
    InitBufferFunctions();
    ASSERT_NE(pAllocMutex, nullptr);

    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Buffer/BufferRows.golden"));
    EXPECT_EQ(the_numb, 40);
}

TEST_F(BufferRows, TableSlotsGrowAndAreReused)
{
    // Indices are handed out in order from 0. 33 buffers leave g_BufferCount at 64: it counts
    // slots, while CountBuffers counts the ones in use.
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(Create(4, kFixed), i);
    EXPECT_EQ(g_BufferCount, 64);
    EXPECT_EQ(CountBuffers(), 33);
    EXPECT_EQ(CallRow("buffer_delete", {Real(5)}).error, "");
    EXPECT_EQ(CallRow("buffer_delete", {Real(5)}).error, ""); // naming no buffer: nothing
    // The freed slot 5 is taken before the unused slot 33.
    EXPECT_EQ(Create(4, kGrow), 5);
}

TEST_F(BufferRows, CreateChecksItsArguments)
{
    struct Case
    {
        double size, kind, alignment;
        const char* error;
    } cases[] = {
        {-1, kFixed, 1, "buffer_create: Illegal size -1"},
        {4, kFixed, 0, "buffer_create: Illegal alignment size 0"},
        {4, kFixed, 1025, "buffer_create: Illegal alignment size 1025"},
        {4, 7, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
    };
    for (const Case& c : cases)
    {
        // Each refusal both raises its error and leaves -1 in the result.
        const RowCalled made = CallRow("buffer_create", {Real(c.size), Real(c.kind), Real(c.alignment)});
        EXPECT_EQ(made.error, c.error);
        EXPECT_EQ(made.value.v.val, -1);
    }
    // The refused kind left no slot reserved: the next buffer takes index 0.
    EXPECT_EQ(Create(0, kFixed), 0);
    EXPECT_EQ(Create(8, kWrap, 512), 1);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_alignment", {Real(1)})), 1);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_type", {Real(1)})), kWrap);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(0)})), 0);
}

TEST_F(BufferRows, ReadsPeeksAndQuietQueries)
{
    const int fixed = Create(4, kFixed);
    const int fast = Create(1, kFast);
    // The fixed buffer has room for one kU32, so the second write finds no space and answers -2.
    EXPECT_EQ(NumberOf(CallRow("buffer_write", {Real(fixed), Real(kU32), Real(7)})), 0);
    EXPECT_EQ(NumberOf(CallRow("buffer_write", {Real(fixed), Real(kU8), Real(7)})), -2);
    // Writing left the position at the end; reading starts from 0 again.
    CallRow("buffer_seek", {Real(fixed), Real(0), Real(0)});
    const RowCalled first = CallRow("buffer_read", {Real(fixed), Real(kU32)});
    // An unsigned 32-bit value may be too large for a signed int, so it comes back as a 64-bit
    // integer.
    EXPECT_EQ(KIND_RValue(&first.value.v), VALUE_INT64);
    EXPECT_EQ(first.value.v.v64, 7);
    const RowCalled outside = CallRow("buffer_read", {Real(fixed), Real(kU32)});
    EXPECT_EQ(outside.error, "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(outside.value.v.val, 0);
    EXPECT_EQ(NumberOf(CallRow("buffer_read", {Real(fast), Real(kU8)})), 0);
    EXPECT_EQ(NumberOf(CallRow("buffer_read", {Real(fast), Real(kU8)})), 0); // past the end, silently

    // Four bytes from offset 2 would end at 6 in a buffer of 4. A fixed buffer then gives
    // undefined and no error, unlike the read above; a fast one gives 0.
    const RowCalled peek = CallRow("buffer_peek", {Real(fixed), Real(2), Real(kU32)});
    EXPECT_EQ(peek.error, "");
    EXPECT_EQ(KIND_RValue(&peek.value.v), VALUE_UNDEFINED);
    EXPECT_EQ(NumberOf(CallRow("buffer_peek", {Real(fast), Real(5), Real(kU8)})), 0);
    // Neither the failed read nor the peeks moved the position from 4.
    EXPECT_EQ(NumberOf(CallRow("buffer_tell", {Real(fixed)})), 4);

    CallRow("buffer_delete", {Real(fast)});
    // An index that is negative, deleted, past the table or not a number names no buffer. These
    // three queries answer that quietly, with false or -1, where buffer_write raises an error.
    for (const TestValue& index : {Real(-1), Real(fast), Real(99), Kind(VALUE_ARRAY), Kind(VALUE_UNDEFINED),
                                   Str("abc"), Kind(VALUE_PTR, 1)})
    {
        const RowCalled exists = CallRow("buffer_exists", {index});
        EXPECT_EQ(exists.error, "");
        EXPECT_EQ(KIND_RValue(&exists.value.v), VALUE_BOOL);
        EXPECT_EQ(exists.value.v.val, 0);
        EXPECT_EQ(NumberOf(CallRow("buffer_get_type", {index})), -1);
        EXPECT_EQ(NumberOf(CallRow("buffer_get_alignment", {index})), -1);
    }
    // The text "0" is turned into a number and names the first buffer, the fixed one.
    EXPECT_EQ(NumberOf(CallRow("buffer_exists", {Str("0")})), 1);
    EXPECT_EQ(NumberOf(CallRow("buffer_exists", {Int64(fixed)})), 1);

    EXPECT_EQ(CallRow("buffer_write", {Real(42), Real(kU8), Real(1)}).error, "Illegal Buffer Index 42");
    EXPECT_EQ(NumberOf(CallRow("buffer_sizeof", {Real(9)})), 8);
    // A text has no fixed size, so its type gives 0.
    EXPECT_EQ(NumberOf(CallRow("buffer_sizeof", {Real(11)})), 0);
    const RowCalled address = CallRow("buffer_get_address", {Real(fixed)});
    EXPECT_EQ(KIND_RValue(&address.value.v), VALUE_PTR);
    // The address is that of the buffer's own storage and not of a copy.
    EXPECT_EQ(address.value.v.ptr, GetIBuffer(fixed)->GetData());
}

TEST_F(BufferRows, ResizeCopyAndFill)
{
    const int a = Create(4, kFixed);
    const int b = Create(0, kGrow);
    EXPECT_EQ(CallRow("buffer_resize", {Real(a), Real(-4)}).error, "buffer_resize: Illegal size -4");
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(a)})), 4);
    CallRow("buffer_resize", {Real(a), Real(6)});
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(a)})), 6);

    // -1 means up to the end, so the fill covers all 6 bytes, the two new ones included.
    CallRow("buffer_fill", {Real(a), Real(0), Real(kU8), Real(9), Real(-1)});
    // Both indices are wrong here and the source is named, which shows it is checked first.
    EXPECT_EQ(CallRow("buffer_copy", {Real(50), Real(0), Real(6), Real(51), Real(0)}).error,
              "Illegal Source Buffer Index 50");
    EXPECT_EQ(CallRow("buffer_copy", {Real(a), Real(0), Real(6), Real(51), Real(0)}).error,
              "Illegal Destination Buffer Index 51");
    EXPECT_EQ(CallRow("buffer_copy", {Real(a), Real(0), Real(6), Real(a), Real(0)}).error,
              "Source and Destination buffers can't be the same");
    EXPECT_EQ(CallRow("buffer_copy", {Real(a), Real(2), Real(-1), Real(b), Real(1)}).error, "");
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(b)})), 5); // grown to offset + the 4 bytes after 2
    // Offset 4 holds the source's last byte, from offset 5: the copy started at 2 there and at 1
    // here.
    EXPECT_EQ(NumberOf(CallRow("buffer_peek", {Real(b), Real(4), Real(kU8)})), 9);
}

TEST_F(BufferRows, SaveDeleteLoadReadGivesTheTextBack)
{
    const int saved = Create(1, kGrow);
    // 16 characters and the NUL make 17 bytes, the size checked in the file and after loading.
    EXPECT_EQ(NumberOf(CallRow("buffer_write", {Real(saved), Real(kString), Str("slot one: day 12")})), 0);
    EXPECT_EQ(NumberOf(CallRow("buffer_save", {Real(saved), Str("slot1.txt")})), 0);
    // With the first buffer gone, the text read later can come from the file alone.
    CallRow("buffer_delete", {Real(saved)});
    EXPECT_EQ(ReadFile(m_save / "slot1.txt"), std::string("slot one: day 12\0", 17)); // the text and one NUL

    const int loaded = int(NumberOf(CallRow("buffer_load", {Str("slot1.txt")})));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_type", {Real(loaded)})), kGrow);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(loaded)})), 17);
    EXPECT_EQ(Text(CallRow("buffer_read", {Real(loaded), Real(kString)})), "slot one: day 12");
}

TEST_F(BufferRows, FailedWriteLeavesTheEarlierFile)
{
    const int b = Create(0, kGrow);
    CallRow("buffer_write", {Real(b), Real(kString), Str("old")});
    CallRow("buffer_save", {Real(b), Str("keep.sav")});
    // Goes in after "old" and its NUL: 4 + 26 = 30 bytes, well past the limit of 8 set below.
    CallRow("buffer_write", {Real(b), Real(kString), Str("a much longer replacement")});

    // Files may not grow past 8 bytes while the replacement is written.
    rlimit kept{};
    getrlimit(RLIMIT_FSIZE, &kept);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
    // save can answer.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // Just the soft limit drops, so the process may raise it again without special rights.
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    const double answer = NumberOf(CallRow("buffer_save", {Real(b), Str("keep.sav")}));
    // The limit is lifted before the checks, since it holds for other files the process writes
    // too, such as a test report.
    setrlimit(RLIMIT_FSIZE, &kept);
    EXPECT_EQ(answer, -1);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(m_save / "keep.sav"), std::string("old\0", 4));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_save.Path()), {}), 1); // no temporary left
}

// A save that does not put the whole file in place answers -1 (a made one 0), so a script never
// goes on as if it had saved: something other than a regular file at the name (a FIFO, never
// opened and so never waited on, a folder, a link to a device), a folder linked out of the save
// area, a name outside it. What stood there stays as it was.
TEST_F(BufferRows, ASaveThatIsNotMadeAnswersMinusOne)
{
    TempFolder outside;
    // Opening a FIFO for writing waits for a reader, so a save that opened this one would hang the
    // test.
    ASSERT_EQ(mkfifo((m_save / "pipe.sav").c_str(), 0600), 0);
    std::filesystem::create_directories(m_save / "folder.sav");
    ASSERT_EQ(symlink("/dev/null", (m_save / "device.sav").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_save / "out").c_str()), 0);
    const int b = Create(0, kGrow);
    CallRow("buffer_write", {Real(b), Real(kString), Str("game")});
    for (const char* name : {"pipe.sav", "folder.sav", "device.sav", "out/linked.sav", "../escape.sav"})
        EXPECT_EQ(NumberOf(CallRow("buffer_save", {Real(b), Str(name)})), -1) << name;
    EXPECT_TRUE(std::filesystem::is_fifo(m_save / "pipe.sav"));
    EXPECT_TRUE(std::filesystem::is_empty(m_save / "folder.sav"));
    // The link itself must still be there: a save that renamed its file into place would have
    // replaced it.
    EXPECT_EQ(std::filesystem::read_symlink(m_save / "device.sav"), "/dev/null");
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    // The pipe, the folder and the two links.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_save.Path()), {}), 4); // nothing added
    // The same buffer saves under an ordinary name, so the refusals above come from the names.
    EXPECT_EQ(NumberOf(CallRow("buffer_save", {Real(b), Str("made.sav")})), 0);
}

TEST_F(BufferRows, OnePathTableForSaveAndLoad)
{
    struct Case
    {
        // What counts is where the name ends up, not whether it holds "..": a/../inside.sav stays
        // within the save area, a/../../x.sav leaves it. Backslashes separate folders like
        // slashes, and an absolute name is accepted when it lies under the save area.
        std::string name;
        const char* stored; // where the file lands inside the save area, or null when refused
    } cases[] = {
        {"plain.sav", "plain.sav"},
        {"deep/er/nested.sav", "deep/er/nested.sav"},
        {"back\\slash\\name.sav", "back/slash/name.sav"},
        {"a/../inside.sav", "inside.sav"},
        {"./dot.sav", "dot.sav"},
        {"../escape.sav", nullptr},
        {"a/../../x.sav", nullptr},
        {"..\\escape2.sav", nullptr},
        {m_save.Path() + "/absolute.sav", "absolute.sav"},
        {"/nonexistent-qx-folder/outside.sav", nullptr},
        {m_save.Path() + "/../sibling.sav", nullptr},
        {"", nullptr},
    };
    const int b = Create(0, kGrow);
    CallRow("buffer_write", {Real(b), Real(kString), Str("data")});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answer is left aside here; the file at its expected place and a load by the same
        // name show where it went. Missing folders such as deep/er are made on the way.
        CallRow("buffer_save", {Real(b), Str(c.name.c_str())});
        if (c.stored)
        {
            EXPECT_EQ(ReadFile(m_save / c.stored), std::string("data\0", 5));
        }

        ::testing::internal::CaptureStdout();
        const int loaded = int(NumberOf(CallRow("buffer_load", {Str(c.name.c_str())})));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // Save and load must agree on each name: one that has no place in the save area also fails
        // to load, with a printed line and an index below 0.
        EXPECT_EQ(loaded >= 0, c.stored != nullptr);
        if (!c.stored)
        {
            EXPECT_NE(printed.find("ERROR!!! :: Failed to open file: " + c.name + " for buffer_load()\n"),
                      std::string::npos);
        }
        if (loaded >= 0) CallRow("buffer_delete", {Real(loaded)});
    }
    // Both would lie beside the save area if their names had been followed.
    EXPECT_FALSE(Exists(std::filesystem::path(m_save.Path()).parent_path() / "sibling.sav"));
    EXPECT_FALSE(Exists(std::filesystem::path(m_save.Path()).parent_path() / "escape.sav"));
}

TEST_F(BufferRows, TemporaryLocationStaysInsideTheSaveArea)
{
    struct Case
    {
        // The folder is taken relative to the save area and must lie below it: a/../.. climbs out,
        // and "." is the save area itself.
        const char* folder;
        bool accepted;
    } cases[] = {{"saves/tmp", true}, {"saves\\win", true}, {"/", false}, {"/tmp", false},
                 {"../x", false},     {"a/../..", false},   {".", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        // Accepted folders go in at the head of the list, so an unchanged head means nothing was
        // added.
        QXWhitelistFilename* head = g_pSaveWhitelist.load();
        ::testing::internal::CaptureStdout();
        // The row answers 0 for accepted and refused folders alike, so the list and the printed
        // line have to tell them apart.
        EXPECT_EQ(NumberOf(CallRow("buffer_async_group_option", {Str("temprloc"), Str(c.folder)})), 0);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (c.accepted)
        {
            ASSERT_NE(g_pSaveWhitelist.load(), head);
            std::string expected = m_save.Path() + "/" + c.folder;
            // The stored path has forward slashes: saves\win is kept as saves/win.
            for (char& ch : expected)
                if (ch == '\\') ch = '/';
            EXPECT_EQ(std::string(g_pSaveWhitelist.load()->path), expected);
            EXPECT_TRUE(g_pSaveWhitelist.load()->isDirectory);
            EXPECT_EQ(printed, "");
        }
        else
        {
            EXPECT_EQ(g_pSaveWhitelist.load(), head);
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        }
    }
}

TEST_F(BufferRows, GroupOptions)
{
    struct Case
    {
        const char* option;
        TestValue value;
        // The result is no sign of success: savepadindex answers 0 just as an unknown option does.
        // The globals below show what was stored.
        double result;
    } cases[] = {
        {"subtitle", Str("Saving"), 1}, {"slottitle", Str("Slot 2"), 1}, {"showdialog", Real(0), 1},
        {"savepadindex", Real(3), 0},   {"saveslotsize", Real(64), 0},   {"vita_outofspace_msg", Real(2), 0},
        {"accountindex", Real(5), 0},   {"nonsense", Real(1), 0},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(NumberOf(CallRow("buffer_async_group_option", {Str(c.option), c.value})), c.result)
            << c.option;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (std::string(c.option) == "nonsense")
        {
            EXPECT_EQ(printed, "unknown option nonsense passed to F_BUFFER_Async_Group_Option\n");
        }
    }
    EXPECT_STREQ(g_SaveSubTitle, "Saving");
    EXPECT_STREQ(g_SaveSlotTitle, "Slot 2");
    EXPECT_FALSE(g_ShowSaveDialogs);
    EXPECT_EQ(g_PadSaveIndex, 3);
    EXPECT_EQ(g_SaveSlotSize, 64);
    EXPECT_EQ(g_PSNOutofspaceMessage, 2);
    EXPECT_EQ(g_AccountId, 5);
    // Closing a group resets the account.
    CallRow("buffer_async_group_begin", {Str("g")});
    // The group is empty, so ending it reports an error, and the account goes back to -1 all the
    // same.
    CallRow("buffer_async_group_end");
    EXPECT_EQ(g_AccountId, -1);
}

TEST_F(BufferRows, AsyncCallsCheckTheirArgumentsAndStartRequests)
{
    const int b = Create(8, kFixed);
    // Four of the 8 bytes are in use from here on, which the save region further down depends on.
    CallRow("buffer_write", {Real(b), Real(kU32), Real(1)});

    // Single calls start a request at once and return its id; nothing is left pending.
    const int32_t first = g_HTTP_ID;
    EXPECT_EQ(NumberOf(CallRow("buffer_save_async", {Real(b), Str("s.sav"), Real(0), Real(-1)})), first);
    EXPECT_EQ(NumberOf(CallRow("buffer_load_async", {Real(b), Str("s.sav"), Real(0), Real(-1)})), first + 1);
    EXPECT_EQ(RequestIds(), (std::vector<int32_t>{first + 1, first}));
    EXPECT_EQ(g_pHttpHead->m_state, HTTP_STATE_STARTED);
    EXPECT_EQ(g_pAsyncSaveBuffers, nullptr);
    EXPECT_EQ(g_pAsyncLoadBuffers, nullptr);
    EXPECT_EQ(GetIBuffer(b)->m_OtherUsers.load(), 1); // held by the started load
    DrainRequests();
    // Draining skips the completion that would release the buffer, so the hold is taken off by
    // hand; otherwise the count of users in the messages below would be too high.
    GetIBuffer(b)->m_OtherUsers = 0;

    EXPECT_EQ(CallRow("buffer_async_group_end").error, "no matching buffer_group_begin");
    for (const char* bad : {"my group", "a/b", "a\\b", "tab\there", "line\n"})
        EXPECT_EQ(CallRow("buffer_async_group_begin", {Str(bad)}).error,
                  "Group name should not contain whitespace or slash characters.");
    EXPECT_EQ(g_pAsyncGroup, nullptr);
    EXPECT_EQ(CallRow("buffer_async_group_begin", {Str("slot1")}).error, "");
    EXPECT_EQ(CallRow("buffer_async_group_begin", {Str("slot2")}).error, "only one buffer group at a time");
    // An empty group fails to end but is closed, which is why the next begin succeeds.
    EXPECT_EQ(CallRow("buffer_async_group_end").error, "no content in group to save");
    EXPECT_EQ(CallRow("buffer_async_group_begin", {Str("slot1")}).error, "");

    // A pending load holds the buffer; saves may not join it.
    EXPECT_EQ(NumberOf(CallRow("buffer_load_async", {Real(b), Str("s.sav"), Real(0), Real(-1)})), -1);
    EXPECT_EQ(CallRow("buffer_delete", {Real(b)}).error, "Cannot delete buffer, it's in use by 1 others");
    EXPECT_EQ(CallRow("buffer_save_async", {Real(b), Str("t.sav"), Real(0), Real(-1)}).error,
              "mixing async save and loads in the same group");
    EXPECT_TRUE(RequestIds().empty());
    const int32_t next = g_HTTP_ID;
    // One id and one request stand for the whole group.
    EXPECT_EQ(NumberOf(CallRow("buffer_async_group_end")), next);
    EXPECT_EQ(g_pAsyncGroup, nullptr);
    EXPECT_EQ(g_pAsyncLoadBuffers, nullptr);
    EXPECT_EQ(RequestIds().size(), 1u);
    DrainRequests();
    GetIBuffer(b)->m_OtherUsers = 0;

    // Saves copy the region at the call, by the used-size rule.
    CallRow("buffer_async_group_begin", {Str("slot1")});
    // Offset 100 is pulled back to the last used byte, 3, which leaves 4 - 3 = 1 byte to save.
    EXPECT_EQ(NumberOf(CallRow("buffer_save_async", {Real(b), Str("t.sav"), Real(100), Real(-1)})), -1);
    ASSERT_NE(g_pAsyncSaveBuffers, nullptr);
    EXPECT_EQ(g_pAsyncSaveBuffers->size, 1);
    EXPECT_EQ(g_pAsyncSaveBuffers->offset, 3);
    EXPECT_EQ(CallRow("buffer_load_async", {Real(b), Str("t.sav"), Real(0), Real(-1)}).error,
              "mixing async save and loads in the same group");
    EXPECT_GE(NumberOf(CallRow("buffer_async_group_end")), 0);
    EXPECT_EQ(g_pAsyncSaveBuffers, nullptr);
    // The copy is what gets saved, so a pending save puts no hold on the buffer, unlike a load.
    EXPECT_EQ(CallRow("buffer_delete", {Real(b)}).error, "");
}

TEST_F(BufferRows, LoadGroupsComeFromOneArea)
{
    // Where the files lie decides each group: both in the bundle, none there, or one in each area.
    // missing.sav lies in neither; it counts as not from the bundle and does not stop the group.
    m_bundle.WriteFile("b1.sav");
    m_bundle.WriteFile("b2.sav");
    m_save.WriteFile("s1.sav");
    const int b = Create(8, kGrow);
    struct Case
    {
        std::vector<const char*> files;
        int bundleFiles;
        const char* error;
    } cases[] = {
        {{"b1.sav", "b2.sav"}, 2, ""},
        {{"s1.sav", "missing.sav"}, 0, ""},
        {{"b1.sav", "s1.sav"}, 1, "Do not mix buffer loads from bundle and savedata in one group."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.files[0]);
        CallRow("buffer_async_group_begin", {Str("g")});
        for (const char* file : c.files)
            CallRow("buffer_load_async", {Real(b), Str(file), Real(0), Real(-1)});
        // Each load adds a user of its own, though both name the same buffer.
        EXPECT_EQ(GetIBuffer(b)->m_OtherUsers.load(), int(c.files.size()));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(CallRow("buffer_async_group_end").error, c.error);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(std::string("LOAD: checking file ") + c.files[0] + "\n"), std::string::npos);
        // For b1.sav and s1.sav the counts are 2 and 1; in these rows a group passes when the
        // second count is 0 or equals the first.
        EXPECT_NE(printed.find("LOAD: numFiles 2, numBundleFiles " + std::to_string(c.bundleFiles) + "\n"),
                  std::string::npos);
        // Started, the request holds the users until it completes; refused, the group gives
        // them back. Either way the group closes.
        const bool started = c.error[0] == '\0';
        EXPECT_EQ(GetIBuffer(b)->m_OtherUsers.load(), started ? int(c.files.size()) : 0);
        EXPECT_EQ(g_pHttpHead != nullptr, started);
        EXPECT_EQ(g_pAsyncGroup, nullptr);
        DrainRequests();
        GetIBuffer(b)->m_OtherUsers = 0;
    }
}

TEST_F(BufferRows, CompressDecompressAndBase64)
{
    const int source = Create(64, kWrap, 4);
    for (int i = 0; i < 5; ++i)
        CallRow("buffer_write", {Real(source), Real(kString), Str("repeat")});
    const int packed = int(NumberOf(CallRow("buffer_compress", {Real(source), Real(0), Real(-1)})));
    ASSERT_GE(packed, 0);
    // The packed buffer takes over the kind and alignment of its source.
    EXPECT_EQ(NumberOf(CallRow("buffer_get_type", {Real(packed)})), kWrap);
    EXPECT_EQ(NumberOf(CallRow("buffer_get_alignment", {Real(packed)})), 4);
    const int inflated = int(NumberOf(CallRow("buffer_decompress", {Real(packed)})));
    ASSERT_GE(inflated, 0);
    IBuffer* in = GetIBuffer(source);
    IBuffer* out = GetIBuffer(inflated);
    // Just the used part is packed, so the result has that size and not the source's 64.
    ASSERT_EQ(out->GetSize(), in->GetUsedSize());
    EXPECT_EQ(out->GetUsedSize(), in->GetUsedSize());
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetData()), size_t(out->GetSize())),
              std::string(reinterpret_cast<char*>(in->GetData()), size_t(in->GetUsedSize())));

    // A fast source gives a fast copy whose position is at its end.
    const int fast = Create(3, kFast);
    // Writes 65, 66 and 67, the letters ABC, which the base64 check below turns into QUJD.
    for (int i = 0; i < 3; ++i)
        CallRow("buffer_write", {Real(fast), Real(kU8), Real(65 + i)});
    const int fastPacked = int(NumberOf(CallRow("buffer_compress", {Real(fast), Real(0), Real(-1)})));
    EXPECT_EQ(NumberOf(CallRow("buffer_get_type", {Real(fastPacked)})), kFast);
    EXPECT_EQ(NumberOf(CallRow("buffer_tell", {Real(fastPacked)})),
              NumberOf(CallRow("buffer_get_size", {Real(fastPacked)})));

    EXPECT_EQ(CallRow("buffer_compress", {Real(99), Real(0), Real(-1)}).error,
              "Error in buffer_compress(): Illegal Buffer Index");
    EXPECT_EQ(NumberOf(CallRow("buffer_compress", {Real(Create(4, kFixed)), Real(0), Real(-1)})),
              -1); // nothing used
    EXPECT_EQ(CallRow("buffer_decompress", {Real(99)}).error, "Illegal Buffer Index 99");
    ::testing::internal::CaptureStdout();
    // The source holds plain text, not packed data. -3 is zlib's data error, and rfind from
    // position 0 tests just the start of the line.
    EXPECT_EQ(NumberOf(CallRow("buffer_decompress", {Real(source)})), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("inflate failed with error:-3 ", 0), 0u);

    const RowCalled encoded = CallRow("buffer_base64_encode", {Real(fast), Real(0), Real(-1)});
    EXPECT_EQ(Text(encoded), "QUJD");
    const int decoded = int(NumberOf(CallRow("buffer_base64_decode", {Str("QUJD")})));
    EXPECT_EQ(NumberOf(CallRow("buffer_get_size", {Real(decoded)})), 3);
    EXPECT_EQ(NumberOf(CallRow("buffer_base64_decode", {Str("")})), -1);
    // "eg==" is the letter z, written over the middle byte: ABC becomes AzC before the digests are
    // taken.
    CallRow("buffer_base64_decode_ext", {Real(decoded), Str("eg=="), Real(1)});
    EXPECT_EQ(Text(CallRow("buffer_md5", {Real(decoded), Real(0), Real(-1)})),
              "e334f7b6d371e28369170d5a58b6f4e2");
    // Over no bytes the sum stays at its starting value, 0xFFFFFFFF, with no final inversion.
    EXPECT_EQ(NumberOf(CallRow("buffer_crc32", {Real(decoded), Real(0), Real(0)})), 4294967295.0);
    EXPECT_EQ(Text(CallRow("buffer_sha1", {Real(decoded), Real(0), Real(-1)})).size(), 40u);
}

TEST_F(BufferRows, RowsWaitingForSurfacesAndVertexBuffers)
{
    // The buffer is real, so rows that use it fail on the surface or vertex buffer they name.
    // Where buffer 77 and surface 3 are both missing, the buffer is reported, so it is checked
    // first.
    const int b = Create(16, kGrow);
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {"buffer_get_surface", {Real(b), Real(3), Real(0), Real(0), Real(0)}, "surface does not exist 3"},
        {"buffer_set_surface", {Real(b), Real(4), Real(0), Real(0), Real(0)}, "surface does not exist 4"},
        {"buffer_get_surface", {Real(77), Real(3), Real(0), Real(0), Real(0)}, "Illegal Buffer Index 77"},
        {"buffer_create_from_vertex_buffer",
         {Real(0), Real(kGrow), Real(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer_ext",
         {Real(0), Real(kGrow), Real(1), Real(0), Real(1)},
         "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {"buffer_copy_from_vertex_buffer",
         {Real(0), Real(0), Real(1), Real(b), Real(0)},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallRow(c.row, c.args).error, c.error) << c.row;
}

TEST_F(BufferRows, CompiledCodeEntryPoints)
{
    const int b = Create(2, kFixed);
    TestValue value = Real(258);
    // The value fills the first of the two bytes and the array the second, so the second array
    // write finds no room and answers -2, as buffer_write does. The unknown type 99 answers -1 and
    // takes no space.
    EXPECT_EQ(QXKSC_BUFFER_Write(b, int(kU8), value.v), 0);
    EXPECT_EQ(QXKSC_BUFFER_Write(b, 99, value.v), -1);
    unsigned char bytes[2] = {1, 2};
    EXPECT_EQ(Buffer_Write_Array(b, bytes, 1), 0);
    EXPECT_EQ(Buffer_Write_Array(b, bytes, 1), -2);
    // A bad index raises the error that the rows raise, so it cannot be mistaken for a full
    // buffer.
    EXPECT_EQ(ErrorOf([&] { QXKSC_BUFFER_Write(9, int(kU8), value.v); }), "Illegal Buffer Index 9");
    EXPECT_EQ(ErrorOf([&] { Buffer_Write_Array(-1, bytes, 1); }), "Illegal Buffer Index -1");
}
