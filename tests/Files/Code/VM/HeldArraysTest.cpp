// An array or a camera a built-in resolved stays where it is while the built-in runs script code:
// an element's "valueOf" that grows or empties the array, or destroys the camera, is refused with
// an error naming the holder. So is a camera's own script that destroys the camera running it.
// Each case runs in both loops; the sanitizer sees a use of anything moved or freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Graphics/Camera.h"

namespace
{
using HeldArrays = BytecodeWorld;

std::string HeldGlobal(const std::string& name)
{
    return "push.v global." + name + "\n";
}

// A new struct whose "valueOf" is a method of script number `script`.
std::string ValueOfStruct(int script)
{
    return "push.i " + std::to_string(100000 + script) +
           "\nconv.i.v\ncall undef 0\ncall method 2\npush.s \"valueOf\"\nconv.s.v\ncall @@NewObject@@ 2\n";
}

// The methods, by script number: each does its harm, then answers 2.
enum HeldMethod
{
    kHeldUndef,
    kGrowsBySet,
    kEmpties,
    kDestroysCamera,
};

std::vector<AsmEntry> HeldMethods()
{
    const std::string two = PushNumber(2) + "ret.v";
    return {
        {"undef", 0, "ret"},
        {"growsBySet", 0,
         CallWith("array_set", {HeldGlobal("m"), PushNumber(999999), PushNumber(0)}) + "popz.v\n" + two},
        {"empties", 0, CallWith("array_resize", {HeldGlobal("m"), PushNumber(0)}) + "popz.v\n" + two},
        {"destroysCamera", 0, CallWith("camera_destroy", {HeldGlobal("cam")}) + "popz.v\n" + two},
    };
}

// global.m = an array of `length` zeros whose element 0 is a struct of method `method`.
std::string ArrayWithStruct(int length, HeldMethod method)
{
    return CallWith("array_create", {PushNumber(length), PushNumber(0)}) + "pop.v.v global.m\n" +
           CallWith("array_set", {HeldGlobal("m"), PushNumber(0), ValueOfStruct(method)}) + "popz.v\n";
}

const std::string kNewCamera = CallWith("camera_create", {}) + "pop.v.v global.cam\n";
} // namespace

TEST_F(HeldArrays, AnElementsConversionCannotMoveOrFreeTheArrayOrCameraTheRowHolds)
{
    const std::string identity = CallWith("matrix_build_identity", {});
    const struct
    {
        const char* name;
        std::string setUp;
        std::string call;
        const char* error; // what the refused change raises
    } cases[] = {
        {"multiplyFirst", ArrayWithStruct(16, kGrowsBySet),
         CallWith("matrix_multiply", {HeldGlobal("m"), identity}),
         "array_set: the array is in use by matrix_multiply"},
        {"multiplySecond", ArrayWithStruct(16, kGrowsBySet),
         CallWith("matrix_multiply", {identity, HeldGlobal("m")}),
         "array_set: the array is in use by matrix_multiply"},
        {"set", ArrayWithStruct(16, kGrowsBySet), CallWith("matrix_set", {PushNumber(2), HeldGlobal("m")}),
         "array_set: the array is in use by matrix_set"},
        {"stackPush", ArrayWithStruct(16, kGrowsBySet), CallWith("matrix_stack_push", {HeldGlobal("m")}),
         "array_set: the array is in use by matrix_stack_push"},
        {"transform", ArrayWithStruct(16, kGrowsBySet),
         CallWith("matrix_transform_vertex", {HeldGlobal("m"), PushNumber(1), PushNumber(2), PushNumber(3)}),
         "array_set: the array is in use by matrix_transform_vertex"},
        {"uniforms", ArrayWithStruct(8, kEmpties),
         CallWith("shader_set_uniform_f_array", {PushNumber(0), HeldGlobal("m")}),
         "array_resize: the array is in use by shader_set_uniform_f_array"},
        {"fog", ArrayWithStruct(4, kEmpties), CallWith("gpu_set_fog", {HeldGlobal("m")}),
         "array_resize: the array is in use by gpu_set_fog"},
        {"viewMat", kNewCamera + ArrayWithStruct(16, kDestroysCamera),
         CallWith("camera_set_view_mat", {HeldGlobal("cam"), HeldGlobal("m")}),
         "camera_destroy: the camera is in use by camera_set_view_mat"},
    };
    std::vector<AsmEntry> entries = HeldMethods();
    for (const auto& c : cases)
        entries.push_back({c.name, 0, c.setUp + c.call + "ret.v"});
    // What stayed: the array's length, and whether the camera still exists.
    entries.push_back({"length", 0, CallWith("array_length", {HeldGlobal("m")}) + "ret.v"});
    entries.push_back({"cameraLeft", 0, CallWith("camera_get_view_width", {HeldGlobal("cam")}) + "ret.v"});
    entries.push_back({"cleanUp", 0,
                       CallWith("matrix_stack_clear", {}) + "popz.v\n" +
                           CallWith("camera_destroy", {HeldGlobal("cam")}) + "ret.v"});
    ASSERT_TRUE(StartEntries(entries));

    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& c : cases)
        {
            const std::string answer = Run(c.name, {}, debugLoop);
            EXPECT_EQ(answer.rfind("error: ", 0), 0u) << c.name << ": " << answer;
            EXPECT_NE(answer.find(c.error), std::string::npos) << c.name << ": " << answer;
            const std::string length = Run("length", {}, debugLoop);
            EXPECT_TRUE(length == "real 16" || length == "real 8" || length == "real 4")
                << c.name << ": the array kept its length, " << length;
        }
        EXPECT_EQ(Run("cameraLeft", {}, debugLoop), "real 0") << "the camera is still there";
        Run("cleanUp", {}, debugLoop);
    }
}

TEST_F(HeldArrays, ACameraScriptCannotDestroyTheCameraRunningIt)
{
    std::vector<AsmEntry> entries = HeldMethods();
    const int beginScript = int(entries.size());
    entries.push_back({"begin", 0, CallWith("camera_destroy", {HeldGlobal("cam")}) + "ret.v"});
    entries.push_back({"make", 0,
                       kNewCamera +
                           CallWith("camera_set_begin_script", {HeldGlobal("cam"), PushNumber(beginScript)}) +
                           "popz.v\n" + HeldGlobal("cam") + "ret.v"});
    ASSERT_TRUE(StartEntries(entries));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        const std::string made = Run("make", {}, debugLoop);
        ASSERT_EQ(made.rfind("real ", 0), 0u) << made;
        const int32_t id = std::stoi(made.substr(5));
        CCamera* camera = g_CM.GetCamera(id);
        ASSERT_NE(camera, nullptr);
        g_fVMDebugLoop = debugLoop;
        // As a view's drawing does: the begin script, then the camera's matrices.
        std::string error;
        try
        {
            camera->Begin();
        }
        catch (const QXKSCException& e)
        {
            error = e.Message() ? e.Message() : "";
        }
        g_fVMDebugLoop = false;
        EXPECT_NE(error.find("camera_destroy: the camera is in use by the camera's begin script"),
                  std::string::npos)
            << error;
        EXPECT_EQ(g_CM.GetCamera(id), camera);
        camera->ApplyMatrices();
        g_CM.DestroyCamera(id);
        EXPECT_EQ(g_CM.GetCamera(id), nullptr);
    }
}
