#pragma once
// The file built-ins' tests: empty save and bundle areas (m_save, m_bundle), a captured debug console, and
// every handle, document, search, request and container released after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

inline const std::string kNoFile = "<missing>";

// The bytes of the file at `path`, or kNoFile.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return kNoFile;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every regular file below `folder`, relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class FileWorld : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        RowId("file_bin_open");
        FINALIZE_Function_File();
        m_savedDebug = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        FINALIZE_Function_File();
        FINALIZE_Function_Data_Structures();
        dbg_csol = m_savedDebug;
        FileAreaTest::TearDown();
    }
    // The save-area file's bytes, or kNoFile.
    std::string Saved(const std::string& relative) const { return FileBytes(m_save / relative); }

    CaptureConsole console;

private:
    tagIConsole* m_savedDebug = nullptr;
};

// One expected outcome of a row call: a number, a text, a raised error, or undefined.
struct Outcome
{
    enum Kind
    {
        Number,
        Text,
        Error,
        Undefined
    } kind;
    double number = 0;
    std::string text;
};
inline Outcome N(double number)
{
    return {Outcome::Number, number, {}};
}
inline Outcome T(std::string text)
{
    return {Outcome::Text, 0, std::move(text)};
}
inline Outcome E(std::string error)
{
    return {Outcome::Error, 0, std::move(error)};
}
inline Outcome U()
{
    return {Outcome::Undefined, 0, {}};
}

// One row call of a scripted case and what it must give.
struct RowStep
{
    const char* row;
    std::vector<TestValue> args;
    Outcome expect;
};

// Runs the steps in order, each checked against its outcome.
inline void RunSteps(const std::vector<RowStep>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const RowStep& step = steps[i];
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ": " + step.row);
        const RowCalled got = CallRow(step.row, step.args);
        switch (step.expect.kind)
        {
        case Outcome::Number:
            EXPECT_EQ(NumberOf(got), step.expect.number);
            break;
        case Outcome::Text:
            EXPECT_EQ(TextOf(got), step.expect.text);
            break;
        case Outcome::Error:
            EXPECT_EQ(got.error, step.expect.text);
            break;
        case Outcome::Undefined:
            EXPECT_TRUE(IsUndefined(got)) << got.error;
            break;
        }
    }
}
