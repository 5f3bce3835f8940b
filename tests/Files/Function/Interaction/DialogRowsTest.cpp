// The dialog, message, splash and file-panel rows on the null host: panels stood in for by hooks
// that record what they were asked to show and are answered through the panels' answer routines;
// each answer delivered as event 63 with its map. The console lines, '#' processing in both data
// layouts, the error text taken as text, the splash settings, the filter table and the file rows'
// results and whitelist entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Interaction/DialogRowsWorld.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Events.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/PostedEvents.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace dialog_rows
{
using Map = std::map<std::string, std::string>;

// The hooks write here as plain globals, and SetUp empties the list before each case. Entries are
// fields joined by '|', led by a digit or "modal" that tells which hook was called, so a whole
// call can be compared as one string.
std::vector<std::string> g_shown;
// Answer of the `available` hook. Set to false, message dialogs are answered at once instead of
// being shown, which lets a case check them without calling an answer routine.
bool g_window = true;

// What a file panel was asked, and what it answers.
struct PanelCall
{
    // In the three texts "-" stands for a null pointer, so a case can tell an argument that was
    // not passed from one passed as the empty string.
    bool save = false;
    std::string name, directory, title;
    std::vector<std::string> extensions;
};
std::vector<PanelCall> g_panels;
// The same text is returned for open and save panels. Left empty, as SetUp leaves it, it means the
// user cancelled.
std::string g_panelAnswer;

// The splash settings back at their start values.
void RestoreSplash()
{
    // The caption is a heap copy held by the global. It is freed and then set to null so that the
    // next splash_set_caption does not meet a dangling pointer.
    QXFree(splash_opt_caption);
    splash_opt_caption = nullptr;
    splash_opt_fullscreen = 0;
    splash_opt_width = 640;
    splash_opt_height = 480;
    splash_opt_backcol = 0;
    splash_opt_scale = -1;
    // These eight are one-byte switches that start on; full screen, set above, is the switch that
    // starts off.
    for (uint8_t* flag :
         {&splash_opt_showborder, &splash_opt_adapt, &splash_opt_ontop, &splash_opt_inmain,
          &splash_opt_showcursor, &splash_opt_modal, &splash_opt_stop_key, &splash_opt_stop_mouse})
        *flag = 1;
}

class DialogRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RowId("show_message"); // registers the families once
        // The global owns its caption, so the old text is freed before the copy goes in. "Game" is
        // what the cases expect as the caption field, as in "1|Game|Sure?|-". TearDown leaves it
        // there and the next SetUp replaces it.
        QXStrFree(g_pWindowCaption);
        g_pWindowCaption = QXStrDup("Game");
        Run_InstallAsyncHooks();
        HttpRequests_FreeAll(); // events an earlier case posted and never delivered
        InputQuery_Reset();
        g_shown.clear();
        g_panels.clear();
        g_panelAnswer.clear();
        g_window = true;
        // Starting from the defaults keeps a usable entry in each hook that is not replaced below.
        DialogPanelHooks hooks = DialogPanelHooks::Default();
        hooks.available = [] { return g_window; };
        // Null texts are turned into "-" before they are joined, since building a std::string from
        // a null pointer is undefined. A question without a preset gives "1|Game|Sure?|-", and an
        // integer prompt with default 30 gives "0|Game|Age?|30".
        hooks.show = [](int32_t kind, const char* caption, const char* message, const char* preset)
        {
            g_shown.push_back(std::to_string(kind) + "|" + (caption ? caption : "-") + "|" +
                              (message ? message : "-") + "|" + (preset ? preset : "-"));
        };
        g_DialogPanelHooks = hooks;
        MessageHooks messages = MessageHooks::Default();
        // The blocking message gets the word "modal" instead of a number, so it cannot be mistaken
        // for an asynchronous one with the same text.
        messages.showMessage = [](const char* text) { g_shown.push_back(std::string("modal|") + text); };
        // This hook and the login hook receive no kind, so the digits 2 and 3 are written by hand,
        // continuing the 0 for text prompts and 1 for questions that come through `show`.
        messages.showMessageAsync = [](const char* title, const char* text, int)
        { g_shown.push_back(std::string("2|") + title + "|" + text); };
        messages.loginDialog = [](const char* user, const char*, int)
        { g_shown.push_back(std::string("3|") + user); };
        g_MessageHooks = messages;
        // The request is recorded before the prepared answer is returned, so a cancelled panel
        // leaves an entry in g_panels too.
        g_DialogShell.filePanel = [](bool save, const char* name, const char* directory, const char* title,
                                     const std::vector<std::string>& extensions)
        {
            g_panels.push_back(
                {save, name ? name : "-", directory ? directory : "-", title ? title : "-", extensions});
            return g_panelAnswer;
        };
    }
    void TearDown() override
    {
        // Requests a case left unanswered are dropped here so they do not reach the next one. The
        // hook tables reset below are globals that outlive the fixture; g_MessageHooks is missing
        // from them because m_messages puts it back when the fixture is destroyed.
        HttpRequests_FreeAll();
        InputQuery_Reset();
        g_DialogPanelHooks = DialogPanelHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        g_DialogShell = DialogShellHooks::Default();
    }

    // The texts of the queued dialogs, oldest first.
    static std::vector<std::string> Queued()
    {
        // The list is linked from the newest dialog to the oldest, so each text is inserted at the
        // front. A list of "1.50" then "12" comes out as {"12", "1.50"}, the order of the calls.
        std::vector<std::string> texts;
        for (const DIALOG_REQ_CONTEXT* dialog = g_pFirstDialog; dialog; dialog = dialog->nextDialog)
            texts.insert(texts.begin(), dialog->message ? dialog->message : "-");
        return texts;
    }

    // Delivers the completed requests and returns their maps in delivery order. Some cases call it
    // just to empty the queue, ignoring the result; the check for event 63 still runs then.
    static std::vector<Map> Maps()
    {
        std::vector<Map> maps;
        for (const Delivered& delivered : DeliverCompleted())
        {
            EXPECT_EQ(delivered.subtype, 63);
            maps.push_back(delivered.values);
        }
        return maps;
    }

    // Declared before the overrides that point at it. Members are destroyed in reverse order, so
    // the console pointers are restored before the capture they refer to goes away.
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
    // No new value is given here: the override keeps the table found at construction, SetUp then
    // assigns its own, and destruction brings the old one back.
    ScopedOverride<MessageHooks> m_messages{g_MessageHooks};
    // Cases start in the newer layout. A case may assign g_isTarn directly, because the old value
    // is restored when the fixture goes.
    ScopedOverride<bool> m_layout{g_isTarn, true};
};

TEST_F(DialogRows, AsyncMessagesGetIncreasingIdsAndArriveInOrder)
{
    g_window = false; // answered at once, delivered one after the other
    const double first = Num("show_message_async", {Real(12)});
    const double second = Num("show_message_async", {Real(1.5)});
    EXPECT_LT(first, second);
    // Numbers are turned into text on the way: a whole number prints without decimals, 12 as "12",
    // while 1.5 prints with two, as "1.50".
    EXPECT_EQ(Queued(), (std::vector<std::string>{"12", "1.50"}));
    EXPECT_EQ(Maps(), (std::vector<Map>{{{"id", std::to_string(int(first))}, {"status", "1"}},
                                        {{"id", std::to_string(int(second))}, {"status", "1"}}}));
}

TEST_F(DialogRows, QuestionInputAndLoginAnswersArriveAsTheirMaps)
{
    const double question = Num("show_question_async", {Str("Sure?")});
    EXPECT_EQ(g_shown.back(), "1|Game|Sure?|-");
    // Stands in for the user pressing yes. The request stays open until an answer routine runs,
    // and the map must carry the id the row returned earlier.
    InputQueryQuestionHandleReturn(true);
    EXPECT_EQ(
        Maps(),
        (std::vector<Map>{
            {{"id", std::to_string(int(question))}, {"result", "1"}, {"value", "1"}, {"status", "1"}}}));

    // The integer prompt preselects its default's text; the whole answer is the result and its
    // leading number the value.
    const double number = Num("get_integer_async", {Str("Age?"), Real(30)});
    EXPECT_EQ(g_shown.back(), "0|Game|Age?|30");
    InputQueryHandleReturn("42abc");
    EXPECT_EQ(
        Maps(),
        (std::vector<Map>{
            {{"id", std::to_string(int(number))}, {"result", "42abc"}, {"value", "42"}, {"status", "1"}}}));
    // An empty answer still produces an event. It differs from a real answer by status 0, with the
    // empty text as result and 0 as value.
    const double text = Num("get_string_async", {Str("Name?"), Str("")});
    InputQueryHandleReturn("");
    EXPECT_EQ(Maps(),
              (std::vector<Map>{
                  {{"id", std::to_string(int(text))}, {"result", ""}, {"value", "0"}, {"status", "0"}}}));

    const double login = Num("get_login_async", {Str("bob"), Str("s3cret")});
    EXPECT_EQ(g_shown.back(), "3|bob");
    InputQueryLoginReturn("bob", "s3cret");
    const std::vector<Map> maps = Maps();
    // Fatal on a mismatch, because maps[0] below would otherwise index an empty vector.
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].at("id"), std::to_string(int(login)));
    EXPECT_EQ(maps[0].at("username"), "bob");
    EXPECT_EQ(maps[0].at("password"), "s3cret");
    // The password has to reach the event map but must not be printed. The console is searched as
    // a whole, so any new log line on this path that includes the password fails here.
    EXPECT_EQ(m_console.text.find("s3cret"), std::string::npos) << m_console.text;
    // Ids grow across the different kinds of dialog as well, not just within one kind as in the
    // message case.
    EXPECT_LT(question, number);
    EXPECT_LT(text, login);
}

TEST_F(DialogRows, SynchronousFormsQueueTheirDeprecationAndClearInput)
{
    const struct
    {
        const char* row;
        const char* replacement;
    } cases[] = {{"show_question", "show_question_async"},
                 {"get_string", "get_string_async"},
                 {"get_integer", "get_integer_async"}};
    for (const auto& c : cases)
    {
        // Key 65 is made to look held before each call, so the zeros checked afterwards prove that
        // the row itself cleared the input state.
        IO_KeyDown[65] = 1;
        IO_LastKey = 65;
        // The arguments are not read: none given is no error.
        EXPECT_TRUE(IsUndefined(CallRow(c.row))) << c.row;
        // The notice comes through the asynchronous message hook, hence the leading "2". It is
        // built from both row names, so the table's second column must hold the exact name of the
        // replacement.
        EXPECT_EQ(g_shown.back(), std::string("2|Game|'") + c.row +
                                      "' has been deprecated on this platform.\nPlease use '" +
                                      c.replacement + "' instead.");
        EXPECT_EQ(IO_KeyDown[65], 0) << c.row;
        EXPECT_EQ(IO_LastKey, 0) << c.row;
        // Closes the notice, so that each round ends with one delivered event and the next starts
        // with none pending.
        InputQueryMessageReturn();
        const std::vector<Map> maps = Maps();
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(maps[0].at("status"), "1");
    }
}

TEST_F(DialogRows, LegacyBuiltinsPrintTheirLinesExactly)
{
    // What a row does with its result: leaves it undefined, sets it to 0, or sets it to an empty
    // string. Scripts can tell these apart, so each row is held to its own.
    enum Result
    {
        kUntouched,
        kZero,
        kEmptyText
    };
    // The lines are compared byte for byte, including spelling, spacing and the final full stop,
    // which differ between rows. Tidying a word here without changing the row breaks the match.
    const struct
    {
        const char* row;
        const char* line;
        Result result;
    } cases[] = {
        {"show_info", "show_info(str) not supported\n", kUntouched},
        {"load_info", "load_info(str) not supported\n", kZero},
        {"message_alpha", "message_alpha(alpha) not impleneted\n", kUntouched},
        {"message_text_font", "message_text_font(name,size,color,style) not impleneted\n", kUntouched},
        {"message_button_font", "message_button_font(name,size,color,style) not impleneted\n", kUntouched},
        {"message_input_font", "message_input_font(name,size,color,style) not impleneted\n", kUntouched},
        {"message_mouse_color", "message_mouse_color(col) not impleneted\n", kUntouched},
        {"message_input_color", "message_input_color(col) not impleneted\n", kUntouched},
        {"message_position", "message_position(x,y) not impleneted\n", kUntouched},
        {"message_size", "message_size(w,h)not impleneted\n", kUntouched},
        {"message_caption", "message_caption(show,str) not impleneted\n", kUntouched},
        {"show_menu", "show_menu(str,default) not implemented.\n", kZero},
        {"show_menu_pos", "show_menu_pos(X,Y,str,default) not implemented.\n", kZero},
        {"get_color", "get_color(def) is not implemented\n", kZero},
        {"get_directory", "get_directory(dname) not implemented.\n", kEmptyText},
        {"get_directory_alt", "get_directory_alt(capt,root) not implemented.\n", kEmptyText},
    };
    for (const auto& c : cases)
    {
        // The comparison below takes the whole captured text, so output of the previous row must
        // be gone first.
        m_console.text.clear();
        const RowCalled called = CallRow(c.row, {Str("any"), Real(1)});
        EXPECT_EQ(m_console.text, c.line);
        if (c.result == kUntouched)
        {
            EXPECT_TRUE(IsUndefined(called)) << c.row;
        }
        else if (c.result == kZero)
        {
            EXPECT_EQ(NumberOf(called), 0) << c.row;
        }
        else
        {
            EXPECT_EQ(TextOf(called), "") << c.row;
        }
    }
}

TEST_F(DialogRows, HashesBreakLinesOnlyInTheOlderLayout)
{
    // In the older layout '#' becomes a line break and an escaped "\\#" becomes a plain '#', so
    // a#b\\#c is shown as a, a line break, then b#c. The newer layout passes the text through
    // unchanged, backslash included.
    const struct
    {
        bool tarn;
        const char* shown;
    } cases[] = {{false, "a\nb#c"}, {true, "a#b\\#c"}};
    for (const auto& c : cases)
    {
        g_isTarn = c.tarn;
        g_shown.clear();
        Do("show_message", {Str("a#b\\#c")});
        // Without a window the asynchronous message is queued but not shown, so g_shown ends the
        // round with exactly two entries: the modal message and the string prompt.
        g_window = false;
        Do("show_message_async", {Str("a#b\\#c")});
        EXPECT_EQ(Queued(), std::vector<std::string>{c.shown});
        Maps();
        g_window = true;
        // The prompt p#q keeps its '#' in both layouts; the conversion applies to the default
        // text, the second argument.
        Do("get_string_async", {Str("p#q"), Str("a#b\\#c")});
        EXPECT_EQ(g_shown, (std::vector<std::string>{std::string("modal|") + c.shown,
                                                     std::string("0|Game|p#q|") + c.shown}))
            << c.tarn;
        // The string prompt was never answered. Its open request is dropped here so that it does
        // not carry over into the next round.
        HttpRequests_FreeAll();
        InputQuery_Reset();
    }
    g_shown.clear();
    Do("show_message", {Real(2.5)});
    EXPECT_EQ(g_shown, std::vector<std::string>{"modal|2.50"});
}

TEST_F(DialogRows, ShowErrorRaisesItsTextAsText)
{
    // The percent signs must come back untouched. Were the text used as a format, %s and %n would
    // read or write through arguments that do not exist.
    EXPECT_EQ(ErrorOfRow("show_error", {Str("50% done %s %d %n"), Real(1)}), "50% done %s %d %n");
    // A second argument that is not a bool raises an error of its own, which takes the place of
    // the caller's text.
    EXPECT_NE(ErrorOfRow("show_error", {Str("x"), Str("not a bool")}), "x");

    // With errors suppressed the row returns undefined and raises nothing, but still sets
    // Code_Error_Occured. The flag is a global, so it is cleared before the call to make the check
    // meaningful and again after it for later cases.
    ScopedOverride<bool> suppressed(g_fSuppressErrors, true);
    Code_Error_Occured = false;
    EXPECT_TRUE(IsUndefined(CallRow("show_error", {Str("quiet"), Real(0)})));
    EXPECT_TRUE(Code_Error_Occured);
    Code_Error_Occured = false;
}

TEST_F(DialogRows, SplashRowsStoreTheirSettingsAndSucceed)
{
    Do("splash_set_caption", {Str("Intro")});
    // Set twice to check that a second caption replaces the first.
    Do("splash_set_caption", {Str("Intro 2")});
    EXPECT_STREQ(splash_opt_caption, "Intro 2");
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        // A bare address, since the settings differ in type. The loop compares it with the
        // addresses of the colour and the scale to pick the right type for reading.
        const void* setting;
        double stored;
    } cases[] = {
        {"splash_set_fullscreen", {Real(1)}, &splash_opt_fullscreen, 1},
        {"splash_set_border", {Real(0)}, &splash_opt_showborder, 0},
        {"splash_set_adapt", {Real(0)}, &splash_opt_adapt, 0},
        {"splash_set_top", {Real(0)}, &splash_opt_ontop, 0},
        {"splash_set_main", {Real(0)}, &splash_opt_inmain, 0},
        {"splash_set_cursor", {Real(0)}, &splash_opt_showcursor, 0},
        {"splash_set_interrupt", {Real(0)}, &splash_opt_modal, 0},
        {"splash_set_stop_key", {Real(0)}, &splash_opt_stop_key, 0},
        {"splash_set_stop_mouse", {Real(0)}, &splash_opt_stop_mouse, 0},
        {"splash_set_color", {Real(0xFF00FF)}, &splash_opt_backcol, 0xFF00FF},
        {"splash_set_scale", {Real(1.5)}, &splash_opt_scale, 1.5},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(IsUndefined(CallRow(c.row, c.args))) << c.row;
        double stored;
        // Colour and scale are read through their own variables; the rest of the table points at
        // one-byte flags. A new row whose setting is wider than a byte needs its own branch, or
        // just its first byte would be compared.
        if (c.setting == &splash_opt_backcol)
            stored = splash_opt_backcol;
        else if (c.setting == &splash_opt_scale)
            stored = splash_opt_scale;
        else
            stored = *static_cast<const uint8_t*>(c.setting);
        EXPECT_EQ(stored, c.stored) << c.row;
    }
    Do("splash_set_size", {Real(320), Real(200)});
    EXPECT_EQ(splash_opt_width, 320);
    EXPECT_EQ(splash_opt_height, 200);

    // The screens show nothing and succeed; the show_ forms store full screen and its inverse.
    for (const char* row : {"splash_show_video", "splash_show_image", "splash_show_text"})
        EXPECT_TRUE(IsUndefined(CallRow(row, {Str("missing.file"), Real(1)}))) << row;
    // One argument drives two settings: 1 gives full screen 1 and in-main 0, and the video call
    // below passes 0 and gets the reverse. The border, key and similar flags were set to 0 by the
    // table above, so in-main turning 1 again comes from that call.
    Do("show_image", {Str("a.png"), Real(1), Real(10)});
    EXPECT_EQ(splash_opt_fullscreen, 1);
    EXPECT_EQ(splash_opt_inmain, 0);
    Do("show_video", {Str("a.ogv"), Real(0), Real(1)});
    EXPECT_EQ(splash_opt_fullscreen, 0);
    EXPECT_EQ(splash_opt_inmain, 1);
    // The text form has the background colour as an extra argument after the full-screen switch,
    // so it also overwrites what splash_set_color stored.
    Do("show_text", {Str("a.txt"), Real(1), Real(0x123456), Real(10)});
    EXPECT_EQ(splash_opt_inmain, 0);
    EXPECT_EQ(splash_opt_backcol, 0x123456);

    // The settings are globals that TearDown does not touch, so each case that changes them has to
    // restore them itself.
    RestoreSplash();
}

TEST(DialogFilters, FilterTextsGiveTheirExtensions)
{
    CaptureConsole console;
    ScopedOverride<tagIConsole*> debug{dbg_csol, &console};
    // A filter alternates descriptions and patterns, split at '|'. In the first row the second and
    // fourth parts are read, giving png, jpg and then *. A text with no '|' is itself a pattern,
    // so "*.ini" gives ini, while a lone "*.*" gives an empty list. Empty pieces between
    // semicolons are skipped, and "tar.gz" is kept whole.
    const struct
    {
        const char* filter;
        std::vector<std::string> extensions;
    } cases[] = {
        {"Images|*.png;*.jpg|All|*.*", {"png", "jpg", "*"}},
        {"Text|*.txt", {"txt"}},
        {"*", {}},
        {"*.", {}},
        {"*.*", {}},
        {".*", {}},
        {"", {}},
        {"*.ini", {"ini"}},
        {"A|*.a|B", {"a"}}, // the missing last pattern is not read
        {"A|*.a;;*.b|B|*.c", {"a", "b", "c"}},
        {"Archives|*.tar.gz", {"tar.gz"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFilterString(c.filter), c.extensions) << c.filter;

    // The filter is an argument of its line, never the format.
    console.text.clear();
    parseFilterString("%s|*.%n");
    EXPECT_NE(console.text.find("%s|*.%n\n"), std::string::npos) << console.text;
}

TEST_F(DialogRows, FilePanelsGiveThePathAndWhitelistIt)
{
    TempFolder folder;
    folder.WriteFile("chosen.txt", "outside");
    const std::string path = folder / "chosen.txt";

    // Cancelled: the empty text, no entry, "" in the line.
    QXWhitelistFilename* loads = g_pLoadWhitelist.load();
    EXPECT_EQ(RowText("get_open_filename", {Str("Text|*.txt"), Str("a.txt")}), "");
    EXPECT_EQ(g_pLoadWhitelist.load(), loads);
    EXPECT_NE(m_console.text.find("QXGetOpenFileName return = \n"), std::string::npos) << m_console.text;

    g_panelAnswer = path;
    int length = 0;
    // The read has to fail before the panel is answered; otherwise the successful read further
    // down would not prove that the whitelist entry made the difference.
    EXPECT_EQ(LoadSave::ReadSaveOrBundleFile(path.c_str(), &length), nullptr) << "outside the areas";
    EXPECT_EQ(RowText("get_open_filename", {Str("Text|*.txt"), Str("a.txt")}), path);
    ASSERT_NE(g_pLoadWhitelist.load(), nullptr);
    // A new entry goes to the head of the list, so the head is the file just chosen.
    EXPECT_EQ(std::string(g_pLoadWhitelist.load()->path), path);
    EXPECT_FALSE(g_pLoadWhitelist.load()->isDirectory);
    // The file layer now reads the chosen outside path.
    char* bytes = LoadSave::ReadSaveOrBundleFile(path.c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    // The length is passed explicitly, so the comparison does not depend on a terminating zero.
    // The buffer belongs to the caller and goes back through MemoryManager::Free.
    EXPECT_EQ(std::string(bytes, size_t(length)), "outside");
    MemoryManager::Free(bytes);

    EXPECT_EQ(RowText("get_save_filename_ext", {Str("*.*"), Str("b.sav"), Str("/tmp"), Str("Save it")}),
              path);
    // Save panels have a list of their own, separate from the one used for loading.
    EXPECT_EQ(std::string(g_pSaveWhitelist.load()->path), path);
    EXPECT_NE(m_console.text.find("QXGetSaveFileName return = " + path + "\n"), std::string::npos);

    // Three panels were opened: the cancelled open, the answered open and the save. The plain row
    // passes null for directory and title, seen as "-", while the _ext row passes the script's
    // texts.
    ASSERT_EQ(g_panels.size(), 3u);
    EXPECT_FALSE(g_panels[0].save);
    EXPECT_EQ(g_panels[0].name, "a.txt");
    EXPECT_EQ(g_panels[0].directory, "-");
    EXPECT_EQ(g_panels[0].title, "-");
    EXPECT_EQ(g_panels[0].extensions, std::vector<std::string>{"txt"});
    EXPECT_TRUE(g_panels[2].save);
    EXPECT_EQ(g_panels[2].directory, "/tmp");
    EXPECT_EQ(g_panels[2].title, "Save it");
    EXPECT_EQ(g_panels[2].extensions, std::vector<std::string>{});
}

TEST_F(DialogRows, WithoutAWindowPanelsAreCancelledAndMessagesAnswerZero)
{
    // Replaces the recording panel from SetUp with the default one, which has no window to open on
    // here and so answers as if cancelled.
    g_DialogShell = DialogShellHooks::Default();
    EXPECT_EQ(RowText("get_save_filename", {Str(""), Str("x")}), "");
    EXPECT_EQ(Num("show_message_ext", {Str("Hi"), Str("A"), Str("B"), Str("")}), 0);
    Do("message_background", {Real(-5)});
    Do("message_button", {Real(99)});
}

TEST_F(DialogRows, EveryRowWithoutArgumentsRaisesOrDoesItsWork)
{
    g_window = false;
    // Rows are walked in table order between the two names, so a row added between them is tested
    // without being listed here. Moving either end changes what is covered.
    for (const InteractionRow* row : InteractionRowsFromTo("splash_set_caption", "get_directory_alt"))
    {
        const RowCalled called = CallRow(row->name);
        // A row may ignore its missing arguments and succeed. If it does raise, the error has to
        // be about an undefined argument and not some later failure.
        if (called.error.empty()) continue;
        EXPECT_NE(called.error.find("incorrect type (undefined)"), std::string::npos)
            << row->name << ": " << called.error;
    }
    // Rows that ran without raising may have changed splash settings, so these go back to their
    // start values.
    RestoreSplash();
}
} // namespace dialog_rows
