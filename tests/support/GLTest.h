#pragma once
// The fixture of rendering tests: every test starts on the process's EGL context with the
// renderer in its start-up state (see GLContext.h); a machine without EGL fails the test.
#include <gtest/gtest.h>

#include <string>

#include "support/GLContext.h"

class GLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
    }
};
