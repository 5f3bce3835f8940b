/*
 * Checks the path from a JSON description to a packed file. Pack_ReadDescription fills a PackFile
 * and Build turns it into bytes, which are compared with those of direct builder calls. Refused
 * descriptions are checked by the exact text of their error. The last test runs the qxpack program
 * itself through the shell and compares its output file with the bytes made in this process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Sequences.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// A refused description gives an empty vector, with the reason in error. Callers use emptiness as
// the sign of refusal, which works only while a built file holds at least one byte.
std::vector<uint8_t> Pack(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}

// Binary mode keeps the bytes unchanged, which matters for packed files. A file that cannot be
// opened reads as an empty string, not as a failure.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Set when the tests are compiled, so the example is found from any working directory as long as
// the source tree stays in place.
const fs::path kSourceRoot = fs::path(QX_SOURCE_DIR);
} // namespace

// A description gives exactly the bytes of the builder calls it stands for.
TEST(PackerDescription, MatchesTheBuilderCalls)
{
    std::string error;
    const std::vector<uint8_t> bytes = Pack(ReadText(kSourceRoot / "Tools/Packer/example.json"), error);
    ASSERT_EQ(error, "");

    // From here on the calls mirror example.json value by value. The comparison is byte for byte,
    // so an edit to the example needs the same edit here.
    PackFile file;
    PackHeader header;
    header.projectName = header.displayName = "Survival";
    header.gameId = 1;
    for (int i = 0; i < 16; ++i)
        header.guid[i] = static_cast<uint8_t>(i);
    header.width = 1280;
    header.height = 720;
    header.roomOrder = {0, 1};
    header.gameSpeed = 60.0f;
    Pack_Header(file, header);
    PackOptions options;
    options.interpolate = options.newAudio = true;
    options.constants = {{"@@SleepMargin", "1"}, {"@@DrawColour", "0xFFFFFF"}, {"VersionMajor", "1"}};
    Pack_Options(file, options);
    // The nullopt is an empty entry that still takes a place: scr_save is third in the list yet
    // carries 1, so that number is not its position.
    Pack_Scripts(file, {PackScript{"scr_init", 0}, std::nullopt, PackScript{"scr_save", 1}});
    Pack_GlobalScripts(file, {2});
    Pack_GameEndScripts(file, {3});
    PackExtensionFile library{"libclipboard.so", 1, "clip_start", "clip_stop", {}};
    // The last entry is the one whose two names differ and whose argument list is not empty, so
    // swapped names or dropped arguments would show up there.
    library.functions = {
        {"clip_start", "clip_start", 0, 12, kPackExtensionReal, {}},
        {"clip_stop", "clip_stop", 1, 12, kPackExtensionReal, {}},
        {"clip_get", "clip_get", 2, 12, kPackExtensionText, {}},
        {"clip_set", "clipboard_set_text", 10, 12, kPackExtensionReal, {kPackExtensionText}}};
    Pack_Extensions(
        file, {PackExtensionPackage{"Clipboard", "extensions", "ClipboardExtension", {library, std::nullopt}},
               std::nullopt});
    Pack_EmptyFunctions(file);
    PackCurveChannel ease{"x", 1, 8, {{0, 0}, {0.5f, 0.8f}, {1, 1}}};
    Pack_AnimCurves(file, {PackCurve{"ease", {ease}}});
    PackSequence intro;
    intro.name = "intro";
    intro.loopmode = 1;
    intro.length = 60;
    intro.events = {{0, "scr_init"}};
    // Each key sets only the members it needs and leaves the others at their defaults.
    PackKey halfway, save, x, y;
    halfway.messages = {"halfway"};
    save.text = "scr_save";
    // Index 0 is the ease curve, the only one packed above.
    x.curve = 0;
    y.channel = 1;
    y.value = 100;
    intro.messages = {PackKeyframe{30, 1, false, false, {halfway}}};
    intro.moments = {PackKeyframe{59, 1, false, false, {save}}};
    PackTrack title, position;
    title.name = "title";
    position.model = "RealTrack";
    position.name = "position";
    position.builtin = 14;
    position.interpolation = 1;
    position.keyframes = {PackKeyframe{0, 60, false, false, {x, y}}};
    // Tracks are built from the inside out: position is complete before title takes it, and title
    // before intro does, because a later change to either variable would not reach the copy.
    title.tracks = {position};
    intro.tracks = {title};
    Pack_Sequences(file, {intro});
    EXPECT_EQ(bytes, file.Build());

    // The script-object switch is bit 15 of the header's flags.
    PackFile flagged;
    header.flags = kPackScriptObjectProjectFlag;
    Pack_Header(flagged, header);
    PackFile named;
    // Cleared first, so that only the named switch can set the bit in this file.
    header.flags = 0;
    header.scriptObjectProject = true;
    Pack_Header(named, header);
    EXPECT_EQ(named.Build(), flagged.Build());
    // The same pair in JSON form: 32768 is 1 shifted left by 15.
    EXPECT_EQ(Pack("{\"header\": {\"scriptObjectProject\": true}}", error),
              Pack("{\"header\": {\"flags\": 32768}}", error));

    // Every key may be left out: the defaults make a whole file.
    EXPECT_FALSE(Pack("{}", error).empty()) << error;
}

TEST(PackerDescription, FaultsNameTheJsonPath)
{
    // A path starts at $ and adds .key for a member and [index], counted from 0, for an array
    // element. Syntax errors have no path and give a character position instead, also counted from
    // 0: in the text with the trailing comma, the closing brace at position 8 is the unexpected
    // one. Range cases sit just past a limit, such as gameId 4294967296, one above the largest
    // 32-bit value.
    const struct
    {
        const char* json;
        const char* error; // null: accepted
    } cases[] = {
        {"{\"colour\": 1}", "$.colour: unknown key"},
        {"{\"header\": {\"width\": 10, \"widht\": 1}}", "$.header.widht: unknown key"},
        {"{\"header\": {\"width\": \"wide\"}}", "$.header.width: expected an integer from 1 to 2147483647"},
        {"{\"header\": {\"width\": 0}}", "$.header.width: expected an integer from 1 to 2147483647"},
        {"{\"header\": {\"gameId\": 4294967296}}",
         "$.header.gameId: expected an integer from 0 to 4294967295"},
        {"{\"header\": {\"roomOrder\": [0, -1]}}",
         "$.header.roomOrder[1]: expected an integer from 0 to 2147483647"},
        {"{\"header\": {\"gameSpeed\": 0}}", "$.header.gameSpeed: expected frames per second above 0"},
        {"{\"header\": {\"guid\": \"0011\"}}", "$.header.guid: expected 32 hexadecimal digits"},
        {"{\"header\": {\"name\": \"a\\u0000b\"}}", "$.header.name: string holds a NUL character"},
        {"{\"header\": []}", "$.header: expected an object"},
        {"{\"options\": {\"fullscreen\": 1}}", "$.options.fullscreen: expected true or false"},
        {"{\"options\": {\"constants\": [{\"name\": \"a\"}]}}", "$.options.constants[0].value: missing"},
        {"{\"options\": {\"constants\": [{\"name\": \"a\", \"value\": \"b\", \"kind\": 1}]}}",
         "$.options.constants[0].kind: unknown key"},
        {"{\"code\": [\"f\", \"f\"]}", "$.code[1]: function \"f\" listed twice"},
        {"{\"code\": [\"f\"], \"scripts\": [null, {\"name\": \"s\", \"code\": \"g\"}]}",
         "$.scripts[1].code: unknown compiled function \"g\""},
        {"{\"code\": [\"f\"], \"scripts\": [{\"code\": \"f\"}]}", "$.scripts[0].name: missing"},
        {"{\"code\": [\"f\"], \"gameEnd\": [\"f\", \"h\"]}", "$.gameEnd[1]: unknown compiled function \"h\""},
        {"{\"globalInit\": {}}", "$.globalInit: expected an array"},
        {"{\"extensions\": [{\"files\": [{\"functions\": []}]}]}", "$.extensions[0].files[0].name: missing"},
        {"{\"extensions\": [{\"files\": [{\"name\": \"a.so\", \"functions\": [{\"name\": \"f\", "
         "\"returns\": \"int\"}]}]}]}",
         "$.extensions[0].files[0].functions[0].returns: expected one of \"text\", \"real\""},
        {"{\"extensions\": [{\"files\": [{\"name\": \"a.so\", \"functions\": [{\"name\": \"f\", "
         "\"args\": [\"real\", 2]}]}]}]}",
         "$.extensions[0].files[0].functions[0].args[1]: expected a string"},
        {"{\"extensions\": [{\"name\": \"p\", \"version\": 1}]}", "$.extensions[0].version: unknown key"},
        {"{\"header\": {}", "$: JSON syntax error at character 13: unexpected end of text"},
        {"{\"a\": 1,}", "$: JSON syntax error at character 8: unexpected character"},
        {"{} {}", "$: JSON syntax error at character 3: unexpected character"},
        {"{}  \n", nullptr},
        {"[]", "$: expected an object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // A new string for each case, so a message cannot carry over into the next one.
        std::string error;
        const bool refused = Pack(c.json, error).empty();
        // Result and message are checked separately: a refusal must explain itself, and an
        // accepted text must leave the error empty.
        EXPECT_EQ(refused, c.error != nullptr);
        EXPECT_EQ(error, c.error ? c.error : "");
    }
}

// The tool end to end: the example description, and a refused one.
TEST(PackerTool, WritesTheFileOrExplains)
{
    // The program is located from the running test binary, through Linux's /proc: a test at
    // build/tests/name looks for build/bin/qxpack. The working directory plays no part.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "qxpack";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    TempFolder folder;
    const std::string out = folder / "game.ios";
    const std::string log = folder / "log.txt";
    const std::string example = (kSourceRoot / "Tools/Packer/example.json").string();

    // The single quotes keep paths with spaces whole, and the error output goes to a file so that
    // a failed run can show it.
    const std::string run = "'" + tool.string() + "' '" + example + "' -o '" + out + "' 2>'" + log + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << ReadText(log);
    std::string error;
    // The expected bytes come from the same reader in this process, so this part tests how the
    // tool handles its arguments and files; the format itself is checked against the builder calls
    // above.
    const std::vector<uint8_t> expected = Pack(ReadText(example), error);
    const std::string written = ReadText(out);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);

    // There is no code list here, so the script's function name cannot be resolved.
    folder.WriteFile("bad.json", "{\"scripts\": [{\"name\": \"s\", \"code\": \"nowhere\"}]}");
    const std::string bad = "'" + tool.string() + "' '" + (folder / "bad.json") + "' -o '" +
                            (folder / "bad.ios") + "' 2>'" + log + "'";
    EXPECT_NE(std::system(bad.c_str()), 0);
    // The shell empties the log before the second run, so it holds only this message: program
    // name, input file, then the JSON path and reason.
    EXPECT_EQ(ReadText(log), "qxpack: " + (folder / "bad.json") +
                                 ": $.scripts[0].code: unknown compiled function \"nowhere\"\n");
    // A refusal must leave no output behind that could be mistaken for a packed game.
    EXPECT_FALSE(fs::exists(folder / "bad.ios"));
}
