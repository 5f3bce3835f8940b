// A GIF recorded by a running game: a packer-built game whose compiled Create event draws into a
// surface and records it through the GIF rows, called by their script names, on the process's EGL
// context. The save area then holds one GIF that decodes to the surface's colours.
#include <gif_lib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/GLTest.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/OneObjectGame.h"

namespace
{
VariableRef* g_noVariables[] = {nullptr};
BuiltinFunctionRef* g_noFunctions[] = {nullptr};
double g_saved = -99; // what "gif_save" answered

// A GIF row called by its script name through the function table, as compiled code reaches it.
double CallGif(const char* name, CInstance* self, const std::vector<TestValue>& args)
{
    return NumberOf(CallRow(name, args, self, self));
}

// Two frames: the surface cleared to red, then to blue, each added unquantised.
QXRValue& RecorderCreate(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oRecorder_Create_0", self);
    const int32_t surface = GR_Surface_Create(24, 24, -1);
    const double gif = CallGif("gif_open", self, {Real(24), Real(24)});
    for (uint32_t colour : {0xFF0000FFu, 0xFFFF0000u})
    {
        QXKSC_surface_set_target_ext(0, surface);
        Graphics::Clear(colour, 1.0f, 0, 1);
        QXKSC_surface_reset_target();
        CallGif("gif_add_surface", self, {Real(gif), Real(surface), Real(4), Real(0), Real(0), Real(0)});
    }
    g_saved = CallGif("gif_save", self, {Real(gif), Str("clip.gif")});
    GR_Surface_Free(surface, false);
    return result;
}

CompiledCodeEntry g_rows[] = {{"ksc_Object_oRecorder_Create_0", RecorderCreate, nullptr}};

// The frames' first pixel indices, or nothing when the file does not decode.
std::vector<int> FirstIndices(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    struct Source
    {
        std::vector<uint8_t>* bytes;
        size_t at;
    } source{&bytes, 0};
    const InputFunc read = [](GifFileType* file, GifByteType* out, int count)
    {
        auto* s = static_cast<Source*>(file->UserData);
        const size_t n = std::min(size_t(count), s->bytes->size() - s->at);
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
        return int(n);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    std::vector<int> indices;
    if (!gif) return indices;
    if (DGifSlurp(gif) == GIF_OK)
        for (int i = 0; i < gif->ImageCount; ++i)
            indices.push_back(gif->SavedImages[i].RasterBits[0]);
    DGifCloseFile(gif, &error);
    return indices;
}
} // namespace

TEST_F(GLTest, AGameRecordsASurfaceIntoAGifInTheSaveArea)
{
    const SLLVMVars code{nullptr, 0, 0, 0, 1, g_noVariables, g_noFunctions, g_rows, &SQXStackTrace::s_pStart};
    OneObjectGame game;
    game.object = Obj("oRecorder", -1, {Ev(0, 0, 0)});
    game.room.name = "rm_record";

    RunnerHarness runner(code);
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    EXPECT_EQ(runner.Frames(1), 1);
    EXPECT_EQ(g_saved, 0) << runner.debug.text;
    EXPECT_EQ(FirstIndices(runner.save / "clip.gif"), (std::vector<int>{224, 3})); // red, then blue
}
