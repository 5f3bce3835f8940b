// For-in iterators in bytecode: the runtime owns them, so a copy deleted twice, a copy used after
// its delete and an iterator never deleted are all safe, and a collection while one is alive
// keeps the object it lists.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Instance/ObjectBase.h"

#if QX_ASAN
// The sanitizer's allocator statistics (its interface header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
using ForInLoops = BytecodeWorld;

// A new struct {a: 1, b: 2} on the stack.
const std::string kStruct =
    "push.d 2\nconv.d.v\npush.s \"b\"\nconv.s.v\npush.d 1\nconv.d.v\npush.s \"a\"\nconv.s.v\n"
    "call @@NewObject@@ 4\n";
// An iterator over a new struct {a: 1, b: 2} on the stack.
const std::string kIterator = kStruct + "call @@ForInIterator@@ 1\n";

// Bytes the process's allocator holds: every block, wherever it was made.
size_t HeapBytesInUse()
{
#if QX_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace

TEST_F(ForInLoops, ACopyDeletedTwiceOrUsedAfterItsDeleteEndsTheLoop)
{
    ASSERT_TRUE(StartEntries({
        {"deleteTwice", 0,
         kIterator +
             "dup.v 0\ncall @@ForInIteratorDelete@@ 1\npopz.v\ncall @@ForInIteratorDelete@@ 1\npopz.v\n"
             "push.s \"deleted\"\nconv.s.v\nret.v"},
        {"nextAfterDelete", 0,
         kIterator +
             "dup.v 0\ncall @@ForInIteratorDelete@@ 1\npopz.v\ncall @@ForInIteratorGetNext@@ 1\nret.v"},
        // The first name, then the copy deleted, then the original asked again.
        {"nextAfterDeleteMidLoop", 0,
         kIterator +
             "dup.v 0\ncall @@ForInIteratorGetNext@@ 1\npopz.v\ndup.v 0\ncall @@ForInIteratorDelete@@ 1\n"
             "popz.v\ncall @@ForInIteratorGetNext@@ 1\nret.v"},
        {"names", 0,
         kIterator + "dup.v 0\ncall @@ForInIteratorGetNext@@ 1\npop.v.v self.first\n"
                     "call @@ForInIteratorGetNext@@ 1\npush.v self.first\nadd.v.v\nret.v"},
    }));
    EXPECT_EQ(RunBoth("deleteTwice"), "string deleted");
    EXPECT_EQ(RunBoth("nextAfterDelete"), "undefined");
    EXPECT_EQ(RunBoth("nextAfterDeleteMidLoop"), "undefined");
    // A well-formed loop still lists both names, in the property hash's order.
    const std::string names = RunBoth("names");
    EXPECT_TRUE(names == "string ab" || names == "string ba") << names;
}

TEST_F(ForInLoops, IteratorsNeverDeletedAreFreedByACollection)
{
    // 10,000 iterators over 10,000 structs, each dropped undeleted.
    const std::string loop = "push.i 0\npop.v.i self.n\n"
                             "top: push.v self.n\npush.i 10000\ncmp.i.v lt\nbf done\n" +
                             kIterator +
                             "popz.v\npush.v self.n\npush.i 1\nadd.i.v\npop.v.v self.n\nb top\n"
                             "done: push.v self.n\nret.v";
    ASSERT_TRUE(StartEntries({{"drops", 0, loop}}));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        // A first round grows the tables that keep their size (the object table, the collector's
        // lists); the second must leave the heap where the first left it.
        EXPECT_EQ(Run("drops", {}, debugLoop), "real 10000");
        DoFullGC();
        const int32_t objects = g_slotObjects.m_count;
        const size_t bytes = HeapBytesInUse();
        EXPECT_EQ(Run("drops", {}, debugLoop), "real 10000");
        DoFullGC();
        EXPECT_EQ(g_slotObjects.m_count, objects);
        const size_t after = HeapBytesInUse();
        EXPECT_LT(after > bytes ? after - bytes : 0, size_t(10000 * 8))
            << "bytes kept by 10,000 dropped iterators";
    }
}

TEST_F(ForInLoops, ACollectionKeepsTheObjectALiveIteratorLists)
{
    ASSERT_TRUE(StartEntries({
        // The iterator alone holds the struct it lists.
        {"keep", 0, kIterator + "pop.v.v self.it\npush.i 1\nret.i"},
        {"next", 0, "push.v self.it\ncall @@ForInIteratorGetNext@@ 1\nret.v"},
        // The iterator kept in a struct that only the instance holds.
        {"keepInside", 0,
         kIterator + "push.s \"it\"\nconv.s.v\ncall @@NewObject@@ 2\npop.v.v self.holder\npush.i 1\nret.i"},
        {"nextInside", 0,
         "push.s \"it\"\nconv.s.v\npush.v self.holder\ncall variable_struct_get 2\n"
         "call @@ForInIteratorGetNext@@ 1\nret.v"},
    }));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& [keep, next] : {std::pair{"keep", "next"}, std::pair{"keepInside", "nextInside"}})
        {
            EXPECT_EQ(Run(keep, {}, debugLoop), "real 1");
            DoFullGC();
            const std::string first = Run(next, {}, debugLoop);
            EXPECT_TRUE(first == "string a" || first == "string b") << keep << ": " << first;
            const std::string second = Run(next, {}, debugLoop);
            EXPECT_NE(second, first) << keep;
            EXPECT_TRUE(second == "string a" || second == "string b") << keep << ": " << second;
            EXPECT_EQ(Run(next, {}, debugLoop), "undefined") << keep;
        }
    }
}
