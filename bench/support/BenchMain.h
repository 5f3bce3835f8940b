#pragma once
// The part of main every benchmark program shares: the runner's start-up services installed
// (Run_InstallHooks, as the runner has them), then the benchmarks the command line selects run
// with `reporter`, which keeps their times for the program's closing ratios.
#include <benchmark/benchmark.h>

#include "bench/support/RatioReporter.h"
#include "Files/Run/Run_Hooks.h"

// False when the command line holds an argument the benchmark library does not know (main then
// returns 1).
inline bool RunBenchmarks(int& argc, char** argv, RatioReporter& reporter)
{
    Run_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
