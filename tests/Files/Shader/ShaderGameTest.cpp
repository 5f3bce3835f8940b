// A packer-built game with shaders, run in process on the test context: its Draw event selects
// the game's shaders by name, sets a uniform and puts a sprite's page on a second sampler through
// the built-ins, and the pixels show each program; tags find a shader by name.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "Files/Base/Assets.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Shader/Shader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Tags/TagManager.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Png.h"
#include "support/GLTest.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

namespace
{
const char* const kGameVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
void main()
{
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
}
)";

const char* const kUniformColour = R"(#version 120
uniform vec4 u_colour;
varying vec2 v_uv;
void main() { gl_FragColor = u_colour; }
)";

// Shows the texture of its second sampler.
const char* const kSecondSampler = R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform sampler2D u_second;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(u_second, vec2(0.5, 0.5)) * max(texture2D(vt_BaseTexture, v_uv), vec4(1.0)); }
)";

const char* const kDescription = R"({
  "header": {"roomOrder": ["rm"]},
  "code": ["draw"],
  "sprites": [{"name": "spr_blue", "frames": ["blue.png"]}],
  "shaders": [
    {"name": "sh_flat", "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
     "vertex": "shaders/game.vsh", "fragment": "shaders/flat.fsh"},
    {"name": "sh_second", "version": 2, "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
     "vertex": "shaders/game.vsh", "fragment": "shaders/second.fsh"}
  ],
  "tags": [{"type": "shader", "name": "sh_second", "tags": ["post"]}],
  "objects": [{"name": "obj_painter", "events": [{"type": "draw", "code": "draw"}]}],
  "rooms": [{"name": "rm", "width": 64, "height": 64, "instances": [{"object": "obj_painter"}]}]
})";

// A quad far larger than the room in `colour`, flushed, then the pixel at the middle of the
// viewport of whatever the frame draws into.
uint32_t DrawnPixel(uint32_t colour)
{
    const float corners[6][2] = {{-4096, -4096}, {4096, -4096}, {4096, 4096},
                                 {4096, 4096},   {-4096, 4096}, {-4096, -4096}};
    auto* room =
        static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6));
    if (!room) return 0;
    for (int i = 0; i < 6; ++i)
        room[i] = {corners[i][0], corners[i][1], 0, colour, 0, 0};
    Graphics::Flush();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    uint32_t pixel = 0;
    glReadPixels(viewport[0] + viewport[2] / 2, viewport[1] + viewport[3] / 2, 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

int32_t ShaderNamed(const char* name)
{
    eAssetType type = eAssetType_Unknown;
    const int32_t index = Asset_FindIndex(name, &type);
    return type == eAssetType_Shader ? index : -1;
}

class ShaderGame : public GLTest
{
};
} // namespace

TEST_F(ShaderGame, ADrawEventSwitchesTheGamesShadersAndTheirPixelsShow)
{
    TempFolder art;
    const std::vector<uint8_t> blue = Pack_EncodePng(PackImage{4, 4, std::vector<uint32_t>(16, 0xFFFF0000u)});
    art.WriteFile("blue.png", std::string(blue.begin(), blue.end()));
    art.WriteFile("shaders/game.vsh", kGameVertex);
    art.WriteFile("shaders/flat.fsh", kUniformColour);
    art.WriteFile("shaders/second.fsh", kSecondSampler);
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(kDescription, std::strlen(kDescription), file, error, art.Path()))
        << error;

    struct Seen
    {
        int32_t flat = -2, second = -2;
        uint32_t before = 0, flatPixel = 0, secondPixel = 0, after = 0;
        double current = -2;
    } seen;
    int draws = 0;
    TraceCodeTable code;
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        if (++draws > 1) return;
        seen.flat = ShaderNamed("sh_flat");
        seen.second = ShaderNamed("sh_second");
        seen.before = DrawnPixel(0xFF00FF00u);

        Gate(self, "shader_set", {Real(seen.flat)});
        const double colour = Gate(self, "shader_get_uniform", {Real(seen.flat), Str("u_colour")}).val;
        Gate(self, "shader_set_uniform_f", {Real(colour), Real(1), Real(0), Real(0), Real(1)});
        seen.flatPixel = DrawnPixel(0xFF00FF00u);
        seen.current = Gate(self, "shader_current").val;

        // The sprite's first frame is a page entry of the loaded file: its page goes on stage 1.
        const QXTPageEntry* frame = Sprite_Data(0)->m_pageEntries[0];
        Gate(self, "shader_set", {Real(seen.second)});
        Gate(self, "texture_set_stage", {Real(1), Real(double(reinterpret_cast<intptr_t>(frame)))});
        seen.secondPixel = DrawnPixel(0xFF00FF00u);

        Gate(self, "shader_reset");
        seen.after = DrawnPixel(0xFF00FF00u);
    };
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(file.Build())) << runner.debug.text;
    ASSERT_EQ(runner.Frames(2), 2);
    ASSERT_GE(draws, 1) << runner.debug.text;

    EXPECT_EQ(seen.flat, 0);
    EXPECT_EQ(seen.second, 1);
    EXPECT_EQ(seen.before, 0xFF00FF00u);
    EXPECT_EQ(seen.flatPixel, 0xFF0000FFu);
    EXPECT_EQ(seen.current, 0);
    EXPECT_EQ(seen.secondPixel, 0xFFFF0000u);
    EXPECT_EQ(seen.after, 0xFF00FF00u);

    // The tag finds the shader, by index among shaders and by name among all assets.
    const char* tags[] = {"post"};
    int32_t count = 0;
    int32_t* ids = CTagManager::FindAssetsIds(tags, 10, 1, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], 1);
    MemoryManager::Free(ids);
    const char** names = CTagManager::FindAssetNames(tags, 1, count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "sh_second");
    MemoryManager::Free(names);
}
