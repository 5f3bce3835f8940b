// Raising runtime errors: the message (cut safely, never a format), suppression, the interpreter's
// form, and the struct an error becomes with the context of the running event and compiled frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/CurrentEvent.h"
#include "Files/Code/VMFrame.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Room/Room_Main.h"
#include "ValueTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/ObjectWorld.h"

namespace
{
// Holds %s and %n with no arguments to match, so using it as a format would read or write through
// garbage. Tests pass it only as data and expect the same bytes back.
const char kFormatLike[] = "100% %s %n";

// True when `text` is made of whole UTF-8 characters.
bool WholeCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = uint8_t(text[i]);
        // The lead byte gives the length: 0xC3 makes 2, 0xE2 makes 3, 0xF0 makes 4. A continuation
        // byte such as 0x82 in lead position gives 0 and fails, and so does a character whose last
        // bytes lie past the end of the text.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // Following bytes must have the form 10xxxxxx. The indexes stay in range because the
        // length was checked against the size above.
        for (size_t k = 1; k < length; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}
} // namespace

TEST(QXError, ThrowsTheFormattedMessage)
{
    EXPECT_EQ(ErrorOf([] { QXError("%s argument %d", "f", 2); }), "f argument 2");
    try
    {
        QXError("x");
        FAIL();
    }
    catch (QXKSCException e) // by value: the copy holds its own reference
    {
        // Before the game data made the global object, the message itself is thrown.
        EXPECT_EQ(KIND_RValue(&e.GetExceptionObject()), VALUE_STRING);
        EXPECT_STREQ(e.Message(), "x");
    }
}

TEST(QXError, SuppressedItOnlySetsTheFlag)
{
    g_fSuppressErrors = true;
    // Cleared first, so that finding it set afterwards proves this call did it. Both globals are
    // put back at the end, since later tests rely on errors being thrown.
    Code_Error_Occured = false;
    EXPECT_NO_THROW(QXError("ignored %d", 1));
    EXPECT_TRUE(Code_Error_Occured);
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
}

TEST(QXError, TextFromOutsideComesBackByteForByte)
{
    EXPECT_EQ(ErrorOf([] { QXError("%s", kFormatLike); }), kFormatLike);
    EXPECT_EQ(ErrorOf([] { JSThrowTypeError(kFormatLike); }), kFormatLike);

    CaptureConsole capture;
    tagIConsole* saved = dbg_csol;
    // QXprintf writes to the console in dbg_csol, so the capture takes its place for one call. The
    // saved pointer goes back before the local capture is destroyed.
    dbg_csol = &capture;
    QXprintf("%s", kFormatLike);
    dbg_csol = saved;
    EXPECT_EQ(capture.text, kFormatLike);
}

TEST(QXError, LongMessagesAreCutAt1023)
{
    std::string text(2000, 'x');
    // Every seventh byte gets a varying letter ('a' at 0, 'h' at 7, 'o' at 14), so a message taken
    // from the wrong offset would not match the prefix.
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 26);
    std::string message = ErrorOf([&] { QXError("%s", text.c_str()); });
    EXPECT_EQ(message.size(), 1023u);
    EXPECT_EQ(message, text.substr(0, 1023));
}

// A 5000-byte message of 2-, 3- and 4-byte characters, the 1024th byte falling on every byte of
// a character: the cut drops the split character whole, in QXError and QXprintf alike.
TEST(QXError, LongMessagesAreCutOnACharacterBoundary)
{
    const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const std::string& character : characters)
    {
        for (size_t lead = 0; lead < character.size(); ++lead)
        {
            // The first wide character starts at offset 1023 - lead, which puts its byte number
            // lead at offset 1023. For the 3-byte character with lead 2 there are 1021 ASCII
            // bytes, two bytes of the character would still fit, and the message must end at 1021.
            std::string text(1023 - lead, 'a');
            while (text.size() < 5000)
                text += character;
            SCOPED_TRACE(testing::Message()
                         << character.size() << "-byte character, " << lead << " ASCII bytes fewer");
            const std::string message = ErrorOf([&] { QXError("%s", text.c_str()); });
            EXPECT_LE(message.size(), 1023u);
            // The shortest result comes from the 4-byte character with lead 3: 1020 ASCII bytes
            // and nothing of the split character. Anything shorter would mean that a whole
            // character was lost too.
            EXPECT_GT(message.size(), 1019u);
            EXPECT_EQ(message, text.substr(0, message.size()));
            EXPECT_TRUE(WholeCharacters(message));

            CaptureConsole capture;
            tagIConsole* saved = dbg_csol;
            dbg_csol = &capture;
            QXprintf("%s", text.c_str());
            dbg_csol = saved;
            EXPECT_EQ(capture.text, message);
        }
    }
}

TEST(VMError, RaisesOrStopsTheFrameWhileSuppressed)
{
    VMExec exec{};
    exec.codeSize = 64;
    exec.position = 8;
    // When the error is thrown, the frame's position stays at 8, so it still tells where the error
    // happened.
    EXPECT_EQ(ErrorOf([&] { VMError(&exec, "bad %s", "op"); }), "bad op");
    EXPECT_EQ(exec.position, 8);

    bool raised = false;
    // Suppressed hands back the result of the call and reports through `raised` whether an error
    // occurred; the lambda returns 0 only to have a result.
    Suppressed(
        [&]
        {
            VMError(&exec, "bad");
            return 0;
        },
        &raised);
    EXPECT_TRUE(raised);
    // The position has moved from 8 to codeSize, the end of the code, so no instruction of this
    // frame is left to run.
    EXPECT_EQ(exec.position, 64);
}

// ---------------------------------------------------------------------------------------------
// The error struct

namespace
{
// Fixture for errors raised once the global object exists, when they are thrown as structs instead
// of plain strings. SetUp fixes the event context that the report text is built from, and the
// helpers read members back out of a caught exception.
class ErrorStruct : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        // These values give the report header most tests expect: action index 0 is printed as
        // action number 1, event type 11 as <Unknown Event>, and object 5 as <undefined>.
        Current_Object = 5;
        Current_Event_Type = 11;
        Current_Event_Number = 0;
        Current_Action_Index = 0;
        Current_Room = 0;
        SQXStackTrace::s_pStart = nullptr;
    }
    void TearDown() override
    {
        // A test may leave this pointing at frames in its own locals, which are gone by now, so it
        // is cleared before the world is torn down.
        SQXStackTrace::s_pStart = nullptr;
        g_ShaderVorP = false;
        g_ShaderErrorName = nullptr;
        Current_Object = -1;
        Current_Event_Type = 0;
        ObjectWorld::TearDown();
    }

    // Runs the call and returns a copy of the exception, or nullopt when nothing was thrown. The
    // copy keeps the error value referenced after the handler ends, so callers can inspect it at
    // leisure; they must assert that it is there first.
    template <typename F> static std::optional<QXKSCException> Raised(F call)
    {
        try
        {
            call();
        }
        catch (const QXKSCException& e)
        {
            return e;
        }
        return std::nullopt;
    }

    // Reads pObj without checking the kind, so the exception must hold a struct and not a bare
    // string or number.
    static RValue MemberOf(const QXKSCException& e, const char* name)
    {
        RValue member;
        JS_GetOwnProperty(e.GetExceptionObject().pObj, &member, name);
        return member;
    }

    static std::string TextOf(const QXKSCException& e, const char* name)
    {
        RValue member = MemberOf(e, name);
        // A member of another kind gives a marker text, so the comparison fails readably instead
        // of reading a number as a string pointer.
        return KIND_RValue(&member) == VALUE_STRING ? RValue_Text(&member) : "<not a string>";
    }

    static std::vector<std::string> StackOf(const QXKSCException& e)
    {
        RValue member = MemberOf(e, "stacktrace");
        std::vector<std::string> texts;
        // Without compiled frames the member is a number, not an array, and the result is an empty
        // list.
        if (KIND_RValue(&member) != VALUE_ARRAY) return texts;
        for (int32_t i = 0; i < Array_GetLength(member.pArray); ++i)
            texts.push_back(RValue_Text(Array_GetEntry(member.pArray, i)));
        return texts;
    }
};
} // namespace

// A deep stack makes a short report: the innermost and outermost 32 frames, one line between.
TEST_F(ErrorStruct, TheReportOfADeepStackKeepsBothEnds)
{
    // 64 is the deepest stack shown whole and 65 the shallowest one cut. At 65 the report has f0
    // to f31, a line for 1 frame left out, then f33 to f64.
    for (const int depth : {64, 65, 100000})
    {
        SCOPED_TRACE(depth);
        std::vector<SQXStackTrace> frames(static_cast<size_t>(depth));
        // Both vectors get their full size up front: frames point at each other and at the
        // characters of these strings, so growing either one later would leave dangling pointers.
        std::vector<std::string> names(static_cast<size_t>(depth));
        for (int i = 0; i < depth; ++i)
        {
            names[size_t(i)] = "f" + std::to_string(i);
            // Each frame links to the one that called it, and the outermost has a null link. Line
            // -1 means no line is known, so the entry is the bare name.
            frames[size_t(i)] = {i + 1 < depth ? &frames[size_t(i) + 1] : nullptr, names[size_t(i)].c_str(),
                                 -1};
        }
        SQXStackTrace::s_pStart = &frames[0];
        std::optional<QXKSCException> e = Raised([] { QXError("M"); });
        // Reset at once, because the frames die at the end of this pass of the loop.
        SQXStackTrace::s_pStart = nullptr;
        ASSERT_TRUE(e);
        std::vector<std::string> expected;
        for (int i = 0; i < std::min(depth, 32); ++i)
            expected.push_back("f" + std::to_string(i));
        if (depth > 64) expected.push_back("... " + std::to_string(depth - 64) + " frames left out ...");
        // Starting at 32 or later keeps the two halves from overlapping: at depth 64 this runs
        // from 32 to 63, and each frame appears once.
        for (int i = std::max(32, depth - 32); i < depth; ++i)
            expected.push_back("f" + std::to_string(i));
        EXPECT_EQ(StackOf(*e), expected);
        EXPECT_EQ(TextOf(*e, "script"), "f0");
    }
}

TEST_F(ErrorStruct, ThreeCompiledFramesDeep)
{
    SQXStackTrace outer{nullptr, "ksc_Script_outer", 3};
    SQXStackTrace middle{&outer, "ksc_Script_middle", -1};
    SQXStackTrace inner{&middle, "ksc_Object_oPlayer_Step_0", 2};
    // The list starts at the innermost frame, which also supplies the script member.
    SQXStackTrace::s_pStart = &inner;

    std::optional<QXKSCException> e = Raised([] { QXError("M"); });
    ASSERT_TRUE(e);
    ASSERT_TRUE(IsKSCExceptionStruct(e->GetExceptionObject()));
    QXObjectBase* error = e->GetExceptionObject().pObj;
    EXPECT_STREQ(error->m_class, "QXKSCException");

    EXPECT_EQ(TextOf(*e, "message"), "M");
    EXPECT_STREQ(e->Message(), "M");
    EXPECT_EQ(TextOf(*e, "longMessage"),
              "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nM");
    EXPECT_EQ(TextOf(*e, "script"), "ksc_Object_oPlayer_Step_0");
    RValue line = MemberOf(*e, "line");
    EXPECT_EQ(KIND_RValue(&line), VALUE_REAL);
    EXPECT_EQ(line.val, 0.0);
    EXPECT_EQ(StackOf(*e), (std::vector<std::string>{"ksc_Object_oPlayer_Step_0 (line 2)",
                                                     "ksc_Script_middle", "ksc_Script_outer (line 3)"}));

    // The members were named in the order they are added.
    const char* names[] = {"message", "longMessage", "script", "line", "stacktrace"};
    // A name gets its slot number when it is first used, so rising slot numbers show the order in
    // which the members were named.
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(Code_Variable_Find_Slot_From_Name(nullptr, names[i - 1]),
                  Code_Variable_Find_Slot_From_Name(nullptr, names[i]));
}

TEST_F(ErrorStruct, EachErrorGetsAFreshPrototype)
{
    std::optional<QXKSCException> first = Raised([] { QXError("a"); });
    std::optional<QXKSCException> second = Raised([] { QXError("b"); });
    ASSERT_TRUE(first && second);
    QXObjectBase* a = first->GetExceptionObject().pObj->m_prototype;
    QXObjectBase* b = second->GetExceptionObject().pObj->m_prototype;
    ASSERT_TRUE(a && b);
    // Both errors are still held here, so two different addresses mean two different prototypes,
    // and a change to one cannot show in the other.
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->m_class, "[[QXKSCException]]");
    EXPECT_EQ(a->m_prototype, nullptr);
    EXPECT_TRUE(a->IsExtensible());
}

// The report text by kind of running code; with no compiled frame the script is "unknown" and
// the stack the real 0.
TEST_F(ErrorStruct, ContextOfTheRunningCode)
{
    struct Row
    {
        int32_t eventType, eventNumber, actionIndex;
        bool fragmentShader;
        const char* longMessage;
    };
    const Row rows[] = {
        {11, 0, 0, false, "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nM"},
        {3, 1, 2, false, "ERROR in\naction number 3\nof  Step Event1\nfor object <undefined>:\n\n\nM"},
        {100000, 7, 0, false, "ERROR in\naction number 1\nat time step7\nof time line <undefined>:\n\n\nM"},
        {-2, -1, 0, false, "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nM\n"},
        {-1, 0, 0, true, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nM\n"},
        {-1, 0, 0, false, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nM\n"},
    };
    // Set for all rows, not only the shader ones, so the first four also prove that the name stays
    // out of other reports.
    g_ShaderErrorName = "sh_glow";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.longMessage);
        Current_Event_Type = row.eventType;
        Current_Event_Number = row.eventNumber;
        Current_Action_Index = row.actionIndex;
        // Chooses between fragment and vertex only for event type -1; the last two rows differ in
        // nothing else.
        g_ShaderVorP = row.fragmentShader;
        std::optional<QXKSCException> e = Raised([] { QXError("M"); });
        ASSERT_TRUE(e);
        EXPECT_EQ(TextOf(*e, "longMessage"), row.longMessage);
        EXPECT_EQ(TextOf(*e, "script"), "unknown");
        RValue stack = MemberOf(*e, "stacktrace");
        EXPECT_EQ(KIND_RValue(&stack), VALUE_REAL);
        EXPECT_EQ(stack.val, 0.0);
    }
}

TEST_F(ErrorStruct, TextFromOutsideComesBackByteForByte)
{
    std::optional<QXKSCException> e = Raised([] { QXError("%s", kFormatLike); });
    ASSERT_TRUE(e);
    EXPECT_EQ(TextOf(*e, "message"), kFormatLike);
    const std::string longMessage = TextOf(*e, "longMessage");
    // sizeof counts the terminating zero: 11 for these 10 characters, so the substring is the last
    // 10 bytes, where this form of the report puts the message.
    EXPECT_EQ(longMessage.substr(longMessage.size() - sizeof kFormatLike + 1), kFormatLike);
}

TEST_F(ErrorStruct, AThrownValueIsHeldAsItIs)
{
    TestValue number = Real(5);
    QXKSCException e(number.v);
    EXPECT_EQ(KIND_RValue(&e.GetExceptionObject()), VALUE_REAL);
    EXPECT_EQ(e.GetExceptionObject().val, 5.0);
    // A thrown number is not wrapped in an error struct and carries no text, hence the null
    // message.
    EXPECT_EQ(e.Message(), nullptr);
    EXPECT_FALSE(IsKSCExceptionStruct(e.GetExceptionObject()));
}

TEST(QXKSCException, HoldsACopyOfAThrownValue)
{
    TestValue thrown = Str("boom");
    QXKSCException exception(thrown.v);
    // One reference belongs to `thrown` and one to the exception; copying the exception adds a
    // third. Without its own reference, a copy would release a string that others still use.
    EXPECT_EQ(thrown.v.pRefString->m_refCount.load(), 2);
    QXKSCException copy = exception;
    EXPECT_EQ(thrown.v.pRefString->m_refCount.load(), 3);
    EXPECT_STREQ(copy.Message(), "boom");
}

TEST_F(ErrorStruct, InsideBytecodeTheFrameNamesTheScript)
{
    VMExec exec{};
    exec.name = "ksc_Script_walk";
    // With no compiled frames on the stack, the script name comes from the running bytecode frame,
    // which also adds the closing "at" line to the report. The frame is a local, so the pointer is
    // cleared right after the call.
    g_pCurrentExec = &exec;
    std::optional<QXKSCException> e = Raised([] { QXError("M"); });
    g_pCurrentExec = nullptr;
    ASSERT_TRUE(e);
    EXPECT_EQ(TextOf(*e, "script"), "ksc_Script_walk");
    EXPECT_EQ(TextOf(*e, "longMessage"), "ERROR in\naction number 1\nof <Unknown Event>\nfor object "
                                         "<undefined>:\n\n\nM\nat ksc_Script_walk\n");
}

TEST(ConvertStackEntryStringToDouble, ParsesOrRaises)
{
    // The leading space is skipped and parsing stops at the x, so 2.5e1 gives 25.
    TestValue number = Str(" 2.5e1x");
    void* entry = &number.v;
    double out = 0;
    int32_t type = 0;
    int32_t slot = 0;
    EXPECT_TRUE(ConvertStackEntryStringToDouble(&entry, &out, &type, &slot, 7, nullptr, "convert"));
    EXPECT_EQ(out, 25.0);
    // On success the entry is redirected to the converted double, and the type and slot both take
    // the value passed in, 7.
    EXPECT_EQ(entry, &out);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(slot, 7);

    TestValue word = Str("%s%n");
    // The call above left the entry pointing at `out`, so it has to be aimed at a string again.
    entry = &word.v;
    EXPECT_EQ(
        ErrorOf([&] { ConvertStackEntryStringToDouble(&entry, &out, &type, &slot, 7, nullptr, "convert"); }),
        "unable to convert string \"%s%n\" to float");

    VMExec exec{};
    exec.codeSize = 40;
    bool raised = false;
    // With errors suppressed the call returns false, moves the frame to the end of its code and
    // leaves the entry on the unconverted string.
    EXPECT_FALSE(Suppressed(
        [&] { return ConvertStackEntryStringToDouble(&entry, &out, &type, &slot, 7, &exec, "convert"); },
        &raised));
    EXPECT_TRUE(raised);
    EXPECT_EQ(exec.position, 40);
    EXPECT_EQ(entry, &word.v);
}
