#pragma once
// For the sanitizer build's cases that show the leak check reports a block: make the leak, then
// end the process so that the check at exit runs (in a death test's child).
#include <cstdlib>
#include <thread>

// Runs `leak` on a thread of its own, then ends the process with status 0. The leak check scans
// the stacks of running threads only, so a copy of a dropped block's address left in a stale slot
// of the finished thread's stack keeps nothing reachable, where one on this thread's stack could.
template <typename Leak> [[noreturn]] void LeakOnItsOwnThreadAndExit(Leak leak)
{
    std::thread(leak).join();
    std::exit(0);
}
