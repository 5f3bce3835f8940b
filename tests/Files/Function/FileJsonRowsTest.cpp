// "json_encode" and "json_decode" through their registered rows: the stored text form, the
// decoding of every kind of text, nesting limits and round trips of save-shaped data.
#include <cmath>
#include <limits>

#include "Files/Code/QXAlloc.h"
#include "Files/Function/FileWorld.h"
#include "Files/Instance/Array.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/JSON.h"

namespace
{
class JsonRows : public FileWorld
{
};

double NewMap()
{
    return Num("ds_map_create");
}

void Add(double map, const TestValue& key, const TestValue& value)
{
    Do("ds_map_add", {Real(map), key, value});
}

std::string Encode(double map)
{
    return RowText("json_encode", {Real(map)});
}

// The text json_encode gives for the map json_decode makes of `text`; "-1" when it makes none.
std::string Reencoded(const TestValue& text)
{
    const double map = Num("json_decode", {text});
    return map < 0 ? "-1" : Encode(map);
}

TEST_F(JsonRows, EncodingEveryKind)
{
    const double list = Num("ds_list_create");
    Do("ds_list_add", {Real(list), Real(1), Str("two")});
    const double inner = NewMap();
    Add(inner, Str("k"), Int32(7));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        TestValue value;
        const char* text;
    };
    const Case cases[] = {
        {Real(1), "1.000000"},
        {Real(0.5), "0.500000"},
        {Real(-2.25), "-2.250000"},
        {Real(nan), "NaN"},
        {Real(infinity), "Infinity"},
        {Real(-infinity), "-Infinity"},
        {Str("q\" s/ b\\ \b\t\n\r\x01\x0b\x0c\x1f é\xff"),
         "\"q\\\" s\\/ b\\\\ \\b\\t\\n\\r\\u0001\\u000b\\u000c\\u001f é\xff\""},
        {Str(""), "\"\""},
        {ArrayOf({Real(1), Str("x"), Kind(VALUE_UNDEFINED)}), "[ 1.000000, \"x\", null ]"},
        {ArrayOf({}), "[ ]"},
        {Ptr(0x1234), "\"0x1234\""},
        {Kind(VALUE_UNDEFINED), "null"},
        {Int32(-5), "-5"},
        {Int64(2147483646), "2147483646"},
        {Int64(-2147483647), "-2147483647"},
        {Int64(2147483647), "2147483647.000000"},
        {Int64(-2147483648LL), "-2147483648.000000"},
        {Int64((int64_t(1) << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {Int64(-1LL << 60), "-1152921504606846976.000000"},
        {Int64(INT64_MIN + 1), "\"@i64@8000000000000001$i64$\""},
        {Bool(1), "true"},
        {Bool(0), "false"},
        {Bool(nan), "false"},
        {Kind(VALUE_VEC3), "null"},
        {Kind(VALUE_NULL), "null"},
        {Marked(list, KIND_MARK_DS_LIST), "[ 1.000000, \"two\" ]"},
        {Real(list), "0.000000"},
        {Marked(inner, KIND_MARK_DS_MAP), "{ \"k\": 7 }"},
        {Marked(99, KIND_MARK_DS_MAP), "null"},
        {Marked(99, KIND_MARK_DS_LIST), "null"},
        {Marked(-1, KIND_MARK_DS_LIST), "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const double map = NewMap();
        Add(map, Str("v"), c.value);
        EXPECT_EQ(Encode(map), std::string("{ \"v\": ") + c.text + " }");
        Do("ds_map_destroy", {Real(map)});
    }
    // A kind word with another high bit has no JSON form.
    TestValue odd = Real(1);
    odd.v.kind |= 0x01000000;
    const double map = NewMap();
    Add(map, Str("v"), odd);
    EXPECT_EQ(Encode(map), "{ \"v\": null }");

    // Keys that are not strings are written in the runtime's text form; no map, no text.
    const double keys = NewMap();
    Add(keys, Real(3), Real(1));
    EXPECT_EQ(Encode(keys), "{ \"3\": 1.000000 }");
    Do("ds_map_delete", {Real(keys), Real(3)});
    Add(keys, Real(2.5), Real(1));
    EXPECT_EQ(Encode(keys), "{ \"2.50\": 1.000000 }");
    EXPECT_EQ(Encode(NewMap()), "{ }");
    EXPECT_EQ(Encode(-1), "");
    EXPECT_EQ(Encode(1000), "");
    Do("ds_map_destroy", {Real(keys)});
    EXPECT_EQ(Encode(keys), "");
}

// A map or list met again inside its own encoding is written as null.
TEST_F(JsonRows, AContainerInsideItselfIsNull)
{
    const double map = Num("ds_map_create", {Real(1)}); // one bucket: insertion order
    const double list = Num("ds_list_create");
    Add(map, Str("self"), Marked(map, KIND_MARK_DS_MAP));
    Add(map, Str("list"), Marked(list, KIND_MARK_DS_LIST));
    Do("ds_list_add", {Real(list), Marked(list, KIND_MARK_DS_LIST), Marked(map, KIND_MARK_DS_MAP)});
    EXPECT_EQ(Encode(map), "{ \"self\": null, \"list\": [ null, null ] }");
}

// Two entries giving one member name: the later value, where the later entry stands.
TEST_F(JsonRows, AMemberNameClashKeepsTheLaterEntry)
{
    const double map = NewMap();
    Add(map, Str("1"), Str("text key"));
    Add(map, Real(1), Str("number key"));
    Add(map, Str("z"), Real(0));
    std::vector<std::string> order;
    GetDsMap(int32_t(map))
        ->ForEach(
            [&](const MapStore& entry) {
                order.push_back(KIND_RValue(&entry.m_key) == VALUE_STRING ? RValue_Text(&entry.m_key) : "#");
            });
    ASSERT_EQ(order.size(), 3u);
    const bool numberLater =
        std::find(order.begin(), order.end(), "#") > std::find(order.begin(), order.end(), "1");
    std::string expected = "{ ";
    std::vector<std::string> members;
    for (const std::string& key : order)
    {
        if (key == "z")
            members.push_back("\"z\": 0.000000");
        else if ((key == "#") == numberLater)
            members.push_back(std::string("\"1\": \"") + (numberLater ? "number key" : "text key") + "\"");
    }
    for (size_t i = 0; i < members.size(); ++i)
        expected += (i ? ", " : "") + members[i];
    EXPECT_EQ(Encode(map), expected + " }");
}

TEST_F(JsonRows, DecodingEveryKindOfText)
{
    struct Case
    {
        TestValue text;
        const char* encoded; // json_encode of the map made, "-1" for none
    };
    const Case cases[] = {
        {Str("{\"a\":1}"), "{ \"a\": 1.000000 }"},
        {Str("\xEF\xBB\xBF {\"a\":1} \n"), "{ \"a\": 1.000000 }"},
        {Str("[1,2]"), "{ \"default\": [ 1.000000, 2.000000 ] }"},
        {Str(" [ ] "), "{ \"default\": [ ] }"},
        {Str("hello"), "{ \"default\": \"hello\" }"},
        {Str(""), "{ \"default\": \"\" }"},
        {Real(3.14159), "{ \"default\": \"3.14\" }"},
        {Real(5), "{ \"default\": \"5.00\" }"},
        {Str("{\"a\":null}"), "{ }"},
        {Str("{\"a\":[null]}"), "{ \"a\": [ null ] }"},
        {Str("{\"t\":true}"), "{ \"t\": 1.000000 }"},
        {Str("{\"f\":false}"), "{ \"f\": 0.000000 }"},
        {Str("{\"n\":3000000000}"), "{ \"n\": 3000000000.000000 }"},
        {Str("{\"n\":2147483647}"), "{ \"n\": 2147483647.000000 }"},
        {Str("{\"n\":-7}"), "{ \"n\": -7.000000 }"},
        {Str("{\"n\":100000000000000000000}"), "{ \"n\": 100000000000000000000.000000 }"},
        {Str("{\"n\":-100000000000000000000}"), "{ \"n\": -100000000000000000000.000000 }"},
        {Str("{\"n\":1e3}"), "{ \"n\": 1000.000000 }"},
        {Str("{\"n\":NaN,\"i\":Infinity,\"m\":-Infinity}"), nullptr},
        {Str("{\"s\":\"\\u00e9\xff\xfe\"}"), "{ \"s\": \"é\xff\xfe\" }"},
        {Str("{'q':'single'}"), "{ \"q\": \"single\" }"},
        {Str("{\"a\":{\"b\":[{}]}}"), "{ \"a\": { \"b\": [ { } ] } }"},
        // Text that is not an object is the member "default" as it stands.
        {Str("a\", \"x\": \"y"), "{ \"default\": \"a\\\", \\\"x\\\": \\\"y\" }"},
        {Str("C:\\path"), "{ \"default\": \"C:\\\\path\" }"},
        {Str("\"quoted\""), "{ \"default\": \"\\\"quoted\\\"\" }"},
        {Str("{\"a\":1} x"), "{ \"default\": \"{\\\"a\\\":1} x\" }"},
        {Str("[1,2"), "{ \"default\": \"[1,2\" }"},
        // An object or array text that does not parse: taken as text only without quotes or
        // backslashes, else refused.
        {Str("{abc}"), "{ \"default\": \"{abc}\" }"},
        {Str("{\"a\": \"x}"), "-1"},
        {Str("{\"a\": 1,}"), "{ \"a\": 1.000000 }"}, // json-c takes a trailing comma
        {Str("[1,2]]"), "-1"},
        {Str("{\"a\\\":1}"), "-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(KIND_RValue(&c.text.v) == VALUE_STRING ? RValue_Text(&c.text.v) : "number");
        const std::string got = Reencoded(c.text);
        if (c.encoded)
        {
            EXPECT_EQ(got, c.encoded);
        }
    }
    // The non-finite numbers come back as they were written (member order is the map's).
    const double map = Num("json_decode", {Str("{\"n\":NaN,\"i\":Infinity,\"m\":-Infinity}")});
    EXPECT_TRUE(std::isnan(NumberOf(CallRow("ds_map_find_value", {Real(map), Str("n")}))));
    EXPECT_EQ(NumberOf(CallRow("ds_map_find_value", {Real(map), Str("i")})), HUGE_VAL);
    EXPECT_EQ(NumberOf(CallRow("ds_map_find_value", {Real(map), Str("m")})), -HUGE_VAL);
    const double again = Num("json_decode", {Str(Encode(map).c_str())});
    EXPECT_EQ(Encode(again), Encode(map));

    // A string without text makes nothing; a missing argument raises the reader's error.
    EXPECT_EQ(Num("json_decode", {Kind(VALUE_STRING)}), -1);
    EXPECT_EQ(ErrorOfRow("json_decode"),
              "json_decode argument 1 incorrect type (undefined) expecting a Number (QXGR)");
}

// Decoded values keep their kinds: reals (never bools), marked containers, 64-bit integers.
TEST_F(JsonRows, DecodedKinds)
{
    const double map =
        Num("json_decode", {Str("{\"b\":true,\"l\":[1],\"m\":{},\"w\":\"@i64@20000000000001$i64$\","
                                "\"x\":\"@i64@1ffffffffffffffff$i64$\",\"y\":\"@i64@zz$i64$\","
                                "\"s\":\"@i64@1\"}")});
    ASSERT_GE(map, 0);
    auto value = [&](const char* key)
    {
        TestValue out;
        const TestValue name = Str(key);
        if (const MapStore* entry = GetDsMap(int32_t(map))->Find(&name.v))
            COPY_RValue(&out.v, &entry->m_value);
        return out;
    };
    EXPECT_EQ(value("b").v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(value("l").v.kind, VALUE_REAL | KIND_MARK_DS_LIST);
    EXPECT_EQ(value("m").v.kind, VALUE_REAL | KIND_MARK_DS_MAP);
    EXPECT_EQ(value("w").v.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(value("w").v.v64, (int64_t(1) << 53) + 1);
    EXPECT_EQ(value("x").v.v64, -1) << "the low 64 bits of a longer number";
    EXPECT_EQ(value("y").v.v64, 0) << "no digits";
    EXPECT_EQ(value("s").v.kind, uint32_t(VALUE_STRING));
    // Destroying the outer map destroys what it marks.
    const double list = value("l").v.val;
    Do("ds_map_destroy", {Real(map)});
    EXPECT_EQ(ErrorOfRow("ds_list_size", {Real(list)}), "Data structure with index does not exist.");
}

// A chain of `depth` containers: maps holding "c" -> the next, the last holding "end" -> 1.
double MapChain(int depth)
{
    const double top = NewMap();
    double at = top;
    for (int level = 2; level <= depth; ++level)
    {
        const double next = NewMap();
        Do("ds_map_add_map", {Real(at), Str("c"), Real(next)});
        at = next;
    }
    Add(at, Str("end"), Real(1));
    return top;
}

TEST_F(JsonRows, NestingStopsAt256Levels)
{
    // 256 levels of maps round-trip whole.
    const std::string deepest = Encode(MapChain(kJSONMaxDepth));
    EXPECT_NE(deepest.find("\"end\": 1.000000"), std::string::npos);
    EXPECT_EQ(Encode(Num("json_decode", {Str(deepest.c_str())})), deepest);

    // A list chain 1,000 deep is written with null past level 256, and that text reads back.
    const double top = NewMap();
    double list = Num("ds_list_create");
    Do("ds_map_add_list", {Real(top), Str("l"), Real(list)});
    for (int level = 3; level <= 1000; ++level)
    {
        const double next = Num("ds_list_create");
        Do("ds_list_add", {Real(list), Marked(next, KIND_MARK_DS_LIST)});
        list = next;
    }
    const std::string cut = Encode(top);
    const size_t opened = size_t(std::count(cut.begin(), cut.end(), '['));
    EXPECT_EQ(opened, size_t(kJSONMaxDepth - 1)) << "the map and 255 lists";
    EXPECT_NE(cut.find("[ null ]"), std::string::npos);
    EXPECT_EQ(Encode(Num("json_decode", {Str(cut.c_str())})), cut);

    // Deeper text is refused, wrapped or not.
    const std::string arrays = std::string(300, '[') + std::string(300, ']');
    EXPECT_EQ(Num("json_decode", {Str(arrays.c_str())}), -1);
    std::string objects;
    for (int i = 0; i < 300; ++i)
        objects += "{\"c\":";
    objects += "1" + std::string(300, '}');
    EXPECT_EQ(Num("json_decode", {Str(objects.c_str())}), -1);
}

// The game's save: a list of per-instance maps under one key, written and read back byte for
// byte, as a one-line text file.
TEST_F(JsonRows, SaveShapedDataRoundTripsByteForByte)
{
    const double root = NewMap();
    const double list = Num("ds_list_create");
    Do("ds_map_add_list", {Real(root), Str("ROOT"), Real(list)});
    for (int i = 0; i < 40; ++i)
    {
        const double entry = NewMap();
        Add(entry, Str("obj"), Str(("obj_item_" + std::to_string(i)).c_str()));
        Add(entry, Str("x"), Real(16.0 * i + 0.5));
        Add(entry, Str("y"), Real(-3.25 * i));
        Add(entry, Str("big"), Int64(int64_t(1) << 60));
        Add(entry, Str("name"), Str("é \"quoted\" \\ /"));
        Do("ds_list_add", {Real(list), Marked(entry, KIND_MARK_DS_MAP)});
    }
    const std::string text = Encode(root);
    ASSERT_GT(text.size(), 1000u);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    // Written with the text rows, read back with them, decoded and written again.
    const double out = Num("file_text_open_write", {Str("slot1.sav")});
    Do("file_text_write_string", {Real(out), Str(text.c_str())});
    Do("file_text_close", {Real(out)});
    const double in = Num("file_text_open_read", {Str("slot1.sav")});
    const std::string read = RowText("file_text_read_string", {Real(in)});
    Do("file_text_close", {Real(in)});
    EXPECT_EQ(read, text);
    EXPECT_EQ(Encode(Num("json_decode", {Str(read.c_str())})), text);
}

// JSONToDSMap and DSMapToJSON as the device-bound files use them.
TEST_F(JsonRows, MapTextEntryPoints)
{
    EXPECT_EQ(JSONToDSMap("[1]", -1), -1) << "not an object";
    EXPECT_EQ(JSONToDSMap("5", -1), -1);
    EXPECT_EQ(JSONToDSMap("{", -1), -1);
    EXPECT_EQ(JSONToDSMap(nullptr, -1), -1);
    const int32_t map = JSONToDSMap("{\"a\":1}", -1);
    ASSERT_GE(map, 0);
    EXPECT_EQ(JSONToDSMap("{\"a\":2,\"b\":3}", map), -1);
    char* text = nullptr;
    DSMapToJSON(map, &text);
    ASSERT_NE(text, nullptr);
    const std::string first = text;
    EXPECT_NE(first.find("\"a\": 1.000000"), std::string::npos) << "a present key keeps its value";
    EXPECT_NE(first.find("\"b\": 3.000000"), std::string::npos);
    DSMapToJSON(map + 100, &text);
    EXPECT_EQ(text, first) << "no map: the text stays";
    QXFree(text);
}
} // namespace
