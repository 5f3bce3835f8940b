#pragma once
// A test with a fresh save area and bundle in the file layer (m_save, m_bundle), unset after.
// Fixtures that do more call SetUp first and TearDown last.
#include <gtest/gtest.h>

#include "Files/IO/LoadSave.h"
#include "support/TempFolder.h"

class FileAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        LoadSave::SetBundleFolder(m_bundle.Path().c_str());
    }
    void TearDown() override
    {
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
    }

    TempFolder m_save, m_bundle;
};
