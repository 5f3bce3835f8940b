#pragma once
// Platform-service rows called through the row caller with the debug and release consoles
// captured, in a fresh save area and bundle.
#include <gtest/gtest.h>

#include "Files/Base/Console.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

class PlatformConsoleRows : public FileAreaTest
{
protected:
    // The families are registered first, so their start-up lines are not taken for a row's.
    void SetUp() override
    {
        FileAreaTest::SetUp();
        RowId("url_open");
        TakeDebug();
        TakeRelease();
    }

    // What the debug and release consoles were given since the last call, then cleared.
    std::string TakeDebug() { return Take(m_debug); }
    std::string TakeRelease() { return Take(m_release); }

    CaptureConsole m_debug, m_release;
    ScopedOverride<tagIConsole*> m_debugConsole{dbg_csol, &m_debug};
    ScopedOverride<tagIConsole*> m_releaseConsole{rel_csol, &m_release};

private:
    static std::string Take(CaptureConsole& console)
    {
        std::string text;
        text.swap(console.text);
        return text;
    }
};
