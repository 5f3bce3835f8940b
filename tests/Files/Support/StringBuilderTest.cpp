#include <gtest/gtest.h>

#include "Files/Support/StringBuilder.h"

#include <cstdlib>
#include <string>

namespace
{
struct Builder : QXStrBuilderQX
{
    Builder() : QXStrBuilderQX{} {}
    ~Builder() { std::free(data); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    std::string Text() const { return data ? std::string(data, size_t(length)) : std::string(); }
};

// Passes its own argument list on, as callers of AddVarArgs do.
__attribute__((format(printf, 2, 3))) void AddThroughList(QXStrBuilderQX& builder, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    builder.AddVarArgs(format, arguments);
    va_end(arguments);
}
} // namespace

TEST(StringBuilder, TextExactlyAsLongAsTheFreeRoomGrowsAndKeepsEveryCharacter)
{
    Builder builder;
    builder.AddFormat("%s", "head");
    ASSERT_GT(builder.capacity, 0);
    // The free room less one byte: the text fits only without its terminator.
    const std::string fill(size_t(builder.capacity - builder.length - 1), 'x');
    const int before = builder.capacity;
    builder.AddFormat("%s", fill.c_str());
    EXPECT_GT(builder.capacity, before);
    EXPECT_EQ(builder.Text(), "head" + fill);
    EXPECT_EQ(builder.data[builder.length], '\0');

    // One byte shorter fits as it is.
    Builder fits;
    fits.AddFormat("%s", "head");
    const std::string shorter(size_t(fits.capacity - fits.length - 2), 'y');
    const int capacity = fits.capacity;
    fits.AddFormat("%s", shorter.c_str());
    EXPECT_EQ(fits.capacity, capacity);
    EXPECT_EQ(fits.Text(), "head" + shorter);
}

TEST(StringBuilder, RetriesWithAFreshCopyOfTheArguments)
{
    // Each text is far larger than the room, so the formatter runs again after growing; the
    // later arguments must still be read from the start of the list.
    for (size_t size : {1u, 23u, 24u, 100u, 5000u, 100000u})
    {
        Builder builder;
        const std::string big(size, 'z');
        AddThroughList(builder, "[%s|%d|%s]", big.c_str(), 42, "tail");
        EXPECT_EQ(builder.Text(), "[" + big + "|42|tail]") << size;
        EXPECT_EQ(builder.length, int(size) + 10);
    }
}

TEST(StringBuilder, AppendsAcrossManyCalls)
{
    Builder builder;
    std::string expected;
    for (int i = 0; i < 2000; ++i)
    {
        builder.AddFormat("%d,", i);
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(builder.Text(), expected);
    EXPECT_LT(builder.length, builder.capacity);
}

TEST(StringBuilder, AFormatTheFormatterRejectsAppendsNothing)
{
    Builder builder;
    builder.AddFormat("%s", "kept");
    // A wide character the C locale cannot convert makes the formatter report an error; growing
    // would never help, so the builder must not keep trying.
    builder.AddFormat("%ls", L"\u00e9");
    EXPECT_EQ(builder.Text(), "kept");
    EXPECT_EQ(std::string(builder.data), "kept");
    builder.AddFormat("%s", "!");
    EXPECT_EQ(builder.Text(), "kept!");
}
