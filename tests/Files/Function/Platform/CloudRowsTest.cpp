// The cloud-save rows with a replaced cloud back end, their request ids against the request
// list's, and the completion's event map on records built here.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Function/Function_Services.h"
#include "Files/IO/HttpRequests.h"
#include "Platform/MemoryManager.h"
#include "PlatformConsoleRows.h"

namespace
{
// What the back end was handed: "<text>|<description>", or "sync".
std::vector<std::string>& CloudCalls()
{
    // A function static, because the hooks below are lambdas without captures and cannot reach the
    // fixture.
    static std::vector<std::string> calls;
    return calls;
}

class CloudRows : public PlatformConsoleRows
{
protected:
    void SetUp() override
    {
        // The base sets up first; m_hooks was built with the fixture, so it already holds the
        // original hooks when they are replaced here.
        PlatformConsoleRows::SetUp();
        CloudCalls().clear();
        // The completion callback is ignored, so no save completes in these tests; completions are
        // tried separately through EventOf.
        g_PlatformServiceHooks.cloudStringSave =
            [](const char* text, const char* description, HttpCompletionCallback)
        { CloudCalls().push_back(std::string(text) + "|" + description); };
        g_PlatformServiceHooks.cloudSynchronise = [](HttpCompletionCallback)
        { CloudCalls().push_back("sync"); };
    }

    // The map a completed record of `bytes` makes, as "key=value" texts in the map's key order.
    std::vector<std::string> EventOf(const std::string& bytes, int32_t offset, int32_t status)
    {
        HTTP_REQ_CONTEXT record;
        record.m_id = 42;
        record.m_httpStatus = status;
        // The capacity counts the bytes without the extra 'X', and the offset is where the
        // description ends and the result begins.
        record.m_capacity = int32_t(bytes.size());
        record.m_received = offset;
        // Exactly the bytes, with no terminator after them.
        record.m_pBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__));
        std::memcpy(record.m_pBuffer, bytes.data(), bytes.size());
        // A read that went on past the capacity would pick up this 'X' and show it in the map or
        // in the printed buffer.
        record.m_pBuffer[bytes.size()] = 'X';
        int32_t map = -1;
        EXPECT_EQ(CloudFuncAsync(&record, nullptr, &map), 67);
        std::vector<std::string> entries;
        for (const char* key : {"id", "errorString", "resultString", "status", "description"})
        {
            const RowCalled value = CallRow("ds_map_find_value", {Real(map), Str(key)});
            // Strings are quoted so that an empty string ('') can be told from the number 0, which
            // stands for "no text" in the expected maps.
            entries.push_back(std::string(key) + "=" +
                              (value.value.v.kind == VALUE_STRING ? "'" + TextOf(value) + "'"
                                                                  : std::to_string(int(NumberOf(value)))));
        }
        // The map belongs to the caller once the completion has made it, so each case destroys its
        // own.
        Do("ds_map_destroy", {Real(map)});
        return entries;
    }

    // Saves the hooks when the fixture is built and puts them back when it is destroyed.
    ScopedOverride<PlatformServiceHooks> m_hooks{g_PlatformServiceHooks};
};

TEST_F(CloudRows, CallsCheckTheirArgumentsAndTakeIdsOfTheirOwn)
{
    const double first = Num("cloud_string_save", {Str("a"), Str("b")});
    // A number beside a text is accepted and reaches the back end as "1".
    const double second = Num("cloud_string_save", {Real(1), Str("b")});
    const double third = Num("cloud_synchronise", {Real(1)});
    // A request made afterwards takes the next id, and no cloud record was made.
    HttpRequests_FreeAll();
    // The constructor links the record into the request list, so the pointer need not be kept: it
    // is found at g_pHttpHead and released by the next HttpRequests_FreeAll.
    new HTTP_REQ_CONTEXT("http://example.invalid/", nullptr, nullptr, nullptr, false);
    // The id is copied out before the list is freed, since the record is gone after that.
    const int32_t request = g_pHttpHead->m_id;
    EXPECT_EQ(g_pHttpHead->m_pNext, nullptr);
    HttpRequests_FreeAll();
    // Cloud calls and web requests draw on one counter: if the first id were 10, the others would
    // be 11, 12 and, for the request, 13.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(request, first + 3);
    EXPECT_EQ(CloudCalls(), (std::vector<std::string>{"a|b", "1|b", "sync"}));

    EXPECT_EQ(ErrorOfRow("cloud_string_save", {Real(1), Real(2)}), "Illegal argument type");
    EXPECT_EQ(ErrorOfRow("cloud_string_save", {Str("a")}), "Illegal argument count");
    EXPECT_EQ(ErrorOfRow("cloud_file_save", {Str("a"), Str("b"), Str("c")}), "Illegal argument count");
    // Still the three calls from above: a refused call does not reach the back end.
    EXPECT_EQ(CloudCalls().size(), 3u);
}

TEST_F(CloudRows, FileSaveSendsTheSaveAreasFileElseTheBundlesUpToItsFirstNul)
{
    // The length 12 (5 + 1 + 6) keeps the embedded NUL in the file. The stream is a temporary, so
    // it is closed and the bytes are written before the row reads them.
    std::ofstream(m_save.Path() + "/slot.txt", std::ios::binary) << std::string("saved\0hidden", 12);
    std::ofstream(m_bundle.Path() + "/shipped.txt", std::ios::binary) << "shipped";
    EXPECT_GE(Num("cloud_file_save", {Str("slot.txt"), Str("d1")}), 0);
    EXPECT_GE(Num("cloud_file_save", {Str("shipped.txt"), Real(2)}), 0);
    EXPECT_EQ(CloudCalls(), (std::vector<std::string>{"saved|d1", "shipped|2"}));
    EXPECT_EQ(TakeDebug(), "");

    // A file found in neither place gives 0 and a debug line, and nothing is sent.
    EXPECT_EQ(Num("cloud_file_save", {Str("missing.txt"), Str("d")}), 0);
    EXPECT_EQ(TakeDebug(), "ERROR!!! :: Failed to open file: missing.txt\n");
    EXPECT_EQ(CloudCalls().size(), 2u);
}

TEST_F(CloudRows, CompletionMakesTheEventMapBySign)
{
    // With offset 4, "descRESULT" splits into "desc" and "RESULT". Status 0 gives the rest as
    // resultString, a negative one gives it as errorString and drops the description, a positive
    // one gives the description alone. If nothing follows the offset, both texts are 0.
    struct Case
    {
        std::string bytes;
        int32_t offset, status;
        std::vector<std::string> map;
    } cases[] = {
        {"descRESULT",
         4,
         0,
         {"id=42", "errorString=0", "resultString='RESULT'", "status=0", "description='desc'"}},
        {"descRESULT",
         4,
         -1,
         {"id=42", "errorString='RESULT'", "resultString=0", "status=-1", "description=0"}},
        {"descRESULT", 4, 3, {"id=42", "errorString=0", "resultString=0", "status=3", "description='desc'"}},
        {"desc", 4, 0, {"id=42", "errorString=0", "resultString=0", "status=0", "description='desc'"}},
        {"desc", 4, -2, {"id=42", "errorString=0", "resultString=0", "status=-2", "description=0"}},
        // An offset past the buffer or below it is kept inside it.
        {"desc", 99, 0, {"id=42", "errorString=0", "resultString=0", "status=0", "description='desc'"}},
        {"desc", -5, 0, {"id=42", "errorString=0", "resultString='desc'", "status=0", "description=''"}},
    };
    // Offset 99 is cut to 4, so "desc" is all description; -5 becomes 0, so it is all result and
    // the description is ''. The log line still prints the offset as it was given, 99.
    for (const Case& c : cases)
        EXPECT_EQ(EventOf(c.bytes, c.offset, c.status), c.map)
            << c.bytes << " " << c.offset << " " << c.status;
    // The buffer is printed up to its size, never past it.
    EXPECT_NE(TakeRelease().find("nDownloadBufferSize: 4. nDownloadOffset: 99. Buffer: desc.\n"),
              std::string::npos);
}
} // namespace
