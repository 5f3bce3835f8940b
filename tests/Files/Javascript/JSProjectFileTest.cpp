// Packer-built data files loaded by the real loaders: a script-object project starts with the
// built-in objects, any other game with none of them but the hooks and the struct text.
#include <gtest/gtest.h>

#include <string>

#include "Files/Background/Background_Main.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Function.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Room/Room_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Shaders.h"
#include "Tools/Packer/Timelines.h"
#include "Files/Code/Constant.h"
#include "support/GameDataWalk.h"

namespace
{
class JSProjectFile : public GameDataWalk
{
protected:
    void TearDown() override
    {
        GameDataWalk::TearDown();
        FINALIZE_Background();
        FINALIZE_Timeline_Main();
        Room_Free();
        g_fIsJSProject = false;
        FINALIZE_Code_Constant();
    }

    // A file with object types "solo" and "thing", background slot 1 "sky", timeline slot 2
    // "clock", scripts "thing" and "helper", rooms "first" and "thing", shader slot 1 "glow",
    // flagged or not.
    static std::vector<uint8_t> File(bool scriptObjectProject)
    {
        PackFile file;
        PackHeader header;
        header.scriptObjectProject = scriptObjectProject;
        header.roomOrder = {0, 1};
        Pack_Header(file, header);
        PackObject thing;
        thing.name = "thing";
        PackObject solo;
        solo.name = "solo";
        Pack_Objects(file, {solo, thing});
        PackBackground sky;
        sky.name = "sky";
        Pack_Backgrounds(file, {std::nullopt, sky});
        Pack_Timelines(file, {std::nullopt, std::nullopt, PackTimeline{"clock", {}}});
        Pack_Scripts(file, {PackScript{"thing", 0}, PackScript{"helper", 1}});
        PackRoom first, second;
        first.name = "first";
        second.name = "thing";
        Pack_Rooms(file, {first, second});
        // A shader that cannot compile here (no context) is still an asset with a name.
        Pack_Shaders(file,
                     {std::nullopt, PackShader{"glow", 1, std::nullopt, {}, std::nullopt, std::nullopt}});
        Pack_EmptyFunctions(file);
        return file.Build();
    }

    // The global object's own property `name` (read with getters), or undefined.
    static RValue GlobalProperty(const char* name)
    {
        RValue view;
        JS_GetOwnProperty(g_pGlobal, &view, name);
        if (KIND_RValue(&view) == VALUE_UNSET) view.kind = VALUE_UNDEFINED;
        return view;
    }
    static uint32_t Kind(RValue value) { return KIND_RValue(&value); }

    // receiver.name(args...) as a script calls it: a primitive through its wrapper object, the
    // method read from the object and called with it as this. The result is `out`'s.
    static void CallMethod(const RValue& receiver, const char* name, std::vector<RValue> args,
                           OwnedValue& out)
    {
        OwnedValue self;
        if (KIND_RValue(&receiver) == VALUE_OBJECT)
            COPY_RValue(&self.v, &receiver);
        else
            ASSERT_EQ(F_JS_ToObject(&self.v, &receiver), JS_STATUS_DONE) << name;
        OwnedValue method;
        bool owned = false;
        JS_Object_GetOwned(self.v.pObj, &method.v, name, &owned);
        if (!owned)
        {
            const RValue view = method.v;
            COPY_RValue(&method.v, &view);
        }
        ASSERT_TRUE(JS_IsCallable(&method.v)) << name;
        Call_ScriptRef(self.v.pObj, self.v.pObj, &out.v, static_cast<CScriptRef*>(method.v.pObj),
                       int(args.size()), args.data());
    }
    static RValue PropertyOf(const RValue& object, const char* name)
    {
        RValue view;
        view.kind = VALUE_UNSET;
        if (KIND_RValue(&object) == VALUE_OBJECT && object.pObj) JS_GetProperty(object.pObj, &view, name);
        if (KIND_RValue(&view) == VALUE_UNSET) view.kind = VALUE_UNDEFINED;
        return view;
    }
};

TEST_F(JSProjectFile, OtherGamesGetNoBuiltinObjectsButTheHooksAndStructText)
{
    std::vector<uint8_t> bytes = File(false);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_FALSE(g_fIsJSProject);
    for (const char* name : {"Object", "Math", "vt", "global", "resource", "JSON", "parseInt"})
        EXPECT_EQ(Kind(GlobalProperty(name)), VALUE_UNDEFINED) << name;
    for (QXObjectBase* prototype :
         {g_QXJSStandardBuiltInObjectPrototype, JS_Standard_Builtin_Array_Prototype,
          JS_Standard_Builtin_String_Prototype, JS_Standard_Builtin_Boolean_Prototype,
          JS_Standard_Builtin_Number_Prototype, JS_Standard_Builtin_Date_Prototype,
          JS_Standard_Builtin_RegExp_Prototype, JS_Standard_Builtin_Error_Prototype,
          JS_Standard_Builtin_TypeError_Prototype, g_pVTObject})
        EXPECT_EQ(prototype, nullptr);

    // "@@NewArray@@" makes an Array object of its arguments.
    RValue items[2];
    items[0].val = 1;
    items[0].kind = VALUE_REAL;
    items[1].val = 2;
    items[1].kind = VALUE_REAL;
    OwnedValue array;
    F_JSNewArray(array.v, nullptr, nullptr, 2, items);
    ASSERT_EQ(KIND_RValue(&array.v), VALUE_OBJECT);
    EXPECT_STREQ(array.v.pObj->m_class, "Array");
    EXPECT_EQ(array.v.pObj->m_prototype, nullptr);
    EXPECT_EQ(JS_OwnEntry(array.v.pObj, JS_ENTRY_ELEMENTS, false)->pObj->m_slotCount, 2u);

    // A struct of a script's statics prints through the struct text.
    QXObjectBase* statics = Code_CreateStatic();
    QXObjectBase* empty = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    empty->m_prototype = statics;
    RValue value;
    value.pObj = empty;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    char* text = nullptr;
    char* position = nullptr;
    int capacity = 0;
    STRING_RValue(&position, &text, &capacity, &value);
    EXPECT_STREQ(text, "{  }");
    QXStrFree(text);
}

TEST_F(JSProjectFile, ScriptObjectProjectsStartWithTheBuiltinObjects)
{
    INITIALIZE_Code_Constant(); // as start-up does before the file is read
    std::vector<uint8_t> bytes = File(true);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_TRUE(g_fIsJSProject);
    ASSERT_NE(g_QXJSStandardBuiltInObjectPrototype, nullptr);

    // Number.call is undefined, Boolean.call the Function prototype's.
    EXPECT_EQ(Kind(PropertyOf(GlobalProperty("Number"), "call")), VALUE_UNDEFINED);
    const RValue booleanCall = PropertyOf(GlobalProperty("Boolean"), "call");
    ASSERT_EQ(KIND_RValue(&booleanCall), VALUE_OBJECT);
    RValue functionPrototype;
    functionPrototype.pObj = JS_Standard_Builtin_Function_Prototype;
    functionPrototype.kind = VALUE_OBJECT;
    EXPECT_EQ(booleanCall.pObj, PropertyOf(functionPrototype, "call").pObj);

    // vt shows the built-in functions but no "global"; the global object's "global" is itself.
    const RValue vt = GlobalProperty("vt");
    ASSERT_EQ(KIND_RValue(&vt), VALUE_OBJECT);
    EXPECT_EQ(Kind(PropertyOf(vt, "global")), VALUE_UNDEFINED);
    EXPECT_EQ(Kind(PropertyOf(vt, "ds_map_create")), VALUE_OBJECT);
    EXPECT_EQ(Kind(PropertyOf(vt, "@@NewArray@@")), VALUE_OBJECT)
        << "the platform family registers the hooks";
    EXPECT_EQ(PropertyOf(vt, "c_orange").val, 4235519) << "built-in constants are copied onto vt";
    EXPECT_EQ(PropertyOf(vt, "c_orange").flags, uint32_t(VALUE_FLAG_ENUMERABLE));
    EXPECT_EQ(GlobalProperty("global").pObj, g_pGlobal);

    // The resource object: names to indices, a later kind winning a shared name.
    const RValue resource = GlobalProperty("resource");
    ASSERT_EQ(KIND_RValue(&resource), VALUE_OBJECT);
    EXPECT_EQ(PropertyOf(resource, "solo").val, 0);
    EXPECT_EQ(PropertyOf(resource, "helper").val, 1);
    EXPECT_EQ(PropertyOf(resource, "sky").val, 1);
    EXPECT_EQ(PropertyOf(resource, "clock").val, 2);
    EXPECT_EQ(PropertyOf(resource, "first").val, 0);
    EXPECT_EQ(PropertyOf(resource, "thing").val, 1)
        << "the room of that name, after object type 1 and script 0";
    EXPECT_EQ(PropertyOf(resource, "solo").flags, uint32_t(VALUE_FLAG_ENUMERABLE));
    EXPECT_EQ(PropertyOf(resource, "glow").val, 0) << "shaders come last";
    eAssetType type = eAssetType_Unknown;
    EXPECT_EQ(ResourceGetTypeIndex("glow", &type), 0);
    EXPECT_EQ(type, eAssetType_Shader);
    EXPECT_STREQ(ResourceGetName(0, eAssetType_Shader), "glow");

    // The objects work together: "a,b,c".split(",") joined by "+", and JSON text of an Array.
    OwnedValue text("a,b,c"), comma(","), plus("+"), parts, joined;
    CallMethod(text.v, "split", {comma.v}, parts);
    CallMethod(parts.v, "join", {plus.v}, joined);
    EXPECT_STREQ(RValue_Text(&joined.v), "a+b+c");
    OwnedValue json("[1,{\"a\":\"x\"}]"), parsed, printed;
    CallMethod(GlobalProperty("JSON"), "parse", {json.v}, parsed);
    CallMethod(GlobalProperty("JSON"), "stringify", {parsed.v}, printed);
    EXPECT_STREQ(RValue_Text(&printed.v), "[ 1.000000, { \"a\": \"x\" } ]");
}
} // namespace
