// One table of file names run through every reader and writer that takes a name from a script:
// buffer save and load (through their registered rows), INI documents and CSV grids. Each must
// give the same answer for each name: the same place inside the save area, or refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/CSV.h"
#include "Files/Support/DS_Grid.h"
#include "Platform/MemoryManager.h"
#include "support/TempFolder.h"

namespace
{
// Calls a buffer row as the gate does, with borrowed arguments; the result as a number.
double CallBufferRow(const char* name, std::vector<RValue> args)
{
    if (Function_Find("buffer_create") < 0) InitBufferFunctions();
    const int id = Function_Find(name);
    EXPECT_GE(id, 0) << name;
    if (id < 0) return -999;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    the_functions[id].routine(result, nullptr, nullptr, int(args.size()), args.data());
    const double number = KIND_RValue(&result) == VALUE_REAL ? result.val : -999;
    FREE_RValue(&result);
    return number;
}

RValue Real(double value)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.val = value;
    return v;
}

// A string value the caller frees.
RValue Str(const std::string& text)
{
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    QXCreateString(&v, text.c_str());
    return v;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below `folder`, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    return files;
}

class PathPolicy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        LoadSave::SetBundleFolder(m_bundle.Path().c_str());
        m_beside.WriteFile("outside.dat", "9,9");
        FreeAllBuffers();
    }
    void TearDown() override
    {
        FreeAllBuffers();
        FINALIZE_Function_Data_Structures(); // the grids the CSV loads made
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
    }
    TempFolder m_save, m_bundle, m_beside;
};
} // namespace

TEST_F(PathPolicy, OneTableForBufferFilesIniAndCsv)
{
    const std::string beside = std::filesystem::path(m_beside.Path()).filename().string();
    struct Case
    {
        std::string name;
        const char* stored; // where the file lands inside the save area; null: refused
    };
    const Case cases[] = {
        {"plain.dat", "plain.dat"},
        {"deep/er/nested.dat", "deep/er/nested.dat"},
        {"back\\slash\\name.dat", "back/slash/name.dat"},
        {"a/../inside.dat", "inside.dat"},
        {"./dot.dat", "dot.dat"},
        {m_save / "absolute.dat", "absolute.dat"},
        {m_bundle / "from_bundle.dat", "from_bundle.dat"},
        {"../" + beside + "/outside.dat", nullptr},
        {"a/../../" + beside + "/outside.dat", nullptr},
        {"..\\" + beside + "\\outside.dat", nullptr},
        {m_beside / "outside.dat", nullptr},
        {m_save / "../" + beside + "/outside.dat", nullptr},
        {"/", nullptr},
        {"", nullptr},
    };

    const double buffer = CallBufferRow("buffer_create", {Real(0), Real(1), Real(1)});
    RValue content = Str("1,2");
    CallBufferRow("buffer_write", {Real(buffer), Real(11), content}); // the text and its NUL
    FREE_RValue(&content);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = FilesBelow(m_save.Path());
        RValue name = Str(c.name);
        ::testing::internal::CaptureStdout(); // refusals print one line each

        // Buffer save, then buffer load of what it wrote.
        CallBufferRow("buffer_save", {Real(buffer), name});
        if (c.stored)
            EXPECT_EQ(FileText(m_save / c.stored), std::string("1,2\0", 4));
        else
            EXPECT_EQ(FilesBelow(m_save.Path()), before);
        const double loaded = CallBufferRow("buffer_load", {name});
        EXPECT_EQ(loaded >= 0, c.stored != nullptr);
        if (loaded >= 0) CallBufferRow("buffer_delete", {Real(loaded)});

        // CSV reads the same file (its text ends at the NUL).
        const int32_t grid = LoadCSV(c.name.c_str());
        EXPECT_EQ(grid >= 0, c.stored != nullptr);
        if (grid >= 0)
        {
            int32_t count = 0;
            const CDS_Grid* loadedGrid = GetTheGrids(&count)[grid];
            EXPECT_EQ(loadedGrid->GetWidth(), 2);
            EXPECT_EQ(loadedGrid->GetHeight(), 1);
        }

        // INI writes its document over it and reads it back.
        {
            IniFile ini(c.name.c_str(), true);
            EXPECT_TRUE(ini.SetKey("s", "k", "v"));
            MemoryManager::Free(ini.WriteIniFile());
        }
        if (c.stored)
            EXPECT_EQ(FileText(m_save / c.stored), "[s]\r\nk=\"v\"\r\n");
        else
            EXPECT_EQ(FilesBelow(m_save.Path()), before);
        IniFile again(c.name.c_str(), true);
        EXPECT_EQ(again.GetKey("s", "k") != nullptr, c.stored != nullptr);

        ::testing::internal::GetCapturedStdout();
        FREE_RValue(&name);
    }
    // Nothing outside the save area was touched.
    EXPECT_EQ(FileText(m_beside / "outside.dat"), "9,9");
    EXPECT_EQ(FilesBelow(m_beside.Path()), std::vector<std::string>{"outside.dat"});
    EXPECT_EQ(FilesBelow(m_bundle.Path()), std::vector<std::string>{});
}
