// The value builders: Set* writes over a value it takes to hold nothing and takes a pointer only;
// Replace* releases what the value held first, whichever argument form it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"

namespace
{
// Each builder as a call that exists only where the builder takes the argument form given.
constexpr auto kSetReal = [](auto&& v) -> decltype(SetReal(v, 1.0)) {};
constexpr auto kSetBool = [](auto&& v) -> decltype(SetBool(v, true)) {};
constexpr auto kSetInt32 = [](auto&& v) -> decltype(SetInt32(v, 1)) {};
constexpr auto kSetInt64 = [](auto&& v) -> decltype(SetInt64(v, int64_t(1))) {};
constexpr auto kSetUndefined = [](auto&& v) -> decltype(SetUndefined(v)) {};
constexpr auto kReplaceReal = [](auto&& v) -> decltype(ReplaceReal(v, 1.0)) {};
constexpr auto kReplaceBool = [](auto&& v) -> decltype(ReplaceBool(v, true)) {};
constexpr auto kReplaceInt32 = [](auto&& v) -> decltype(ReplaceInt32(v, 1)) {};
constexpr auto kReplaceInt64 = [](auto&& v) -> decltype(ReplaceInt64(v, int64_t(1))) {};
constexpr auto kReplaceUndefined = [](auto&& v) -> decltype(ReplaceUndefined(v)) {};

template <typename V, typename... Calls> constexpr bool AllTake(Calls...)
{
    return (std::is_invocable_v<Calls, V> && ...);
}
template <typename V, typename... Calls> constexpr bool NoneTakes(Calls...)
{
    return (!std::is_invocable_v<Calls, V> && ...);
}

// A value written through a reference is a result or slot that may hold a reference: no
// non-releasing builder may take one, so a call on a reference cannot skip the release.
static_assert(NoneTakes<RValue&>(kSetReal, kSetBool, kSetInt32, kSetInt64, kSetUndefined));
static_assert(AllTake<RValue*>(kSetReal, kSetBool, kSetInt32, kSetInt64, kSetUndefined));
static_assert(AllTake<RValue&>(kReplaceReal, kReplaceBool, kReplaceInt32, kReplaceInt64, kReplaceUndefined));
static_assert(AllTake<RValue*>(kReplaceReal, kReplaceBool, kReplaceInt32, kReplaceInt64, kReplaceUndefined));

struct BuilderCase
{
    const char* name;
    void (*write)(RValue& value);
    bool releases;
    uint32_t kind;
    int64_t payload; // the whole eight bytes the builder leaves
};

int64_t Bits(double real)
{
    RValue value;
    value.val = real;
    return value.v64;
}

const BuilderCase kBuilders[] = {
    {"SetReal(RValue*)", [](RValue& v) { SetReal(&v, 2.5); }, false, VALUE_REAL, Bits(2.5)},
    {"SetBool(RValue*)", [](RValue& v) { SetBool(&v, true); }, false, VALUE_BOOL, Bits(1.0)},
    {"SetInt32(RValue*)", [](RValue& v) { SetInt32(&v, -7); }, false, VALUE_INT32, int64_t(uint32_t(-7))},
    {"SetInt64(RValue*)", [](RValue& v) { SetInt64(&v, -7); }, false, VALUE_INT64, -7},
    {"SetUndefined(RValue*)", [](RValue& v) { SetUndefined(&v); }, false, VALUE_UNDEFINED, 0},
    {"ReplaceReal(RValue*)", [](RValue& v) { ReplaceReal(&v, 2.5); }, true, VALUE_REAL, Bits(2.5)},
    {"ReplaceBool(RValue*)", [](RValue& v) { ReplaceBool(&v, true); }, true, VALUE_BOOL, Bits(1.0)},
    {"ReplaceInt32(RValue*)", [](RValue& v) { ReplaceInt32(&v, -7); }, true, VALUE_INT32,
     int64_t(uint32_t(-7))},
    {"ReplaceInt64(RValue*)", [](RValue& v) { ReplaceInt64(&v, -7); }, true, VALUE_INT64, -7},
    {"ReplaceUndefined(RValue*)", [](RValue& v) { ReplaceUndefined(&v); }, true, VALUE_UNDEFINED, 0},
    {"ReplaceReal(RValue&)", [](RValue& v) { ReplaceReal(v, 2.5); }, true, VALUE_REAL, Bits(2.5)},
    {"ReplaceBool(RValue&)", [](RValue& v) { ReplaceBool(v, true); }, true, VALUE_BOOL, Bits(1.0)},
    {"ReplaceInt32(RValue&)", [](RValue& v) { ReplaceInt32(v, -7); }, true, VALUE_INT32,
     int64_t(uint32_t(-7))},
    {"ReplaceInt64(RValue&)", [](RValue& v) { ReplaceInt64(v, -7); }, true, VALUE_INT64, -7},
    {"ReplaceUndefined(RValue&)", [](RValue& v) { ReplaceUndefined(v); }, true, VALUE_UNDEFINED, 0},
};
} // namespace

// Each builder over a string value with flags set: a Replace* form drops the value's reference
// to the record, a Set* form leaves it; both leave the new kind, flags 0 and the whole payload.
TEST(ValueBuilders, ReplaceReleasesTheOldContentAndSetLeavesIt)
{
    for (const BuilderCase& c : kBuilders)
    {
        SCOPED_TRACE(c.name);
        RValue value;
        SetUndefined(&value);
        QXCreateString(&value, "held");
        RefString* record = value.pRefString;
        ASSERT_NE(record, nullptr);
        record->inc();   // the test's own reference keeps the record to read its count
        value.flags = 7; // the record's address fills the payload's high half, which SetInt32 clears

        c.write(value);

        EXPECT_EQ(record->m_refCount.load(), c.releases ? 1 : 2);
        EXPECT_EQ(KIND_RValue(&value), c.kind);
        EXPECT_EQ(value.flags, 0u);
        EXPECT_EQ(value.v64, c.payload);
        if (!c.releases) record->dec(); // the value's reference, which Set* left behind
        record->dec();
    }
}
