// The script-argument sweep in its first context: the struct is the argument itself
// (ScriptArgumentSweep.h says what the sweep does).
#include "Files/Function/Sweep/ScriptArgumentSweep.h"

TEST(BuiltinSweep, EveryRowTakesAStructWhoseMethodsFreeEverythingGrowTheScratchAreaReenterAndRaise)
{
    using namespace argument_sweep;
    ScriptArgumentSweep sweep;
    const int64_t made = sweep.Run();
    EXPECT_GT(made, 0);
    // The methods ran, grew the scratch area and raised in the nested call, in most calls: the
    // sweep reached what it sweeps.
    EXPECT_GT(g_swept.ran, made / 2);
    EXPECT_GT(g_swept.grown, made / 4);
    EXPECT_GT(g_swept.raised, made / 4);
    std::fprintf(stderr, "%lld calls, %lld method runs, %lld grew the scratch area, %lld raised\n",
                 static_cast<long long>(made), static_cast<long long>(g_swept.ran),
                 static_cast<long long>(g_swept.grown), static_cast<long long>(g_swept.raised));
}
