// Maps: key identity by hash and comparison, bucket order, set and replace, iteration, the
// clears that follow marks (cycles included), both text forms and hostile texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Support/DSTestSupport.h"
#include "Platform/CRC.h"

namespace
{
// Follows the map's own iteration, so the result shows the order as well as the keys.
std::vector<std::string> Keys(const CDS_Map& map)
{
    std::vector<std::string> keys;
    map.ForEach([&](MapStore& entry) { keys.push_back(Shown(&entry.m_key)); });
    return keys;
}

// A missing key gives a text of its own, so a failed lookup shows up in the comparison instead of
// ending in a null entry being read.
std::string ValueOf(const CDS_Map& map, const TestValue& key)
{
    MapStore* entry = map.Find(&key.v);
    return entry ? Shown(&entry->m_value) : "<missing>";
}
} // namespace

// A lookup needs both an equal hash and an equal comparison. Numbers hash by the eight bytes of
// their value as a double, so the kind of number doesn't matter but the last bit does; strings
// hash by their text.
TEST(DSMap, KeysAreOneWhenHashAndComparisonAgree)
{
    CDS_Map map;
    TestValue int7 = Int32(7), real7 = Real(7), text7 = Str("7"), a = Str("a"), b = Str("b");
    EXPECT_TRUE(map.Add(&int7.v, &a.v));
    EXPECT_TRUE(map.Exists(&real7.v)) << "int32 7 and real 7 hash alike and compare equal";
    EXPECT_FALSE(map.Add(&real7.v, &b.v)) << "an existing key keeps its value";
    EXPECT_EQ(ValueOf(map, real7), "a");
    EXPECT_TRUE(map.Add(&text7.v, &b.v)) << "the string 7 hashes differently";
    // The two reals compare equal within the tolerance, yet their bytes and so their hashes
    // differ, and they become two entries. The bool 1 has the same double as the real 1 and finds
    // that entry.
    TestValue one = Real(1), near = Real(1.000000001), flag = Bool(1);
    EXPECT_TRUE(map.Add(&one.v, &a.v));
    EXPECT_TRUE(map.Add(&near.v, &b.v)) << "equal within the epsilon, but other bytes";
    EXPECT_EQ(ValueOf(map, one), "a");
    EXPECT_EQ(ValueOf(map, near), "b");
    EXPECT_TRUE(map.Exists(&flag.v));
    // Four of the five adds of new or repeated keys stored something: int32 7, the string 7, 1 and
    // 1.000000001. The real 7 was refused as a repeat.
    EXPECT_EQ(map.Size(), 4);

    TestValue undefined = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(DS_MapKeyHash(&undefined.v), 0u);
    // The int32 5 must hash as the double 5.0 does. The cast to a plain pointer picks the checksum
    // that takes a length; without a length the text version is used, as for "a".
    const double five = 5;
    TestValue int5 = Int32(5);
    EXPECT_EQ(DS_MapKeyHash(&int5.v), CalcCRC(static_cast<const void*>(&five), 8));
    EXPECT_EQ(DS_MapKeyHash(&a.v), CalcCRC("a"));
    TestValue null = Kind(VALUE_NULL);
    EXPECT_NE(ErrorOf([&] { DS_MapKeyHash(&null.v); }), "") << "a key without a number raises";
}

// With a single bucket the order is purely that of insertion; with more buckets the bucket number
// comes first and insertion only decides within a bucket.
TEST(DSMap, IterationRunsByBucketThenInsertion)
{
    std::vector<TestValue> keys;
    for (const char* text : {"delta", "alpha", "charlie", "bravo", "echo"})
        keys.push_back(Str(text));
    TestValue value = Real(0);

    CDS_Map one(1);
    for (TestValue& key : keys)
        one.Add(&key.v, &value.v);
    EXPECT_EQ(Keys(one), (std::vector<std::string>{"delta", "alpha", "charlie", "bravo", "echo"}));
    EXPECT_EQ(Shown(&one.FindFirst()->m_key), "delta");
    EXPECT_EQ(Shown(&one.FindLast()->m_key), "echo");
    // "charlie" is in the middle, so it has a neighbour on each side. The ends of the map, and a
    // key that isn't in it, give null.
    EXPECT_EQ(Shown(&one.FindNext(&keys[2].v)->m_key), "bravo");
    EXPECT_EQ(Shown(&one.FindPrevious(&keys[2].v)->m_key), "alpha");
    EXPECT_EQ(one.FindNext(&keys[4].v), nullptr);
    EXPECT_EQ(one.FindPrevious(&keys[0].v), nullptr);
    TestValue missing = Str("zulu");
    EXPECT_EQ(one.FindNext(&missing.v), nullptr);

    // 16 buckets: ordered by hash AND 15, whatever order the keys came in.
    CDS_Map forward(16), backward(16);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Both maps get the same keys, one from the front and one from the back. They may differ
        // only in the order inside a bucket.
        forward.Add(&keys[i].v, &value.v);
        backward.Add(&keys[keys.size() - 1 - i].v, &value.v);
    }
    // Builds the expected order without the map: for each bucket in turn, it scans the keys in the
    // order they were added and takes those whose low four hash bits match.
    std::vector<std::string> expectedForward, expectedBackward;
    for (uint32_t bucket = 0; bucket < 16; ++bucket)
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const char* text = RValue_Text(&keys[i].v);
            if ((CalcCRC(text) & 15) == bucket) expectedForward.push_back(text);
            const char* reversed = RValue_Text(&keys[keys.size() - 1 - i].v);
            if ((CalcCRC(reversed) & 15) == bucket) expectedBackward.push_back(reversed);
        }
    EXPECT_EQ(Keys(forward), expectedForward);
    EXPECT_EQ(Keys(backward), expectedBackward);

    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
    // A bucket count of 0 is replaced by 256 instead of leaving a map without buckets.
    CDS_Map fallback(0);
    EXPECT_EQ(fallback.m_bucketCount, 256);
}

// Random adds, deletes and re-adds over many buckets, through the sizes where the map builds and
// drops its index, against a plain model of the order: bucket (hash AND mask), then insertion.
TEST(DSMap, OrderHoldsThroughDeletesAndReAdds)
{
    // Every third key is a real and the others are strings, so both ways of hashing take part: 3
    // gives the real 1.5, 4 gives "key4".
    std::vector<TestValue> keys;
    for (int i = 0; i < 300; ++i)
        keys.push_back(i % 3 ? Str(("key" + std::to_string(i)).c_str()) : Real(i * 0.5));
    std::vector<uint32_t> hashes;
    for (const TestValue& key : keys)
        hashes.push_back(DS_MapKeyHash(&key.v));
    // 100 is not a power of two. Its mask is 99, which has four bits set, so only 16 of the 100
    // buckets can be reached. With 1 bucket the mask is 0 and everything shares one chain.
    for (int32_t buckets : {256, 100, 1})
    {
        CDS_Map map(buckets);
        const uint32_t mask = uint32_t(buckets - 1);
        std::vector<size_t> model; // keys present, by insertion
        // A fixed start and unsigned arithmetic, which wraps by definition, give the same steps on
        // each run, so a failing step number can be reproduced.
        uint32_t random = 12345;
        for (int step = 0; step < 1500; ++step)
        {
            random = random * 1103515245u + 12345u;
            // Phases: grow to about 150 entries, shrink to none (through the index's size), clear.
            const bool adding = step % 500 < 250 ? (random >> 4) % 4 != 0 : (random >> 4) % 4 == 0;
            // A delete picks from the keys that are present, so it hits one unless the map is
            // empty. An add picks from all 300 keys and does nothing when that key is already
            // there.
            const size_t pick =
                adding || model.empty() ? (random >> 8) % keys.size() : model[(random >> 8) % model.size()];
            const auto present = std::find(model.begin(), model.end(), pick);
            if (step % 500 == 499)
            {
                map.Clear();
                model.clear();
            }
            else if (adding && present == model.end())
            {
                // The value is the key's index, which lets the checks below identify an entry by
                // its value alone, whatever kind its key has.
                TestValue value = Real(double(pick));
                ASSERT_TRUE(map.Add(&keys[pick].v, &value.v));
                model.push_back(pick);
            }
            else if (!adding && present != model.end())
            {
                map.Delete(&keys[pick].v);
                // The erase keeps the others in order, and a key added again later goes to the
                // end, just as it must go behind the others in its bucket.
                model.erase(present);
            }
            // Each value is its key's number.
            std::vector<size_t> expected = model, walked;
            // The model is in insertion order, and a stable sort by bucket leaves that order alone
            // within each bucket, which is exactly the order the map promises.
            std::stable_sort(expected.begin(), expected.end(),
                             [&](size_t a, size_t b) { return (hashes[a] & mask) < (hashes[b] & mask); });
            map.ForEach([&](MapStore& entry) { walked.push_back(size_t(entry.m_value.val)); });
            ASSERT_EQ(walked, expected) << buckets << " buckets, step " << step;
            ASSERT_EQ(map.Size(), int32_t(model.size()));
            // An empty map has no first or last entry to read.
            if (!expected.empty())
            {
                EXPECT_EQ(map.FindFirst()->m_value.val, double(expected.front()));
                EXPECT_EQ(map.FindLast()->m_value.val, double(expected.back()));
            }
            // Looks up every seventh key, present or not. The -1 stands for a missing key and
            // can't be mistaken for a value, since those start at 0.
            for (size_t key = 0; key < keys.size(); key += 7)
            {
                const bool held = std::find(model.begin(), model.end(), key) != model.end();
                const MapStore* entry = map.Find(&keys[key].v);
                ASSERT_EQ(entry ? entry->m_value.val : -1.0, held ? double(key) : -1.0) << key;
            }
        }
    }
}

// Set, Replace and Add treat an existing key differently: Set overwrites key and value, Replace
// overwrites the value or adds the entry, and Add leaves the entry as it is.
TEST(DSMap, SetReplaceAndDelete)
{
    CDS_Map map;
    TestValue real5 = Real(5), int5 = Int32(5), four = Real(4), six = Real(6), previous;
    map.Set(&real5.v, &four.v, &previous.v);
    EXPECT_EQ(Shown(&previous.v), RealText(4)) << "a new key gives the new value";
    // The int32 5 finds the entry of the real 5, so the map still has one entry, and the value
    // handed back is the old 4 rather than the new 6.
    map.Set(&int5.v, &six.v, &previous.v);
    EXPECT_EQ(Shown(&previous.v), RealText(4));
    EXPECT_EQ(map.FindFirst()->m_key.kind, uint32_t(VALUE_INT32)) << "set replaces the key too";

    TestValue k = Str("k");
    EXPECT_FALSE(map.Replace(&k.v, &four.v)) << "a missing key is added";
    EXPECT_TRUE(map.Replace(&k.v, &six.v));
    EXPECT_EQ(ValueOf(map, k), RealText(6));
    map.Delete(&k.v);
    // Deleting a key that is already gone does nothing, and the size of 1 below counts only the
    // key 5.
    map.Delete(&k.v);
    EXPECT_FALSE(map.Exists(&k.v));
    EXPECT_EQ(map.Size(), 1);

    // A text that isn't null is stored as a string and the number is ignored; with a null text the
    // number is stored. A repeated name or a null name adds nothing.
    EXPECT_TRUE(map.Add("name", 0, "text"));
    EXPECT_TRUE(map.Add("number", 3, nullptr));
    EXPECT_FALSE(map.Add("name", 0, "again"));
    EXPECT_FALSE(map.Add(nullptr, 0, nullptr));
    TestValue name = Str("name"), number = Str("number");
    EXPECT_EQ(ValueOf(map, name), "text");
    EXPECT_EQ(ValueOf(map, number), RealText(3));
}

// Marks count only when a map is cleared or destroyed. The four maps and the list made first give
// the marks real targets, and handle 500 is one that doesn't exist.
TEST(DSMap, ClearFollowsMarksAndStopsAtCycles)
{
    FakeTables tables;
    for (int i = 0; i < 4; ++i)
        tables.NewMap();
    const int32_t list = tables.NewList();
    const int32_t map = tables.NewMap(); // handle 4
    TestValue k1 = Str("m"), k2 = Str("plain"), k3 = Str("l"), k4 = Str("far");
    TestValue toMap = Marked(3, KIND_MARK_DS_MAP), plain = Real(2), toList = Marked(list, KIND_MARK_DS_LIST),
              far = Marked(500, KIND_MARK_DS_MAP);
    tables.maps[map]->Add(&k1.v, &toMap.v);
    tables.maps[map]->Add(&k2.v, &plain.v);
    tables.maps[map]->Add(&k3.v, &toList.v);
    tables.maps[map]->Add(&k4.v, &far.v);
    // The entry that names the list leaves before the clear, so the clear never meets that mark
    // and the list is still there at the end.
    tables.maps[map]->Delete(&k3.v); // a delete destroys nothing
    EXPECT_NE(tables.lists[list], nullptr);
    tables.maps[map]->Clear();
    EXPECT_EQ(tables.maps[3], nullptr);
    EXPECT_NE(tables.maps[2], nullptr) << "an unmarked number names nothing";
    EXPECT_NE(tables.lists[list], nullptr);
    EXPECT_TRUE(tables.maps[map]->Empty());

    // A map added to itself: cleared and destroyed once.
    TestValue self = Marked(map, KIND_MARK_DS_MAP), key = Str("self");
    tables.maps[map]->Add(&key.v, &self.v);
    // The clear meets the map's own handle while it runs. The map must stay in its slot, or the
    // add that follows would use a deleted map.
    tables.maps[map]->Clear();
    ASSERT_NE(tables.maps[map], nullptr);
    tables.maps[map]->Add(&key.v, &self.v);
    tables.DestroyMap(map);
    EXPECT_EQ(tables.lockDepth, 0);

    // A map and a list marking each other, destroyed through the map.
    const int32_t other = tables.NewMap();
    TestValue backToMap = Marked(other, KIND_MARK_DS_MAP);
    // The list is still alive from above, so toList is still a valid mark. Destroying the map
    // destroys the list, whose own mark then points back at the map being destroyed.
    tables.maps[other]->Add(&key.v, &toList.v);
    tables.lists[list]->Add(&backToMap.v);
    tables.DestroyMap(other);
    EXPECT_EQ(tables.lists[list], nullptr);
}

TEST(DSMap, TextFormsRoundTripAndHostileTextsChangeNothing)
{
    CDS_Map empty;
    EXPECT_EQ(Taken(empty.WriteToString()), "9201000000000000");

    FakeTables tables;
    const int32_t nested = tables.NewList();
    // With one bucket the entries are written in the order they were added, so the expected text
    // doesn't depend on the hash.
    CDS_Map map(1);
    TestValue k = Str("k"), two = Real(2), n = Int32(3), marked = Marked(nested, KIND_MARK_DS_LIST);
    map.Add(&k.v, &two.v);
    map.Add(&n.v, &marked.v);
    const std::string text = Taken(map.WriteToString());
    // Each entry is a key record followed by a value record. The first is the string of length 1
    // with the byte 6B and the real 2; the second is the int32 3 and the nested handle, 0, as a
    // plain real.
    EXPECT_EQ(text, "92010000"
                    "02000000"
                    "01000000"
                    "01000000"
                    "6B"
                    "00000000"
                    "0000000000000040"
                    "07000000"
                    "03000000"
                    "00000000"
                    "0000000000000000");

    // The texts break at different points: the version, a count far beyond the text, a count of
    // -1, an entry that ends after its key, and texts too short to hold even a version.
    const char* hostile[] = {
        "93010000"
        "00000000", // another version
        "92010000"
        "FFFFFF7F", // huge count
        "92010000"
        "FFFFFFFF", // negative count
        "92010000"
        "01000000"
        "05000000", // a key without a value
        "9",        // too short
        "",
        nullptr,
    };
    for (const char* bad : hostile)
    {
        SCOPED_TRACE(bad ? bad : "null");
        EXPECT_FALSE(map.ReadFromString(bad, false));
        // Writing the map again proves that entries and order are untouched, and the surviving
        // list proves that no clear was started for a text that is then refused.
        EXPECT_EQ(Taken(map.WriteToString()), text);
        EXPECT_NE(tables.lists[nested], nullptr);
    }

    CDS_Map copy(1);
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), true)) << "maps ignore the legacy flag";
    EXPECT_EQ(Taken(copy.WriteToString()), text);
    EXPECT_EQ(copy.FindLast()->m_value.kind, uint32_t(VALUE_REAL)) << "marks are not written";
    // Hex 191 is 401. The single entry has the key "k" and the int32 value 9, which is why the
    // result is read from the integer field.
    ASSERT_TRUE(map.ReadFromString("91010000"
                                   "01000000"
                                   "01000000"
                                   "01000000"
                                   "6B"
                                   "07000000"
                                   "09000000",
                                   false))
        << "version 401 reads current records too";
    EXPECT_EQ(tables.lists[nested], nullptr) << "a good read clears the old entries first";
    EXPECT_EQ(map.FindFirst()->m_value.v32, 9);
}

// The digit at the start of an entry tells the types: 1 is added for a string key and 2 for a
// string value, so 3 means two strings. Reals are hex with the high byte first, the reverse of the
// other form, and missing digits count as zeros: 4014 is 5 and 4024 is 10.
TEST(DSMap, ColonForm)
{
    struct Row
    {
        const char* text;
        std::vector<std::string> entries; // key=value in iteration order (one bucket)
    };
    // Only whole bytes count, so 40145 reads as 4014, which is 5. In the long real the 99 comes
    // after the sixteenth digit and is dropped.
    const Row rows[] = {
        {"0:4014:4024", {"5=10"}},
        {"1:6B6579:4014,1:6B6579:4018", {"key=5", "key=6"}},
        {"3:6162:6364", {"ab=cd"}},
        {"2:40140000000000000099:6364", {"5=cd"}}, // a real takes at most 16 digits
        {"0:40145:4024", {"5=10"}},                // a lone last digit is ignored
        {"0:4014:4024,1:6B", {"5=10"}},            // an entry cut off in its key is dropped
        {"0:4014:4024,1", {"5=10"}},
        {"0:4014:", {"5=0"}},
        {"0:", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        CDS_Map map(1);
        // Damaged entries don't make the read fail: it still reports success and keeps the entries
        // that came before.
        ASSERT_TRUE(map.ReadFromString(row.text, false));
        std::vector<std::string> entries;
        map.ForEach([&](MapStore& e) { entries.push_back(Shown(&e.m_key) + "=" + Shown(&e.m_value)); });
        EXPECT_EQ(entries, row.entries);
    }
}

// Assign drops the old entries without following their marks, unlike a clear or a good read, so
// the list named by the replaced entry must survive.
TEST(DSMap, CopyReplacesEntriesWithoutDestroyingWhatTheyMark)
{
    FakeTables tables;
    const int32_t nested = tables.NewList();
    CDS_Map map, source;
    TestValue k = Str("k"), marked = Marked(nested, KIND_MARK_DS_LIST), v = Str("v");
    map.Add(&k.v, &marked.v);
    source.Add(&v.v, &v.v);
    map.Assign(&source);
    EXPECT_NE(tables.lists[nested], nullptr);
    EXPECT_EQ(ValueOf(map, v), "v");
    EXPECT_FALSE(map.Exists(&k.v));
    // Assigning a map to itself must not empty it before it is read.
    map.Assign(&map);
    EXPECT_EQ(map.Size(), 1);
}
