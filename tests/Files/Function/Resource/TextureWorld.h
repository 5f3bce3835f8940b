#pragma once
// A packed game on the EGL context for the texture, background and font rows: two texture groups
// ("Default" and "forest"), sprites and backgrounds in each, and a TrueType font (DejaVu Sans,
// rasterised by the packer) in "forest". The face is also copied into the bundle for the rows
// that add fonts at run time. The room (320 × 240) is shown on the 640 × 480 window after one
// frame; both consoles are captured in `Console()`.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Array.h"

// The DejaVu faces (fonts-dejavu-core).
inline const std::string kSansFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextureWorld : public DrawWorld
{
protected:
    // Sprites, backgrounds and the font in the description's order.
    static constexpr int32_t kHero = 0, kTree = 1;
    static constexpr int32_t kSky = 0, kLeaf = 1;
    static constexpr int32_t kSans = 0;

    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("red.png", Picture(8, 8, [](uint32_t, uint32_t) { return kRed; }));
        Art("green.png", Picture(8, 8, [](uint32_t, uint32_t) { return kGreen; }));
        Art("blue.png", Picture(8, 8, [](uint32_t, uint32_t) { return kBlue; }));
        Art("yellow.png", Picture(16, 16, [](uint32_t, uint32_t) { return kYellow; }));
        Art("leaf.png", Picture(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? kGreen : kCyan; }));
        std::filesystem::copy_file(kSansFace, m_art.Path() + "/sans.ttf");
        StartShown(R"({
          "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
          "textureGroups": [{"name": "forest"}],
          "sprites": [
            {"name": "spr_hero", "frames": ["red.png", "green.png"]},
            {"name": "spr_tree", "frames": ["blue.png"], "textureGroup": "forest"}
          ],
          "tilesets": [
            {"name": "bg_sky", "tiles": false, "image": "yellow.png"},
            {"name": "bg_leaf", "tiles": false, "image": "leaf.png", "textureGroup": "forest"}
          ],
          "fonts": [{"name": "fnt_sans", "file": "sans.ttf", "size": 12, "last": 127,
                     "textureGroup": "forest"}],
          "objects": [{"name": "o"}],
          "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
                     "layers": [{"name": "L", "type": "none"}]}]
        })");
        std::filesystem::copy_file(kSansFace, m_runner->bundle.Path() + "/sans.ttf");
        Console().clear();
    }

    std::string& Console() { return m_runner->debug.text; }

    // What the console received since the last call, which empties it; the texture layer's
    // lines for each texture it makes ("Texture #...", "finished(...") are left out.
    std::string TakeConsole()
    {
        std::string text, line;
        std::istringstream lines(Console());
        while (std::getline(lines, line))
            if (line.rfind("Texture #", 0) != 0 && line.rfind("finished(", 0) != 0) text += line + "\n";
        Console().clear();
        return text;
    }

    // A row of the family's table with this name and count, registered or not (the other data-file
    // generation's rows), called as the row caller calls one.
    static RowCalled CallFamilyRow(const char* name, const std::vector<TestValue>& args)
    {
        RowCalled out;
        for (const BuiltinFunctionRow* row = g_ResourceFunctionRows; row->name; ++row)
        {
            if (std::strcmp(row->name, name) != 0 || row->argc != int(args.size())) continue;
            std::vector<RValue> raw;
            for (const TestValue& arg : args)
                raw.push_back(arg.v);
            try
            {
                row->routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
            }
            catch (const QXKSCException& e)
            {
                out.error = e.Message() ? e.Message() : "";
            }
            return out;
        }
        ADD_FAILURE() << "no row " << name << " of " << args.size();
        return out;
    }

    static const TextureGroupInfo& Group(const char* name)
    {
        const TextureGroupInfo* group = TextureGroupInfo_Find(name);
        EXPECT_NE(group, nullptr) << name;
        static const TextureGroupInfo none;
        return group ? *group : none;
    }

    static bool Resident(int32_t id)
    {
        const Texture* texture = GR_Texture_Get_Surface(id);
        return texture && (texture->flags & kTexFlag_Resident) != 0;
    }

    // The numbers of an array result ("<not an array>" fails).
    static std::vector<double> Numbers(const RowCalled& called)
    {
        EXPECT_EQ(called.error, "");
        std::vector<double> numbers;
        const RValue& value = called.value.v;
        if (KIND_RValue(&value) != VALUE_ARRAY || !value.pArray)
        {
            ADD_FAILURE() << "not an array";
            return numbers;
        }
        for (int32_t i = 0; i < Array_GetLength(value.pArray); ++i)
            numbers.push_back(Array_GetEntry(value.pArray, i)->val);
        return numbers;
    }
};
