// Asynchronous buffer save and load groups run by the step's asynchronous phase: files written
// and read, buffers held until the load completes, and the "save and load" event's map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Function/DsRowCall.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Map.h"
#include "LoopWorld.h"
#include "support/TempFolder.h"

namespace
{
// Cases queue saves and loads through the script built-ins, then call HandleAsyncEvents, which
// does the file work and raises the "save and load" event on the one spawned instance. That
// event's body copies the id, status and error into m_events, so a case can afterwards compare
// events, files and buffers. Files between group begin and group end share one event, whose id is
// the value group end returned. Two temporary folders stand in for the save area and the bundle.
constexpr double kGrow = 1, kU8 = 1;

// One "save and load" event as a script sees it in async_load.
struct SaveLoadEvent
{
    // The defaults of -1 differ from the 0 and 1 the cases expect, so a field left unfilled shows
    // up.
    double id = -1, status = -1, error = -1;
};

double MapNumber(CDS_Map* map, const char* name)
{
    // Map keys are RValues, so a string value is built for the lookup and released on every path.
    // A missing key gives -999, which matches none of the expected values.
    RValue key{};
    QXCreateString(&key, name);
    const auto* found = map->Find(&key);
    FREE_RValue(&key);
    return found ? found->m_value.val : -999;
}

class AsyncBuffers : public LoopWorld
{
protected:
    void SetUp() override
    {
        LoopWorld::SetUp();
        // The function table may already hold the buffer built-ins from an earlier test, so they
        // are registered only when absent.
        if (Function_Find("buffer_create") < 0) InitBufferFunctions();
        FreeAllBuffers();
        UseAreas(m_save, m_bundle);
        Objects({Obj("Saver", -1, {Ev(EVENT_OTHER, EVENT_OTHER_SAVE_LOAD, 0)})});
        Spawn(0, 100001);
        // Body 0 is the code the Saver object's event names. The map is fetched inside the body,
        // while the event is running, and its numbers are copied out for use after the phase.
        g_traceBodies[0] = [this](CInstance*, CInstance*)
        {
            CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
            ASSERT_NE(map, nullptr);
            m_events.push_back({MapNumber(map, "id"), MapNumber(map, "status"), MapNumber(map, "error")});
        };
    }
    void TearDown() override
    {
        // A case that stops early can leave requests queued. Each is unlinked before it is
        // deleted, so the head never points at a deleted request, and all go before the buffers
        // are freed.
        while (HTTP_REQ_CONTEXT* request = g_pHttpHead)
        {
            g_pHttpHead = request->m_pNext;
            delete request;
        }
        FreeAllBuffers();
        FreeAllDataStructures();
        // The temporary folders are members and disappear after TearDown, so neither area may
        // still be set to one of them.
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
        LoopWorld::TearDown();
    }

    static void UseAreas(const TempFolder& save, const TempFolder& bundle)
    {
        LoadSave::SetSaveFolder(save.Path().c_str());
        LoadSave::SetBundleFolder(bundle.Path().c_str());
    }
    // A grow buffer holding `bytes`.
    static int BufferOf(const std::string& bytes)
    {
        // The buffer starts at one byte and grows as bytes are written; alignment 1 keeps them
        // adjacent. The cast to uint8_t keeps a char above 127 from becoming a negative number.
        const int b = int(Num("buffer_create", {Real(1), Real(kGrow), Real(1)}));
        for (char c : bytes)
            Do("buffer_write", {Real(b), Real(kU8), Real(double(uint8_t(c)))});
        return b;
    }
    static std::string Contents(int b)
    {
        // Only the used size is read, so spare room in a grown buffer does not appear in
        // comparisons.
        const IBuffer* buffer = GetIBuffer(b);
        return std::string(reinterpret_cast<const char*>(buffer->GetData()), size_t(buffer->GetUsedSize()));
    }
    static std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the bytes as they are. A file that is missing reads as an empty
        // string, which fails the comparison with any expected text.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempFolder m_save, m_bundle;
    std::vector<SaveLoadEvent> m_events;
};

TEST_F(AsyncBuffers, SaveAndLoadGroupsRoundTripThroughTheAsynchronousPhase)
{
    const int first = BufferOf("first"), second = BufferOf("second");
    Do("buffer_async_group_begin", {Str("slot1")});
    Do("buffer_save_async", {Real(first), Str("a.sav"), Real(0), Real(-1)});
    // Offset 1 and size 3 take "eco" out of "second", while size -1 in the call before takes
    // everything.
    Do("buffer_save_async", {Real(second), Str("sub/b.sav"), Real(1), Real(3)});
    const double saved = Num("buffer_async_group_end");
    // The bytes were taken at the call: later writes do not reach the file, and nothing is
    // written before the phase.
    Do("buffer_write", {Real(first), Real(kU8), Real(33)});
    EXPECT_FALSE(std::filesystem::exists(m_save / "slot1/a.sav"));
    HandleAsyncEvents();
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].id, saved);
    EXPECT_EQ(m_events[0].status, 1);
    EXPECT_EQ(m_events[0].error, 0);
    EXPECT_EQ(ReadFile(m_save / "slot1/a.sav"), "first");
    EXPECT_EQ(ReadFile(m_save / "slot1/sub/b.sav"), "eco");
    EXPECT_EQ(g_pHttpHead, nullptr);

    // Loads hold their buffers until the phase has filled them.
    const int into = BufferOf("");
    // Two bytes of "first" are loaded at offset 4: "fi" replaces "45" and the rest stays, giving
    // "0123fi6789".
    const int partial = BufferOf("0123456789");
    Do("buffer_async_group_begin", {Str("slot1")});
    Do("buffer_load_async", {Real(into), Str("a.sav"), Real(0), Real(-1)});
    Do("buffer_load_async", {Real(partial), Str("a.sav"), Real(4), Real(2)});
    const double loaded = Num("buffer_async_group_end");
    // A pending load counts as another user of its buffer, which blocks deletion. After the phase
    // the count is back to 0 and the same call succeeds.
    EXPECT_EQ(ErrorOfRow("buffer_delete", {Real(into)}), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_EQ(Contents(into), "");
    HandleAsyncEvents();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[1].id, loaded);
    EXPECT_EQ(m_events[1].status, 1);
    EXPECT_EQ(Contents(into), "first");
    EXPECT_EQ(Contents(partial), "0123fi6789");
    EXPECT_EQ(GetIBuffer(into)->m_OtherUsers.load(), 0);
    EXPECT_EQ(ErrorOfRow("buffer_delete", {Real(into)}), "");

    // A single call outside any group uses the group "default" and returns its own id.
    const double single = Num("buffer_save_async", {Real(second), Str("one.sav"), Real(0), Real(-1)});
    EXPECT_GT(single, loaded);
    HandleAsyncEvents();
    ASSERT_EQ(m_events.size(), 3u);
    EXPECT_EQ(m_events[2].id, single);
    EXPECT_EQ(ReadFile(m_save / "default/one.sav"), "second");
}

TEST_F(AsyncBuffers, AFileThatFailsGivesStatusZeroAndTheOthersStillRun)
{
    const TempFolder outside;
    const int b = BufferOf("data");
    // A name leaving the save area is refused; the group's other file is written.
    const std::string escape =
        "../../" + std::filesystem::path(outside.Path()).filename().string() + "/x.sav";
    Do("buffer_async_group_begin", {Str("g")});
    Do("buffer_save_async", {Real(b), Str(escape.c_str()), Real(0), Real(-1)});
    Do("buffer_save_async", {Real(b), Str("kept.sav"), Real(0), Real(-1)});
    Num("buffer_async_group_end");
    // A missing file leaves its buffer alone and gives it back.
    const int into = BufferOf("same");
    Num("buffer_load_async", {Real(into), Str("missing.sav"), Real(0), Real(-1)});
    HandleAsyncEvents();
    ASSERT_EQ(m_events.size(), 2u);
    // One failed file makes the whole group's status 0, even though kept.sav was written. The
    // single load is a second request with its own event.
    EXPECT_EQ(m_events[0].status, 0);
    EXPECT_EQ(m_events[1].status, 0);
    EXPECT_EQ(m_events[1].error, 0);
    EXPECT_EQ(ReadFile(m_save / "g/kept.sav"), "data");
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    EXPECT_EQ(Contents(into), "same");
    EXPECT_EQ(GetIBuffer(into)->m_OtherUsers.load(), 0);
}

TEST_F(AsyncBuffers, LoadsLookInTheGroupFolderFirstThenForTheBareName)
{
    // Each text names its own source: g for the group's folder or b for the bare name, then s for
    // save or b for bundle. Every row removes the previous winner, so the four rows fix the full
    // search order.
    struct Case
    {
        const char* groupInSave;
        const char* groupInBundle;
        const char* bareInSave;
        const char* bareInBundle;
        const char* expected;
    } cases[] = {
        {"gs", "gb", "bs", "bb", "gs"},
        {nullptr, "gb", "bs", "bb", "gb"},
        {nullptr, nullptr, "bs", "bb", "bs"},
        {nullptr, nullptr, nullptr, "bb", "bb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // New folders for each row keep a file from an earlier row from answering the load.
        const TempFolder save, bundle;
        UseAreas(save, bundle);
        if (c.groupInSave) save.WriteFile("g/f.sav", c.groupInSave);
        if (c.groupInBundle) bundle.WriteFile("g/f.sav", c.groupInBundle);
        if (c.bareInSave) save.WriteFile("f.sav", c.bareInSave);
        if (c.bareInBundle) bundle.WriteFile("f.sav", c.bareInBundle);
        const int into = BufferOf("");
        Do("buffer_async_group_begin", {Str("g")});
        Do("buffer_load_async", {Real(into), Str("f.sav"), Real(0), Real(-1)});
        Num("buffer_async_group_end");
        // Cleared so that entry 0 is this row's event.
        m_events.clear();
        HandleAsyncEvents();
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].status, 1);
        EXPECT_EQ(Contents(into), c.expected);
    }
    // The last row's folders were destroyed with the loop body, so the areas are set back to the
    // fixture's own.
    UseAreas(m_save, m_bundle);
}
} // namespace
