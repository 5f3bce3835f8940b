// The extension records: accessors and defaults, Clear and Assign as deep copies, resizing,
// first-match lookups, and the legacy stream form with its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Extension/Extension_Class.h"
#include "Files/Support/Stream.h"
#include "Files/Extension/ExtensionTestSupport.h"

namespace
{
// A file with functions f0.. (ids 10, 11, ...) and constants c0...
void Fill(CExtensionFile& file, int functions, int constants)
{
    file.SetFileName("lib.so");
    file.SetKind(1);
    file.SetFunction_Init("start");
    file.SetFunction_Final("stop");
    file.SetCFunctions(functions);
    for (int i = 0; i < functions; ++i)
    {
        CExtensionFunction* f = file.GetFunction(i);
        f->SetName(("f" + std::to_string(i)).c_str());
        f->SetExternalName(("ext_f" + std::to_string(i)).c_str());
        f->SetId(10 + i);
        f->SetKind(12);
        f->SetArgCount(2);
        f->SetArgType(1, 1);
        f->SetReturnType(1);
    }
    file.SetCConstants(constants);
    for (int i = 0; i < constants; ++i)
    {
        file.GetConstant(i)->Setname(("c" + std::to_string(i)).c_str());
        file.GetConstant(i)->SetValue(std::to_string(i * 7).c_str());
    }
}

std::string Describe(const CExtensionFile& file)
{
    std::string out = Text(file.GetFileName()) + " kind " + std::to_string(file.GetKind()) + " init " +
                      Text(file.GetFunction_Init()) + " final " + Text(file.GetFunction_Final());
    for (int i = 0; i < file.GetFunctionsCount(); ++i)
        out += "; " + Describe(*file.GetFunction(i));
    for (int i = 0; i < file.GetConstantsCount(); ++i)
        out += "; " + Text(file.GetConstant(i)->GetName()) + "=" + Text(file.GetConstant(i)->GetValue());
    return out;
}

// The legacy stream form, written item by item.
struct StreamWriter
{
    CStream stream;
    StreamWriter& I(int value)
    {
        stream.WriteInteger(value);
        return *this;
    }
    StreamWriter& S(const char* text)
    {
        stream.WriteString(text);
        return *this;
    }
    StreamWriter& Function(const char* name, int id, int returnType, int version = EXTENSION_STREAM_VERSION)
    {
        I(version).S(name).S(name).I(12).I(id).I(3);
        for (int i = 0; i < 16; ++i)
            I(i == 2 ? 1 : 2);
        return I(returnType);
    }
    CStream* Rewound()
    {
        stream.SetPosition(0);
        return &stream;
    }
};
} // namespace

TEST(ExtensionRecords, AccessorsKeepCopiesAndDefaultsHold)
{
    CExtensionFunction f;
    EXPECT_EQ(Describe(f), "<null>/<null> id 0 kind 0 args -1 2222222222222222 returns 2 script <null>");
    char name[] = "alpha";
    f.SetName(name);
    name[0] = 'X';          // the record holds its own copy
    f.SetName(f.GetName()); // its own text again
    f.SetArgType(-1, 1);
    f.SetArgType(16, 1);
    f.SetArgType(15, 1);
    EXPECT_EQ(f.GetArgType(-1), 2);
    EXPECT_EQ(f.GetArgType(16), 2);
    EXPECT_EQ(f.GetArgType(15), 1);
    EXPECT_EQ(Text(f.GetName()), "alpha");
    f.SetName(nullptr);
    EXPECT_EQ(f.GetName(), nullptr);

    CExtensionPackage package;
    EXPECT_EQ(package.GetName(), nullptr);
    EXPECT_EQ(package.GetIncludesCount(), 0);
    const std::string folder = Text(package.GetFolder());
    ASSERT_EQ(folder.rfind("temp", 0), 0u) << folder;
    EXPECT_LT(std::stoi(folder.substr(4)), 999);
    EXPECT_EQ(package.GetIncludesFile(0), nullptr);
}

TEST(ExtensionRecords, ClearAndAssignMakeDeepCopies)
{
    CExtensionPackage source;
    source.SetName("pkg");
    source.SetFolder("folder");
    source.SetClassName("Cls");
    source.SetCIncludes(2);
    Fill(*source.GetIncludes(0), 2, 1);
    source.GetIncludes(0)->GetFunction(1)->SetScript("scr");

    CExtensionPackage copy;
    copy.Assign(&source);
    EXPECT_EQ(Text(copy.GetName()), "pkg");
    EXPECT_EQ(Text(copy.GetFolder()), "folder");
    EXPECT_EQ(copy.GetClassName(), nullptr); // Assign leaves the class name empty
    ASSERT_EQ(copy.GetIncludesCount(), 2);
    const std::string expected = Describe(*source.GetIncludes(0));
    EXPECT_EQ(expected, "lib.so kind 1 init start final stop"
                        "; f0/ext_f0 id 10 kind 12 args 2 2122222222222222 returns 1 script <null>"
                        "; f1/ext_f1 id 11 kind 12 args 2 2122222222222222 returns 1 script scr; c0=0");
    EXPECT_EQ(Describe(*copy.GetIncludes(0)), expected);
    EXPECT_EQ(Describe(*copy.GetIncludes(1)), "<null> kind 0 init <null> final <null>");
    EXPECT_NE(copy.GetIncludes(0)->GetFunction(0), source.GetIncludes(0)->GetFunction(0));
    EXPECT_NE(copy.GetIncludes(0)->GetFunction(0)->GetName(),
              source.GetIncludes(0)->GetFunction(0)->GetName());

    // Setting a record by index copies into the slot; an index outside is ignored.
    CExtensionFile file;
    file.SetCFunctions(1);
    file.SetFunction(0, source.GetIncludes(0)->GetFunction(1));
    file.SetFunction(1, source.GetIncludes(0)->GetFunction(0));
    file.SetFunction(-1, source.GetIncludes(0)->GetFunction(0));
    EXPECT_EQ(file.GetFunctionsCount(), 1);
    EXPECT_EQ(Text(file.GetFunction(0)->GetName()), "f1");

    source.Clear();
    EXPECT_EQ(source.GetName(), nullptr);
    EXPECT_EQ(source.GetIncludesCount(), 0);
    EXPECT_EQ(Text(source.GetFolder()).rfind("temp", 0), 0u);
    copy.GetIncludes(0)->Clear();
    EXPECT_EQ(Describe(*copy.GetIncludes(0)), "<null> kind 0 init <null> final <null>");
    copy.GetIncludes(0)->GetFunction(0); // nothing left
    EXPECT_EQ(copy.GetIncludes(0)->GetFunction(0), nullptr);
}

TEST(ExtensionRecords, ResizingKeepsDropsAndMakesRecords)
{
    const struct
    {
        int from, to, count;
    } cases[] = {{3, -4, 0}, {3, 1, 1}, {1, 4, 4}, {2, 2, 2}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        CExtensionFile file;
        Fill(file, c.from, c.from);
        std::vector<const CExtensionFunction*> before;
        for (int i = 0; i < c.from; ++i)
            before.push_back(file.GetFunction(i));
        file.SetFunctionsCount(c.to);
        file.SetConstantsCount(c.to);
        EXPECT_EQ(file.GetFunctionsCount(), c.count) << c.from << " to " << c.to;
        EXPECT_EQ(file.GetConstantsCount(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            if (i < c.from)
            {
                EXPECT_EQ(file.GetFunction(i), before[size_t(i)]) << "kept " << i;
                EXPECT_EQ(file.GetFunction(i)->GetId(), 10 + i);
            }
            else
            {
                EXPECT_EQ(Describe(*file.GetFunction(i)), Describe(CExtensionFunction())) << "new " << i;
                EXPECT_EQ(file.GetConstant(i)->GetName(), nullptr);
            }
        }
        EXPECT_EQ(file.GetFunction(c.count), nullptr);
    }
    CExtensionPackage package;
    package.SetIncludesCount(-1);
    EXPECT_EQ(package.GetIncludesCount(), 0);
}

TEST(ExtensionRecords, FindsGiveTheFirstMatchAndNeverMatchAMissingName)
{
    CExtensionPackage package;
    package.SetCIncludes(2);
    Fill(*package.GetIncludes(0), 2, 2);
    Fill(*package.GetIncludes(1), 3, 1);
    CExtensionFile& second = *package.GetIncludes(1);
    second.GetFunction(2)->SetName(nullptr);
    second.GetFunction(2)->SetId(99);

    EXPECT_EQ(package.FunctionFindName("f1"), package.GetIncludes(0)->GetFunction(1));
    EXPECT_EQ(second.FunctionFindName("f1"), second.GetFunction(1));
    EXPECT_EQ(package.FunctionFindId(10), package.GetIncludes(0)->GetFunction(0));
    EXPECT_EQ(package.FunctionFindId(99), second.GetFunction(2));
    EXPECT_EQ(package.ConstantFindName("c0"), package.GetIncludes(0)->GetConstant(0));
    EXPECT_EQ(package.ConstantFindName("c1"), package.GetIncludes(0)->GetConstant(1));
    EXPECT_EQ(package.FunctionFindName(nullptr), nullptr);
    EXPECT_EQ(package.FunctionFindName(""), nullptr);
    EXPECT_EQ(package.FunctionFindName("f9"), nullptr);
    EXPECT_EQ(package.FunctionFindId(7), nullptr);
    EXPECT_EQ(package.ConstantFindName(nullptr), nullptr);
}

TEST(ExtensionRecords, TheLegacyStreamFormReadsVersion700Only)
{
    StreamWriter good;
    good.I(700).S("lib.so").I(2).S("init").S("final").I(2);
    good.Function("one", 4, 1).Function("five", 5, 5);
    good.I(1).I(700).S("K").S("12");
    CExtensionFile file;
    ASSERT_TRUE(file.LoadFromExeStream(good.Rewound()));
    EXPECT_EQ(Describe(file), "lib.so kind 2 init init final final"
                              "; one/one id 4 kind 12 args 3 2212222222222222 returns 1 script <null>"
                              "; five/five id 5 kind 12 args 3 2212222222222222 returns 2 script <null>"
                              "; K=12");

    // Another version at any level, and a count the bytes left could not hold, are refused; a
    // count that fits is read.
    const struct
    {
        const char* what;
        void (*write)(StreamWriter&);
        bool loads;
        int functions;
    } cases[] = {
        {"file version", [](StreamWriter& w) { w.I(701).S("lib").I(0).S("").S("").I(0).I(0); }, false, 0},
        {"function version",
         [](StreamWriter& w) { w.I(700).S("lib").I(0).S("").S("").I(1).Function("f", 0, 2, 600); }, false, 1},
        {"constant version",
         [](StreamWriter& w) { w.I(700).S("l").I(0).S("").S("").I(0).I(1).I(7).S("a").S("b"); }, false, 0},
        {"function count past the bytes",
         [](StreamWriter& w) { w.I(700).S("lib").I(0).S("").S("").I(0x7FFFFFFF).Function("f", 0, 2); }, false,
         0},
        {"two functions, one there",
         [](StreamWriter& w) { w.I(700).S("l").I(0).S("").S("").I(2).Function("f", 0, 2); }, false, 0},
        {"constant count past the bytes",
         [](StreamWriter& w) { w.I(700).S("l").I(0).S("").S("").I(0).I(1000); }, false, 0},
        {"negative counts", [](StreamWriter& w) { w.I(700).S("l").I(0).S("").S("").I(-5).I(-1); }, true, 0},
    };
    for (const auto& c : cases)
    {
        StreamWriter w;
        c.write(w);
        CExtensionFile read;
        EXPECT_EQ(read.LoadFromExeStream(w.Rewound()), c.loads) << c.what;
        EXPECT_EQ(read.GetFunctionsCount(), c.functions) << c.what;
    }

    StreamWriter constant;
    constant.I(699).S("a").S("b");
    CExtensionConstant k;
    EXPECT_FALSE(k.LoadFromExeStream(constant.Rewound()));
    EXPECT_EQ(k.GetName(), nullptr);
}
