// The script-argument sweep where script code runs outside the arguments the call gate sees: the
// struct inside its argument, and structs whose methods are freeing built-ins
// (Files/Function/Sweep/ScriptArgumentSweep.h says what the sweep does). A program of its own, so
// that it runs beside the other sweeps.
#include "Files/Function/Sweep/ScriptArgumentSweep.h"

TEST(BuiltinSweep, EveryRowTakesTheStructInsideAnArrayAContainerOrAStructWhoseMethodsAlsoResizeIt)
{
    using namespace argument_sweep;
    g_swept = SweptCall{};
    ScriptArgumentSweep sweep(HostileForm::Carried);
    const int64_t made = sweep.Run();
    EXPECT_GT(made, 0);
    // Rows that read into what carries the struct ran its methods, which changed it: few rows
    // read into an array or a container, so most calls never reach the struct.
    EXPECT_GT(g_swept.ran, 20);
    EXPECT_GT(g_swept.changed, 20);
    std::fprintf(stderr, "%lld calls, %lld method runs, %lld raised\n", static_cast<long long>(made),
                 static_cast<long long>(g_swept.ran), static_cast<long long>(g_swept.raised));
}

TEST(BuiltinSweep, EveryRowTakesAStructWhoseMethodsAreFreeingBuiltins)
{
    using namespace argument_sweep;
    g_swept = SweptCall{};
    ScriptArgumentSweep sweep(HostileForm::BuiltinMethod);
    EXPECT_GT(sweep.Run(), 0);
}
