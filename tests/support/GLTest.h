#pragma once
// The fixture of rendering tests: every test starts on the process's EGL context with the
// renderer in its start-up state (see GLContext.h); a machine without EGL fails the test.
#include <epoxy/gl.h>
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

// A 1 x 1 white texture bound on unit 0 for the fixture's life: untextured quads sample it, as
// the texture layer's blank texture gives them. Made after the context is open.
class WhiteTextureOnUnit0
{
public:
    void Bind()
    {
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &m_texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    }
    ~WhiteTextureOnUnit0()
    {
        if (m_texture != 0) glDeleteTextures(1, &m_texture);
    }

private:
    GLuint m_texture = 0;
};
