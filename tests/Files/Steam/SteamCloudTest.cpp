// Cloud files and Workshop publishing through the rows and Steam_Process with the test library:
// writing, reading and sharing cloud files, and publishes with one and two shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SteamLibrary.h"

namespace
{
// Drives the cloud and Workshop rows by name against a test library whose state records the calls
// made, the files held and the results still awaited. Shares and publishes finish later: the row
// starts the call, a result is posted for its handle, and Steam_Process delivers it. A publish
// first shares its file, and its preview if there is one, and goes on to the Workshop once the
// shares have succeeded. Tests then compare the call log and the console text exactly, so the
// helpers clear the text before each step.
class SteamCloud : public SteamRunning
{
protected:
    // Answers the share or publish `call` (the last call by default) and services Steam once.
    template <typename Record>
    void Answer(int number, const Record& record, bool ioFailure, SteamAPICall_t call)
    {
        // Cleared first, so the text afterwards holds just what this answer printed. Posting alone
        // changes nothing until Steam_Process runs.
        m_debug.text.clear();
        m_state->Post(number, call, record, ioFailure);
        Steam_Process();
    }
    // A call of 0 stands for the latest call. With two shares open, a test passes the handle to
    // say which one it answers.
    void Share(int32_t result, bool ioFailure = false, SteamAPICall_t call = 0)
    {
        Answer(k_iRemoteStorageFileShareResult, RemoteStorageFileShareResult_t{result, 9}, ioFailure,
               call ? call : m_state->lastCall);
    }
    void Published(int32_t result, bool ioFailure = false)
    {
        Answer(k_iRemoteStoragePublishFileResult, RemoteStoragePublishFileResult_t{result, 5, false},
               ioFailure, m_state->lastCall);
    }
    // Empties the call log as well as the text, even when the publish is then refused. The row
    // gives 1 when the publish has started and 0 when it has not.
    double Publish(const char* file, const char* preview)
    {
        m_debug.text.clear();
        m_state->calls.clear();
        return Num("steam_publish_workshop_file", {Str(file), Str(preview), Str("Title"), Str("About")});
    }
};

TEST_F(SteamCloud, FilesAreWrittenReadAndDeleted)
{
    EXPECT_EQ(Num("steam_file_write", {Str("save.txt"), Str("hello"), Real(5)}), 1);
    // The log keeps the order of the calls, so this also pins down that the old file is forgotten
    // before the new one is written.
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FileForget save.txt", "FileWrite save.txt 5",
                                                        "SetSyncPlatforms save.txt"}));
    EXPECT_EQ(Num("steam_file_exists", {Str("save.txt")}), 1);
    EXPECT_EQ(Num("steam_file_persisted", {Str("save.txt")}), 1);
    EXPECT_EQ(Num("steam_file_size", {Str("save.txt")}), 5);
    EXPECT_EQ(RowText("steam_file_read", {Str("save.txt")}), "hello");
    EXPECT_EQ(Num("steam_get_quota_total"), 1000);
    EXPECT_EQ(Num("steam_get_quota_free"), 600);
    EXPECT_EQ(Num("steam_file_delete", {Str("save.txt")}), 1);
    EXPECT_EQ(Num("steam_file_exists", {Str("save.txt")}), 0);
    m_debug.text.clear();
    EXPECT_EQ(RowText("steam_file_read", {Str("save.txt")}), "");
    EXPECT_EQ(m_debug.text, "File read failed: file does not exist\n");
    // An empty cloud file reads as "" without a line.
    m_state->files["empty"] = "";
    m_debug.text.clear();
    EXPECT_EQ(RowText("steam_file_read", {Str("empty")}), "");
    EXPECT_EQ(m_debug.text, "");
}

TEST_F(SteamCloud, ALocalFileIsTakenFromTheSaveAreaBeforeTheBundle)
{
    // Different text under one name shows which area was read.
    m_save.WriteFile("both.txt", "saved");
    m_bundle.WriteFile("both.txt", "shipped");
    m_bundle.WriteFile("bundle.txt", "shipped");
    EXPECT_EQ(Num("steam_file_write_file", {Str("a"), Str("both.txt")}), 1);
    EXPECT_EQ(Num("steam_file_write_file", {Str("b"), Str("bundle.txt")}), 1);
    EXPECT_EQ(m_state->files["a"], "saved");
    EXPECT_EQ(m_state->files["b"], "shipped");
    m_debug.text.clear();
    EXPECT_EQ(Num("steam_file_write_file", {Str("c"), Str("nowhere.txt")}), 0);
    EXPECT_EQ(Num("steam_file_write_file", {Str("c"), Str("../outside.txt")}), 0);
    // Neither call cleared the text, so both lines are compared at once. A path that climbs out of
    // the area is reported like a missing file.
    EXPECT_EQ(m_debug.text,
              "Failed to find local file nowhere.txt\nFailed to find local file ../outside.txt\n");
    // Uses count because indexing the map would itself create the entry.
    EXPECT_EQ(m_state->files.count("c"), 0u);
}

TEST_F(SteamCloud, AShareNeedsTheUserAndTheFileAndReportsItsOutcome)
{
    m_debug.text.clear();
    EXPECT_EQ(Num("steam_file_share", {Str("none.txt")}), 0);
    // From here the file exists and only the login is missing, so each refusal has a single cause.
    m_state->files["s.txt"] = "x";
    m_state->loggedOn = false;
    EXPECT_EQ(Num("steam_file_share", {Str("s.txt")}), 0);
    EXPECT_EQ(m_debug.text, "File share failed: \"none.txt\" does not exist, must write first\n"
                            "File share failed: must be logged on\n");
    m_state->loggedOn = true;
    struct Case
    {
        int32_t result;
        bool ioFailure;
        const char* line;
    };
    // Result 1 means success. An I/O failure gets its own line without a code, so the flag decides
    // before the result is looked at.
    for (const Case& c :
         {Case{1, false, "File share success\n"}, Case{0, true, "File share failed : IO Failure\n"},
          Case{2, false, "File share failed with error: 2\n"}})
    {
        m_debug.text.clear();
        // 1 only says that the upload has begun. The outcome is printed when the answer arrives.
        EXPECT_EQ(Num("steam_file_share", {Str("s.txt")}), 1);
        EXPECT_EQ(m_debug.text, "Uploading s.txt to cloud...\n");
        Share(c.result, c.ioFailure);
        EXPECT_EQ(m_debug.text, c.line);
    }
    // Each answered call has also been taken off the waiting list.
    EXPECT_TRUE(m_state->callResults.empty());
    EXPECT_TRUE(TakeEvents().empty()); // shares report on the console only
}

TEST_F(SteamCloud, APublishWithOneShareStartsWhenItSucceeds)
{
    m_state->files["level.dat"] = "data";
    EXPECT_EQ(Publish("level.dat", ""), 1);
    EXPECT_EQ(m_debug.text, "workshop publish - uploading to cloud...\n");
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FileShare level.dat"}));
    // Only one publish at a time.
    EXPECT_EQ(Publish("level.dat", ""), 0);
    EXPECT_EQ(m_debug.text, "Workshop publish already in progress...\n");
    // The refused publish made no call, so the latest handle is still that of the first share.
    Share(1);
    EXPECT_EQ(m_debug.text, "File share success\n");
    // The share is absent from the log because the refused publish emptied it. The two spaces
    // enclose the empty preview name.
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"PublishWorkshopFile level.dat  480 Title"}));
    // A publish counts as in progress through both stages, the share and the Workshop call after
    // it.
    EXPECT_EQ(Publish("level.dat", ""), 0); // still publishing
    Published(1);
    EXPECT_EQ(m_debug.text, "workshop publish success\n");
    // Finished: the next publish may start, and its failure ends it too.
    EXPECT_EQ(Publish("level.dat", ""), 1);
    Share(1);
    Published(2);
    EXPECT_EQ(m_debug.text, "Error publishing to workshop - error code 2\n");
    EXPECT_EQ(Publish("level.dat", ""), 1);
    Share(1);
    // Unlike a share, a publish that fails on I/O prints the ordinary error line, here with the
    // posted code 0.
    Published(0, true);
    EXPECT_EQ(m_debug.text, "Error publishing to workshop - error code 0\n");
    EXPECT_TRUE(m_state->callResults.empty());
}

TEST_F(SteamCloud, APublishWithAPreviewWaitsForBothShares)
{
    m_state->files["level.dat"] = "data";
    m_state->files["shot.png"] = "png";
    EXPECT_EQ(Publish("level.dat", "shot.png"), 1);
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FileShare level.dat", "FileShare shot.png"}));
    // The preview is shared second, so the latest handle is its own, and the one before it belongs
    // to the level file.
    const SteamAPICall_t previewShare = m_state->lastCall;
    m_state->calls.clear();
    Share(1, false, previewShare - 1);
    EXPECT_TRUE(m_state->calls.empty()); // the preview is still being shared
    Share(1, false, previewShare);
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"PublishWorkshopFile level.dat shot.png 480 Title"}));
    // The second share's answer started the Workshop call, which is now the latest one.
    Published(1);
    EXPECT_EQ(m_debug.text, "workshop publish success\n");
}

TEST_F(SteamCloud, AFailedShareEndsThePublishWithoutPublishing)
{
    m_state->files["level.dat"] = "data";
    m_state->files["shot.png"] = "png";
    struct Case
    {
        int32_t result;
        bool ioFailure;
        const char* line;
    };
    // These lines come from shares made for a publish. The I/O text has no space before its colon,
    // unlike the one from steam_file_share.
    for (const Case& c : {Case{0, true, "File share failed: IO Failure\n"},
                          Case{3, false, "File share failed with error: 3\n"}})
    {
        // On the second pass this also shows that the failed publish has ended, since one in
        // progress would give 0.
        ASSERT_EQ(Publish("level.dat", "shot.png"), 1);
        const SteamAPICall_t previewShare = m_state->lastCall;
        Share(c.result, c.ioFailure, previewShare - 1);
        EXPECT_EQ(m_debug.text, c.line);
        // The preview's share is still open after the failure. Its success must not start the
        // publish.
        Share(1, false, previewShare);
        EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FileShare level.dat", "FileShare shot.png"}));
        EXPECT_TRUE(m_state->callResults.empty()); // nothing published, nothing waiting
    }
}

TEST_F(SteamCloud, APublishNeedsItsFilesInTheCloudAndTheUser)
{
    m_state->files["level.dat"] = "data";
    EXPECT_EQ(Publish("missing.dat", ""), 0);
    EXPECT_EQ(m_debug.text, "Write file \"missing.dat\" to remote storage first\n");
    // The level file is present this time, so the preview alone causes the refusal.
    EXPECT_EQ(Publish("level.dat", "missing.png"), 0);
    EXPECT_EQ(m_debug.text, "Write file \"missing.png\" to remote storage first\n");
    m_state->loggedOn = false;
    EXPECT_EQ(Publish("level.dat", ""), 0);
    EXPECT_EQ(m_debug.text, "Workshop publish error - user must be logged on\n");
    EXPECT_TRUE(m_state->calls.empty());
}
} // namespace
