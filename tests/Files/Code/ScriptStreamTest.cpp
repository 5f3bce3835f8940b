// A script read from its legacy stream form.
#include <gtest/gtest.h>

#include "Files/Code/QXAlloc.h"
#include "Files/Script/Script_Class.h"
#include "Files/Support/Stream.h"

namespace
{
// GetText hands over a block that the caller must free with QXFree, so the text is copied before
// the block goes.
std::string TextOf(const CScript& script)
{
    char* text = script.GetText();
    std::string copy = text;
    QXFree(text);
    return copy;
}
} // namespace

// One script object takes all the loads, so each of them also has to replace what the previous one
// left.
TEST(ScriptStream, VersionsOfTheLegacyForm)
{
    CScript script("legacy");
    CStream text;
    // The leading integer selects the layout: 800 is followed by a plain string, 400 by a
    // compressed stream, and 500 is refused.
    text.WriteInteger(800);
    text.WriteString("x = 1;");
    // Writing leaves the position at the end, so the stream must be rewound before loading.
    text.SetPosition(0);
    ASSERT_TRUE(script.LoadFromStream(&text));
    EXPECT_EQ(TextOf(script), "x = 1;");

    CStream source;
    source.WriteString("opaque");
    CStream compressed;
    compressed.WriteInteger(400);
    compressed.WriteCompressedStream(&source);
    compressed.SetPosition(0);
    ASSERT_TRUE(script.LoadFromStream(&compressed));
    EXPECT_NE(script.m_pStream, nullptr) << "the compressed text is kept";
    EXPECT_EQ(TextOf(script), "") << "a scrambled text is not read back";

    CStream other;
    other.WriteInteger(500);
    other.WriteString("x");
    other.SetPosition(0);
    EXPECT_FALSE(script.LoadFromStream(&other));

    CStream cut;
    cut.WriteInteger(800);
    cut.SetPosition(0);
    EXPECT_FALSE(script.LoadFromStream(&cut)) << "the text is missing";
    CStream empty;
    EXPECT_FALSE(script.LoadFromStream(&empty));
    // The compressed stream kept by the second load is gone after the failed ones.
    EXPECT_EQ(script.m_pStream, nullptr);
    EXPECT_EQ(TextOf(script), "");
}
