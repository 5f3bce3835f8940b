#pragma once
// What the benchmarks that start a side of their measurement as a process of its own share: the
// path of this program, the exec of a child's arguments, and SDL's offscreen driver when there is
// no display.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// The path of the running program ("" when /proc cannot tell it).
inline std::string SelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

// In a forked child: runs `args` (the program's path first); exits with 127 when it cannot.
[[noreturn]] inline void ExecChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Without a display (and without a driver chosen by the caller), SDL runs on its offscreen driver;
// the children inherit the choice.
inline void UseOffscreenVideoWithoutDisplay()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
