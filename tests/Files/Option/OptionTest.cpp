// The game options chunk in both layouts, its constants and its edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Header.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Files/Variable/Variable_Class.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/CaptureConsole.h"

namespace
{
// The options as the globals hold them, in the packer's terms.
PackOptions FromGlobals(bool legacy)
{
    PackOptions o;
    // The globals do not record which layout was read, so the caller passes it in to match the
    // options it compares with.
    o.legacyLayout = legacy;
    o.fullscreen = option_fullscreen;
    o.interpolate = option_interpolate;
    o.newAudio = g_UseNewAudio;
    o.noBorder = option_noborder;
    o.showCursor = option_showcursor;
    o.sizeable = option_sizeable;
    o.stayOnTop = option_stayontop;
    o.changeResolution = option_changeresolution;
    o.noButtons = option_nobuttons;
    o.screenKey = option_screenkey;
    o.helpKey = option_helpkey;
    o.quitKey = option_quitkey;
    o.saveKey = option_savekey;
    o.screenshotKey = option_screenshotkey;
    o.closeEsc = option_closeesc;
    o.freeze = option_freeze;
    o.showProgress = option_showprogress;
    o.loadTransparent = option_loadtransparent;
    o.scaleProgress = option_scaleprogress;
    o.writeErrors = option_writeerrors;
    o.abortErrors = option_aborterrors;
    o.variableErrors = option_variableerrors;
    o.creationEventOrder = option_CreationEventOrder;
    o.useFrontTouch = option_use_front_touch;
    o.useRearTouch = option_use_rear_touch;
    o.disableSandbox = option_disablesandbox;
    o.scale = option_scale;
    o.windowColour = option_windowcolor;
    o.colourDepth = option_colordepth;
    o.resolution = option_resolution;
    o.frequency = option_frequency;
    o.vertexSync = option_sync_vertex;
    o.priority = option_priority;
    o.loadAlpha = option_loadalpha;
    o.constants.clear();
    // Names and values are parallel arrays sharing one count. With a count of 0 the loop never
    // indexes them, which matters because both pointers are null when no constant is kept.
    for (int32_t i = 0; i < option_const_numb; ++i)
        o.constants.push_back({option_const_name[i], option_const_val[i]});
    return o;
}

// Every switch flipped from its default and every number changed.
PackOptions Changed(bool legacy)
{
    PackOptions o;
    o.legacyLayout = legacy;
    o.fullscreen = o.interpolate = o.newAudio = o.noBorder = o.sizeable = o.stayOnTop = true;
    o.changeResolution = o.noButtons = o.freeze = o.loadTransparent = true;
    o.writeErrors = o.abortErrors = o.variableErrors = o.creationEventOrder = true;
    o.showCursor = o.screenKey = o.helpKey = o.quitKey = o.saveKey = o.screenshotKey = false;
    o.closeEsc = o.showProgress = o.scaleProgress = false;
    o.useFrontTouch = o.useRearTouch = o.disableSandbox = !legacy; // the legacy layout has none
    // The colour has three different bytes, so a load that swapped red and blue would give
    // 0x563412 and fail the comparison.
    o.scale = 50, o.windowColour = 0x123456, o.colourDepth = 16, o.resolution = 3, o.frequency = 75;
    // Load alpha has to be 1 here: a load turns any other non-zero value into 1, so such a value
    // would not compare equal afterwards.
    o.vertexSync = 1, o.priority = 2, o.loadAlpha = 1;
    return o;
}

// Packs options into a file image in memory, loads its chunk into the global options, and puts the
// globals back between tests. The debug console is redirected into a member, so a test can compare
// the messages a load writes.
class Options : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedDebug = dbg_csol;
        dbg_csol = &debug;
        g_fInAWindow = false;
        // Cleared ahead of Option_Init, which reads it to decide whether errors are displayed.
        g_fNoErrors = false;
        // Any version from 5 on lets the creation order be read; the switch test lowers this to
        // cross that limit.
        g_wadVersion = 17;
        Option_Init();
    }
    void TearDown() override
    {
        Option_Init();
        option_CreationEventOrder = option_use_front_touch = option_use_rear_touch = false;
        option_disablesandbox = g_UseNewAudio = false;
        g_fInAWindow = g_fNoErrors = false;
        g_SleepMargin = 10;
        Draw_Color = g_InitialDrawColor = 0xFFFFFF;
        // The console must be put back before the fixture dies, since dbg_csol points at its
        // member until then.
        dbg_csol = m_savedDebug;
    }

    // Reads the OPTN chunk of a file holding only that chunk.
    bool Load(const PackOptions& options)
    {
        PackFile file;
        Pack_Options(file, options);
        // The image stays in a member because tests look into it after the load, and a loaded
        // image pointer aims straight into it.
        m_bytes = file.Build();
        return LoadBytes();
    }
    // Loads m_bytes as it stands, so a test can damage the packed image first and load it without
    // packing again.
    bool LoadBytes()
    {
        const int64_t payload = Pack_FindChunk(m_bytes, "OPTN");
        WadChunk chunk{};
        std::memcpy(chunk.tag, "OPTN", 5);
        // A chunk header is 8 bytes, a 4-byte tag and then a 4-byte length, and the packer's
        // search returns the payload's offset. For a payload at 16 the header starts at 8 and the
        // length is read at 12.
        chunk.offset = static_cast<uint64_t>(payload - 8);
        chunk.payload = static_cast<uint64_t>(payload);
        std::memcpy(&chunk.length, m_bytes.data() + payload - 4, 4);
        chunk.data = m_bytes.data() + payload;
        WadReader wad(m_bytes.data(), m_bytes.size());
        wad.Enter(chunk);
        const bool loaded = Option_Load(wad, chunk);
        // Copied out because the reader, and its error text with it, ends with this function.
        m_error = wad.error;
        return loaded;
    }

    CaptureConsole debug;
    std::vector<uint8_t> m_bytes;
    std::string m_error;

private:
    tagIConsole* m_savedDebug = nullptr;
};
} // namespace

TEST_F(Options, BothLayoutsSetEveryOption)
{
    for (bool legacy : {false, true})
    {
        SCOPED_TRACE(legacy ? "legacy layout" : "newer layout");
        // Without this, the second pass would start from the first pass's changed values, and a
        // switch that the legacy load failed to set would go unnoticed.
        Option_Init();
        option_disablesandbox = true; // the legacy layout keeps it
        // Set to true although the legacy pass expects false: a legacy load has to clear the touch
        // switches, while it leaves the sandbox switch alone.
        option_use_front_touch = option_use_rear_touch = true;
        PackOptions expected = Changed(legacy);
        if (legacy) expected.disableSandbox = true;
        ASSERT_TRUE(Load(Changed(legacy))) << m_error;
        EXPECT_EQ(FromGlobals(legacy), expected);
        EXPECT_EQ(option_WADloadimage, nullptr);
    }
}

TEST_F(Options, EdgeCasesOfTheSwitches)
{
    // Only bit 4: every switch off but the cursor.
    PackOptions onlyCursor;
    onlyCursor.screenKey = onlyCursor.helpKey = onlyCursor.quitKey = onlyCursor.saveKey = false;
    onlyCursor.screenshotKey = onlyCursor.closeEsc = onlyCursor.showProgress = onlyCursor.scaleProgress =
        false;
    ASSERT_TRUE(Load(onlyCursor));
    PackOptions expected = onlyCursor;
    expected.loadAlpha = 1; // any value but 0 reads as 1
    EXPECT_EQ(FromGlobals(false), expected);
    uint64_t bits;
    // The switches are one 64-bit word, 8 bytes into the payload. The cursor's bit 4 alone gives 1
    // << 4 = 0x10, which shows the packer set no other bit.
    std::memcpy(&bits, m_bytes.data() + Pack_FindChunk(m_bytes, "OPTN") + 8, 8);
    EXPECT_EQ(bits, 0x10u);

    // A window asked for on the command line wins over the full-screen switch, in both layouts.
    for (bool legacy : {false, true})
    {
        PackOptions full;
        full.legacyLayout = legacy;
        full.fullscreen = true;
        g_fInAWindow = true;
        ASSERT_TRUE(Load(full));
        EXPECT_FALSE(option_fullscreen);
        // The same options load again with the flag off, so the flag alone accounts for the
        // difference. It also leaves the flag clear for the next pass.
        g_fInAWindow = false;
        ASSERT_TRUE(Load(full));
        EXPECT_TRUE(option_fullscreen);
    }

    // Creation order is read from file version 5 on.
    PackOptions creation;
    creation.creationEventOrder = true;
    // Versions 4 and 5 lie on either side of the limit. The older one goes first, while the switch
    // is still false from the setup.
    g_wadVersion = 4;
    ASSERT_TRUE(Load(creation));
    EXPECT_FALSE(option_CreationEventOrder);
    g_wadVersion = 5;
    ASSERT_TRUE(Load(creation));
    EXPECT_TRUE(option_CreationEventOrder);

    // A loading image is a place in the data file; load alpha is 1 for any value but 0.
    PackOptions image;
    image.loadImage = 4;
    image.loadAlpha = 255;
    ASSERT_TRUE(Load(image));
    // The pointer is the start of the file plus the stored offset, not a copy, so it holds only
    // until m_bytes is rebuilt.
    EXPECT_EQ(option_WADloadimage, m_bytes.data() + 4);
    EXPECT_EQ(option_loadalpha, 1);
}

TEST_F(Options, SpecialConstantsAreReadAndLeftOut)
{
    const struct
    {
        const char* name;
        std::vector<PackConstant> constants;
        std::vector<PackConstant> kept;
        // Values expected after the load. The colour's prefix picks its base: 0xFF00 is 255 * 256
        // = 65280, 010 is octal 8, and 255 is decimal. A case without a special pair expects the
        // value preset in the loop below.
        int32_t drawColour, sleepMargin, versionMajor;
    } cases[] = {
        {"hexadecimal colour and decimal margin",
         {{"@@DrawColour", "0xFF00"}, {"Speed", "4"}, {"@@SleepMargin", "7"}},
         {{"Speed", "4"}},
         65280,
         7,
         0},
        {"octal and decimal colours", {{"@@DrawColour", "010"}}, {}, 8, 10, 0},
        {"only the special pairs", {{"@@SleepMargin", "3"}, {"@@DrawColour", "255"}}, {}, 255, 3, 0},
        {"version kept as a constant",
         {{"VersionMajor", "3"}, {"VersionMinor", "9"}},
         {{"VersionMajor", "3"}, {"VersionMinor", "9"}},
         0xFFFFFF,
         10,
         3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Presets are renewed for each case, since a load without the special pairs leaves them
        // alone. Otherwise the last case would find colour 255 and margin 3 from the one before
        // it.
        Draw_Color = g_InitialDrawColor = 0xFFFFFF;
        g_SleepMargin = 10;
        g_GameVersionMajor = 0;
        PackOptions options;
        options.constants = c.constants;
        ASSERT_TRUE(Load(options)) << m_error;
        // Compares the count, order and text of what is left, so removing a special pair from the
        // front or middle must close the gap.
        EXPECT_EQ(FromGlobals(false).constants, c.kept);
        EXPECT_EQ(Draw_Color, c.drawColour);
        EXPECT_EQ(g_InitialDrawColor, c.drawColour);
        EXPECT_EQ(g_SleepMargin.load(), c.sleepMargin);
        EXPECT_EQ(g_GameVersionMajor, c.versionMajor);
        // When every pair was special, the arrays are expected to be null rather than allocated
        // with no entries.
        if (c.kept.empty())
        {
            EXPECT_EQ(option_const_name, nullptr);
            EXPECT_EQ(option_const_val, nullptr);
        }
    }
}

TEST_F(Options, UnreadLayoutVersionAndDamageChangeNothing)
{
    // Starts from options that all differ from the defaults, so even one value taken from the
    // chunk would show.
    PackOptions version3 = Changed(false);
    version3.layoutVersion = 3;
    // The load reports success even though it took nothing; the console message is what tells the
    // two outcomes apart.
    ASSERT_TRUE(Load(version3)) << "an unread layout version is not damage";
    EXPECT_EQ(FromGlobals(false), PackOptions{});
    EXPECT_EQ(debug.text, "chunk OPTN: layout version 3 is not read; the options keep their values\n");

    // A constant whose value text lies past the end of the file.
    PackOptions damaged = Changed(false);
    damaged.constants = {{"A", "1"}, {"B", "2"}};
    PackFile file;
    Pack_Options(file, damaged);
    m_bytes = file.Build();
    const int64_t payload = Pack_FindChunk(m_bytes, "OPTN");
    // Constants start at payload + 64, each a 4-byte name offset and a 4-byte value offset. The
    // second one's value offset is therefore at 64 + 8 + 4 = 64 + 12. The file's size is the first
    // offset outside it.
    Pack_PokeU32(m_bytes, payload + 64 + 12, static_cast<uint32_t>(m_bytes.size()));
    EXPECT_FALSE(LoadBytes());
    EXPECT_EQ(m_error, "chunk OPTN: offset past the end at offset " + std::to_string(m_bytes.size()));
    // The first constant is intact, yet neither it nor any switch may reach the globals: a failed
    // load leaves no partial result.
    EXPECT_EQ(FromGlobals(false), PackOptions{});

    // A count beyond the bytes.
    Pack_PokeU32(m_bytes, payload + 60, 1000);
    EXPECT_FALSE(LoadBytes());
    EXPECT_EQ(m_error, "chunk OPTN: count beyond the bytes at offset " + std::to_string(payload + 64));
}

TEST_F(Options, InitKeepsTheCommandLineErrorSwitch)
{
    g_fNoErrors = true;
    // Each half starts from the opposite of what it expects, true here and false before the second
    // call, so Option_Init has to write the value both times.
    option_displayerrors = true;
    Option_Init();
    EXPECT_FALSE(option_displayerrors);
    g_fNoErrors = false;
    Option_Init();
    EXPECT_TRUE(option_displayerrors);
}
