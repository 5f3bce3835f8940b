// The GIF built-ins on a real GL context: frames read from surfaces of known colours, plain and
// quantised, encoded and then decoded with giflib; handles, size limits, the output buffer's
// protection while open, and saving into the save area.
#include <gif_lib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Stream.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
// Colours are packed 0xAABBGGRR, so red is the low byte: kBlue, 0xFFFF0000, has its 0xFF in bits
// 16 to 23. The tests unpack channels in the same order.
constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000, kGreen = 0xFF00FF00;

// One extension sub-block as read: the extension's code for its first sub-block, 0 for the ones
// that continue it.
struct Block
{
    int function;
    std::vector<uint8_t> bytes;
};

struct DecodedFrame
{
    int width = 0, height = 0;
    // Set when the frame carries a local colour map, which the tests expect of quantised frames.
    bool ownMap = false;
    std::vector<GifColorType> map; // the frame's own colour map, else the global one
    std::vector<uint8_t> raster;
    std::vector<Block> blocks; // the extensions before the frame
};

// A GIF decoded with giflib's record reader from bytes in memory; `ok` false when it does not
// decode.
struct Decoded
{
    // Kept whole after decoding, with `at` as the read cursor, so a test can still check the
    // "GIF89a" signature.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool ok = false;
    int width = 0, height = 0, background = -1;
    std::vector<GifColorType> globalMap;
    std::vector<DecodedFrame> frames;

    // Decoding happens during construction: giflib gets `this` as its user data and pulls the
    // bytes through Read. ok stays false when the header cannot be read or ReadAll stops early.
    // The file is closed in both ReadAll outcomes, which is why ReadAll copies what it keeps into
    // vectors.
    explicit Decoded(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        int error = 0;
        GifFileType* gif = DGifOpen(this, Read, &error);
        if (!gif) return;
        ok = ReadAll(gif);
        DGifCloseFile(gif, &error);
    }

    static int Read(GifFileType* file, GifByteType* out, int count)
    {
        auto* self = static_cast<Decoded*>(file->UserData);
        // Held to the bytes that remain, so a truncated GIF gives a short count, which giflib
        // reports as a read error, instead of a copy past the end of the vector.
        const size_t n = std::min(size_t(count), self->bytes.size() - self->at);
        std::memcpy(out, self->bytes.data() + self->at, n);
        self->at += n;
        return int(n);
    }

    bool ReadAll(GifFileType* gif)
    {
        width = gif->SWidth;
        height = gif->SHeight;
        background = gif->SBackGroundColor;
        if (gif->SColorMap)
            globalMap.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
        // Extensions come before the image they belong to, so they gather here until the next
        // image descriptor takes them. Those after the last image go to no frame.
        std::vector<Block> pending;
        // Runs until the terminator record, so a stream that breaks off before it returns false
        // even if its frames were read.
        for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != TERMINATE_RECORD_TYPE;)
        {
            if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
            if (record == EXTENSION_RECORD_TYPE)
            {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
                // giflib hands over one sub-block at a time and a null block at the end of the
                // chain. The first keeps the extension's code and the rest are marked as
                // continuations, so the looping extension becomes two entries, its name and its
                // data.
                for (int function = code; block; function = CONTINUE_EXT_FUNC_CODE)
                {
                    // The first byte of a giflib block is its length: for "NETSCAPE2.0" block[0]
                    // is 11 and the text is block[1] to block[11].
                    pending.push_back({function, std::vector<uint8_t>(block + 1, block + 1 + block[0])});
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
                }
            }
            if (record == IMAGE_DESC_RECORD_TYPE)
            {
                if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
                DecodedFrame frame;
                frame.width = gif->Image.Width;
                frame.height = gif->Image.Height;
                frame.ownMap = gif->Image.ColorMap != nullptr;
                // Copied, because the map is freed just below. A frame without its own map takes a
                // copy of the global one, so Colour needs no case for either.
                frame.map = frame.ownMap ? std::vector<GifColorType>(gif->Image.ColorMap->Colors,
                                                                     gif->Image.ColorMap->Colors +
                                                                         gif->Image.ColorMap->ColorCount)
                                         : globalMap;
                // The reader keeps each frame's map until the next frame replaces it without freeing.
                GifFreeMapObject(gif->Image.ColorMap);
                // Cleared so that closing the file does not free the same map again.
                gif->Image.ColorMap = nullptr;
                // One index per pixel, row after row in stream order with no deinterlacing.
                frame.raster.resize(size_t(frame.width) * size_t(frame.height));
                for (int y = 0; y < frame.height; ++y)
                    if (DGifGetLine(gif, frame.raster.data() + size_t(y) * size_t(frame.width),
                                    frame.width) == GIF_ERROR)
                        return false;
                frame.blocks = std::move(pending);
                // A moved-from vector has no promised contents, so it is emptied before the next
                // frame's extensions are gathered.
                pending.clear();
                frames.push_back(std::move(frame));
            }
        }
        return true;
    }

    // The raster is row-major: in a frame 40 wide, pixel (0, 24) is entry 960. Nothing is
    // range-checked, so the frame must exist and x and y must lie inside it.
    uint8_t Index(int frame, int x, int y) const
    {
        const DecodedFrame& f = frames[size_t(frame)];
        return f.raster[size_t(y) * size_t(f.width) + size_t(x)];
    }
    // The colour a frame's pixel shows.
    GifColorType Colour(int frame, int x, int y) const
    {
        return frames[size_t(frame)].map[Index(frame, x, y)];
    }
};

class GifTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        g_GraphicsInitialised = true;
        m_savedConsole = dbg_csol;
        // Console output goes to `debug` for the length of a test; TearDown puts the earlier
        // console back.
        dbg_csol = &debug;
        LoadSave::SetSaveFolder(save.Path().c_str());
        RowId("buffer_delete");
    }
    void TearDown() override
    {
        // GIFs close first, because an open one holds a use on its output buffer; the buffers and
        // surfaces go after it. The console is restored last, so anything printed during the
        // clean-up still lands in `debug`.
        Gif_EndGame();
        FreeAllBuffers();
        GR_Surface_FreeAll();
        LoadSave::SetSaveFolder(nullptr);
        dbg_csol = m_savedConsole;
    }

    // The GIF rows through their routines, as the call gate runs them.
    static RowCalled Call(BuiltinRoutine routine, const std::vector<TestValue>& args)
    {
        // The routine gets its arguments as one contiguous array and null for both instances. A
        // script error arrives as an exception and is turned into out.error, so tests can compare
        // the message as text.
        RowCalled out;
        std::vector<RValue> raw;
        for (const TestValue& arg : args)
            raw.push_back(arg.v);
        try
        {
            routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
        }
        catch (const QXKSCException& e)
        {
            out.error = e.Message() ? e.Message() : "";
        }
        return out;
    }
    static double Open(int width, int height)
    {
        return NumberOf(Call(F_Gif_Open, {Real(width), Real(height)}));
    }
    // `more` holds what follows the surface, beginning with the delay. Left empty, the call gets
    // three arguments with a delay of 10, which leaves the routine's default of quantising in
    // force; a last argument of 0 asks for a plain frame.
    static double Add(double gif, int32_t surface, const std::vector<TestValue>& more = {})
    {
        std::vector<TestValue> args = {Real(gif), Real(surface)};
        args.insert(args.end(), more.begin(), more.end());
        if (args.size() == 2) args.push_back(Real(10));
        return NumberOf(Call(F_Gif_Add_Surface, args));
    }
    // Saving closes the GIF and frees its handle, but the buffer lives on until it is deleted or
    // TearDown frees it. Bytes are taken up to the write position, not the buffer's full size.
    // With no buffer the result is empty, which Decoded reports as not ok.
    static std::vector<uint8_t> SaveToBuffer(double gif)
    {
        const double index = NumberOf(Call(F_Gif_Save_Buffer, {Real(gif)}));
        IBuffer* buffer = GetIBuffer(int(index));
        EXPECT_NE(buffer, nullptr);
        if (!buffer) return {};
        return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetPosition());
    }

    // A surface filled from `pixel(x, y)` (0xAABBGGRR).
    template <typename Pixel> static int32_t Surface(int32_t width, int32_t height, Pixel pixel)
    {
        const int32_t id = GR_Surface_Create(width, height, -1);
        std::vector<uint32_t> pixels;
        // x runs fastest, so pixel(x, y) lands at y * width + x, the row order the upload expects.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels.push_back(pixel(x, y));
        Graphics::Surface_SetRect(pixels.data(), GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)), 0, 0,
                                  width, height);
        return id;
    }

    CaptureConsole debug;
    TempFolder save;

private:
    tagIConsole* m_savedConsole = nullptr;
};

// Every frame carries the looping application block, then its delay without transparency.
void ExpectFrameBlocks(const Decoded& decoded, int frame, int delay)
{
    const std::vector<Block>& blocks = decoded.frames[size_t(frame)].blocks;
    // An ASSERT here leaves this helper and not the calling test; it keeps the indexing below
    // within the three blocks.
    ASSERT_EQ(blocks.size(), 3u) << "frame " << frame;
    EXPECT_EQ(blocks[0].function, APPLICATION_EXT_FUNC_CODE);
    EXPECT_EQ(std::string(blocks[0].bytes.begin(), blocks[0].bytes.end()), "NETSCAPE2.0");
    EXPECT_EQ(blocks[1].function, CONTINUE_EXT_FUNC_CODE);
    // Sub-block 1 of the looping extension followed by a 16-bit loop count; a count of 0 repeats
    // forever.
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{1, 0, 0}));
    ASSERT_EQ(blocks[2].function, GRAPHICS_EXT_FUNC_CODE);
    GraphicsControlBlock control{};
    // Unpacks the graphics control block, whose delay is a 16-bit number of hundredths of a
    // second.
    ASSERT_EQ(DGifExtensionToGCB(blocks[2].bytes.size(), blocks[2].bytes.data(), &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, delay) << "frame " << frame;
    EXPECT_EQ(control.DisposalMode, DISPOSAL_UNSPECIFIED);
    EXPECT_FALSE(control.UserInputFlag);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
}

TEST_F(GifTest, PlainFramesUseTheFixedPaletteAndTheBackgroundBeyondTheSurface)
{
    // Left half pure red, right half pure blue; the GIF is larger than the surface.
    const int32_t surface = Surface(32, 24, [](int32_t x, int32_t) { return x < 16 ? kRed : kBlue; });
    // The optional third argument is the background colour, here pure green.
    const double gif = NumberOf(Call(F_Gif_Open, {Real(40), Real(30), Real(0x00FF00)}));
    ASSERT_EQ(gif, 0);
    EXPECT_EQ(Add(gif, surface, {Real(10), Real(0), Real(0), Real(0)}), 0);
    EXPECT_EQ(Add(gif, surface, {Real(70000), Real(16), Real(0), Real(0)}), 0); // delay held to 16 bits
    // A negative delay is held to 0, and an x offset of -8 shifts the surface 8 pixels to the
    // right in the frame.
    EXPECT_EQ(Add(gif, surface, {Real(-5), Real(-8), Real(0), Real(0)}), 0);

    const Decoded decoded(SaveToBuffer(gif));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(std::string(decoded.bytes.begin(), decoded.bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 30);
    ASSERT_EQ(decoded.frames.size(), 3u);
    // A plain index packs red in the top three bits, green in the next three and blue in the low
    // two. Full red is 7 * 32 = 224, full green 7 * 4 = 28 and full blue 3.
    const int background = 7 * 4; // pure green
    EXPECT_EQ(decoded.background, background);
    ExpectFrameBlocks(decoded, 0, 10);
    // 70000 is clamped; cut to its low 16 bits it would have been 4464.
    ExpectFrameBlocks(decoded, 1, 65535);
    ExpectFrameBlocks(decoded, 2, 0);

    // Frame 0: red 224, blue 3, the background right of and below the surface.
    EXPECT_EQ(decoded.Index(0, 0, 0), 224);
    EXPECT_EQ(decoded.Index(0, 15, 23), 224);
    EXPECT_EQ(decoded.Index(0, 16, 0), 3);
    EXPECT_EQ(decoded.Index(0, 31, 23), 3);
    EXPECT_EQ(decoded.Index(0, 32, 0), background);
    EXPECT_EQ(decoded.Index(0, 0, 24), background);
    EXPECT_EQ(decoded.Index(0, 39, 29), background);
    // Frame 1 reads from x + 16; frame 2 from x - 8.
    EXPECT_EQ(decoded.Index(1, 0, 0), 3);
    // Column 16 reads surface column 32, one past the last, so the background shows.
    EXPECT_EQ(decoded.Index(1, 16, 0), background);
    // Column 7 reads surface column -1, so the background also fills the left side. Column 8 reads
    // 0, which is red, and column 24 reads 16, which is blue.
    EXPECT_EQ(decoded.Index(2, 7, 0), background);
    EXPECT_EQ(decoded.Index(2, 8, 0), 224);
    EXPECT_EQ(decoded.Index(2, 24, 0), 3);

    // The fixed palette's levels sit in the middle of their ranges.
    const GifColorType red = decoded.Colour(0, 0, 0), blue = decoded.Colour(0, 16, 0);
    // Red and green have 8 levels, each 32 wide, so level 7 is 7 * 32 + 15 = 239 and level 0 is
    // 15. Blue has 4 levels, each 64 wide, giving 31 for level 0 and 3 * 64 + 31 = 223 for level
    // 3.
    EXPECT_EQ((std::vector<int>{red.Red, red.Green, red.Blue}), (std::vector<int>{239, 15, 31}));
    EXPECT_EQ((std::vector<int>{blue.Red, blue.Green, blue.Blue}), (std::vector<int>{15, 15, 223}));
    ASSERT_EQ(decoded.globalMap.size(), 256u);
    const GifColorType first = decoded.globalMap[0], last = decoded.globalMap[255];
    EXPECT_EQ((std::vector<int>{first.Red, first.Green, first.Blue}), (std::vector<int>{15, 15, 31}));
    EXPECT_EQ((std::vector<int>{last.Red, last.Green, last.Blue}), (std::vector<int>{239, 239, 223}));
}

TEST_F(GifTest, QuantisedFramesMapEachPixelNearItsColour)
{
    // Four flat quarters and a grey ramp along the bottom rows.
    const auto colour = [](int32_t x, int32_t y) -> uint32_t
    {
        if (y >= 32)
        {
            // Spreads columns 0 to 39 over the whole range 0 to 255; column 20 gives 5100 / 39 =
            // 130. The ramp makes the palette serve 40 greys besides the four flat colours.
            const uint32_t grey = uint32_t(x * 255 / 39);
            return 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
        if (y < 16) return x < 20 ? kRed : kGreen;
        return x < 20 ? kBlue : 0xFF30A0E0u;
    };
    const int32_t surface = Surface(40, 40, colour);
    const double gif = Open(40, 40); // 1,600 pixels: 53 samples, fewer than the 100 steps
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Add(gif, surface), 0); // quantised by default
    EXPECT_EQ(Add(gif, surface, {Real(5), Real(0), Real(0), Real(1)}), 0);

    const Decoded decoded(SaveToBuffer(gif));
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 2u);
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_TRUE(decoded.frames[size_t(frame)].ownMap) << "its own palette";
        ExpectFrameBlocks(decoded, frame, frame == 0 ? 10 : 5);
        // The largest error of any pixel in the frame, as the sum of its three channel
        // differences, so one badly mapped pixel is enough to fail.
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const uint32_t want = colour(x, y);
                const GifColorType got = decoded.Colour(frame, x, y);
                const int distance = std::abs(int(want & 0xFF) - got.Red) +
                                     std::abs(int((want >> 8) & 0xFF) - got.Green) +
                                     std::abs(int((want >> 16) & 0xFF) - got.Blue);
                worst = std::max(worst, distance);
            }
        // 48 over three channels averages 16 each, which leaves room for neighbouring greys to
        // share a palette entry.
        EXPECT_LE(worst, 48) << "frame " << frame;
        // The flat quarters find their colour almost exactly.
        const GifColorType red = decoded.Colour(frame, 5, 5);
        // The target is (255, 0, 0), so green and blue are already their own distances.
        EXPECT_LE(std::abs(red.Red - 255) + red.Green + red.Blue, 6);
    }
}

TEST_F(GifTest, SmallQuantisedFramesRaiseAndPixelsOutsideTheSurfaceAreBlack)
{
    const int32_t small = Surface(20, 20, [](int32_t, int32_t) { return kRed; });
    const double tiny = Open(20, 20); // 400 pixels
    EXPECT_EQ(Call(F_Gif_Add_Surface, {Real(tiny), Real(small), Real(1)}).error, "Gif too small");
    EXPECT_EQ(Add(tiny, small, {Real(1), Real(0), Real(0), Real(0)}), 0); // plain is fine
    const double edge = Open(503, 1);                                     // the smallest that learns
    // The frame is far wider than the 20-pixel surface; what matters here is that 503 pixels are
    // accepted.
    EXPECT_EQ(Add(edge, small), 0);
    // One pixel fewer than the accepted 503 raises, which pins the limit from both sides.
    EXPECT_EQ(Call(F_Gif_Add_Surface,
                   {Real(NumberOf(Call(F_Gif_Open, {Real(502), Real(1)}))), Real(small), Real(1)})
                  .error,
              "Gif too small");

    // A 40 x 40 frame over the 20 x 20 red surface: three quarters outside, read as black.
    const double gif = Open(40, 40);
    // Quantised, so the part beyond the surface is black, unlike plain frames, which show the
    // GIF's background there.
    EXPECT_EQ(Add(gif, small), 0);
    const Decoded decoded(SaveToBuffer(gif));
    ASSERT_TRUE(decoded.ok);
    const GifColorType inside = decoded.Colour(0, 3, 3), outside = decoded.Colour(0, 30, 30);
    EXPECT_GE(inside.Red, 250);
    EXPECT_EQ(outside.Red + outside.Green + outside.Blue, 0);
}

TEST_F(GifTest, HandlesSizesAndMissingThings)
{
    EXPECT_EQ(Call(F_Gif_Open, {Real(10)}).error, "gif_open: must specify dimensions for gif");
    EXPECT_EQ(Open(30, 30), 0);
    EXPECT_EQ(Open(30, 30), 1);
    // Called for its side effect of closing GIF 0; the bytes are not needed.
    SaveToBuffer(0);
    EXPECT_EQ(Open(30, 30), 0); // the first free handle
    EXPECT_EQ(Open(30, 30), 2); // the table doubled from 2 to 4

    // A zero side, a negative side, one side of 16385 with a small area, and a square of
    // 268,435,456 pixels.
    for (const auto& size : std::vector<std::pair<int, int>>{{0, 5}, {5, -1}, {16385, 1}, {16384, 16384}})
    {
        // Counted before each attempt, to show that a refused open leaves no buffer behind.
        const int buffers = CountBuffers();
        EXPECT_EQ(Open(size.first, size.second), -1) << size.first << " x " << size.second;
        EXPECT_EQ(CountBuffers(), buffers);
    }

    const int32_t surface = Surface(8, 8, [](int32_t, int32_t) { return kRed; });
    // Unknown handles answer -1 instead of raising, whether past the table's four entries or
    // negative.
    EXPECT_EQ(Add(7, surface), -1);
    EXPECT_EQ(Add(-1, surface), -1);
    // GIF 0 is open here, so the missing surface is what gives -1.
    EXPECT_EQ(Add(0, surface + 99), -1);
    EXPECT_EQ(NumberOf(Call(F_Gif_Save, {Real(9), Str("x.gif")})), -1);
    EXPECT_EQ(NumberOf(Call(F_Gif_Save_Buffer, {Real(9)})), -1);
    EXPECT_EQ(NumberOf(Call(F_Gif_Save_Buffer, {Real(-3)})), -1);
}

TEST_F(GifTest, AnOpenGifsBufferCannotBeDeleted)
{
    const double gif = Open(30, 30);
    // UserData carries the buffer's index cast to a pointer, not an address, so it is cast back
    // and must not be dereferenced.
    const int buffer = int(reinterpret_cast<intptr_t>(g_Gifs[int(gif)]->UserData));
    EXPECT_EQ(ErrorOfRow("buffer_delete", {Real(buffer)}), "Cannot delete buffer, it's in use by 1 others");
    ASSERT_NE(GetIBuffer(buffer), nullptr);
    // Saving answers the index of the same buffer and drops the GIF's hold on it, which is why the
    // delete that follows succeeds.
    EXPECT_EQ(NumberOf(Call(F_Gif_Save_Buffer, {Real(gif)})), buffer);
    Do("buffer_delete", {Real(buffer)}); // the script's now
    EXPECT_EQ(GetIBuffer(buffer), nullptr);

    // A game's end closes what is still open and gives the buffer back.
    const double open = Open(30, 30);
    // Read before the game ends, because Gif_EndGame empties the slot it comes from.
    const int kept = int(reinterpret_cast<intptr_t>(g_Gifs[int(open)]->UserData));
    EXPECT_EQ(Add(open, Surface(8, 8, [](int32_t, int32_t) { return kBlue; }),
                  {Real(1), Real(0), Real(0), Real(0)}),
              0);
    Gif_EndGame();
    EXPECT_EQ(g_Gifs[int(open)], nullptr);
    // The buffer itself still exists after the GIF is closed; it just has no other users left.
    EXPECT_EQ(GetIBuffer(kept)->m_OtherUsers.load(), 0);
}

TEST_F(GifTest, SaveLeavesOneWholeFileInTheSaveArea)
{
    // 32 x 32 is 1,024 pixels, above the 503 that quantising needs, so Add's default works.
    const int32_t surface = Surface(32, 32, [](int32_t x, int32_t y) { return (x + y) % 2 ? kRed : kBlue; });
    const int buffers = CountBuffers();
    const double gif = Open(32, 32);
    EXPECT_EQ(Add(gif, surface), 0);
    EXPECT_EQ(NumberOf(Call(F_Gif_Save, {Real(gif), Str("shots/anim.gif")})), 0);
    EXPECT_EQ(CountBuffers(), buffers); // the buffer went with the save
    EXPECT_EQ(g_Gifs[int(gif)], nullptr);

    // Every regular file under the save folder is listed, so a leftover partial or temporary file
    // would fail the comparison as surely as a missing GIF.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(save.Path()))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), save.Path()).string());
    EXPECT_EQ(files, std::vector<std::string>{"shots/anim.gif"});
    std::ifstream in(save / "shots/anim.gif", std::ios::binary);
    const Decoded decoded(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), 1u);

    // A name leaving the save area writes nothing; the GIF is closed either way.
    const double outside = Open(32, 32);
    EXPECT_EQ(Add(outside, surface), 0);
    // The name resolves to the save folder's parent, which is where the last check looks for the
    // file.
    EXPECT_EQ(NumberOf(Call(F_Gif_Save, {Real(outside), Str("../escaped.gif")})), -1);
    EXPECT_EQ(g_Gifs[int(outside)], nullptr);
    EXPECT_EQ(CountBuffers(), buffers);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(save.Path()).parent_path() / "escaped.gif"));
}
} // namespace
