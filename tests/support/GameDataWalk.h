#pragma once
// A fixture for loading packer-built data files through both walks with the real loaders: the
// consoles captured, the save area and bundle in temporary folders, a small compiled-code table
// (FakeCompiledCode) bound by the load, and what a load makes freed afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/QXKSC.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "support/CaptureConsole.h"
#include "support/GameDataTeardown.h"
#include "support/TempFolder.h"
#include "support/FakeCompiledCode.h"

class GameDataWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved[0] = init_csol;
        m_saved[1] = dbg_csol;
        m_saved[2] = rel_csol;
        init_csol = &startup;
        dbg_csol = &debug;
        rel_csol = &release;
        LoadSave::SetSaveFolder(save.Path().c_str());
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        g_fInAWindow = false;
        g_pCompiledCodeRecord = FakeCompiledCode();
    }
    void TearDown() override
    {
        // The test's bytes go after this: nothing may point into them.
        GameData_FreeLoad();
        g_pCompiledCodeRecord = nullptr;
        g_fInAWindow = false;
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
        init_csol = m_saved[0];
        dbg_csol = m_saved[1];
        rel_csol = m_saved[2];
    }

    // The pre-scan, then (when it succeeded) the full load, over `bytes`, which the loaders patch
    // in place. What an earlier load made is freed first.
    bool Walk(std::vector<uint8_t>& bytes)
    {
        GameData_FreeObjects();
        std::vector<uint8_t> empty(1);
        uint8_t* data = bytes.empty() ? empty.data() : bytes.data();
        return GetResolution(data, bytes.size()) && LoadGameData(data, bytes.size());
    }

    CaptureConsole startup, debug, release;
    TempFolder save, bundle;

private:
    tagIConsole* m_saved[3] = {};
};
