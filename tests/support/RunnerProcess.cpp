/*
 * Runs a program as a forked child, then loops in the parent: it drains standard output, sends
 * SIGTERM for games that have entered their loop, and reaps the child for its status and memory
 * use. Standard error goes straight to a file that is read after the child has gone, so a single
 * pipe needs polling. Output read, or a change in the watched text's size, renews one progress
 * time, and its age decides when the child is killed. The twin run is a preset over the same
 * function.
 */
#include "support/RunnerProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

extern char** environ;

namespace
{
// The test's environment with `extra` entries replacing those of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        // The name keeps its '=', so "HOME=/root" gives "HOME=", which an extra "HOME=/tmp"
        // replaces and "HOMEDIR=/x" does not.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : extra)
            replaced = replaced || own.compare(0, name.size(), name) == 0;
        if (!replaced) entries.push_back(text);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged until execve; the closing
// null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

size_t Occurrences(const std::string& text, const std::string& line)
{
    size_t count = 0;
    // The search resumes behind each match, so matches do not overlap: "aa" occurs twice in
    // "aaaa".
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ProcessOutcome RunProcess(const std::string& program, const ProcessRun& run, const TempFolder& folder)
{
    ProcessOutcome outcome;
    const std::string errPath = folder / "stderr.txt";
    // Everything the child needs is made before the fork: between fork and exec it only calls
    // what is safe there.
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<std::string> environmentTexts = Environment(run.environment);
    std::vector<char*> envp = Pointers(environmentTexts);
    const bool dropPrivileges = run.unprivileged && geteuid() == 0;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);

    int out[2];
    // Close-on-exec keeps these descriptors out of the new program; the copies dup2 puts on 1 and
    // 2 lack the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0) return outcome;
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed open counts as a failed fork, so both share the clean-up below and return status
    // -1.
    const pid_t pid = err < 0 ? -1 : fork();
    if (pid == 0)
    {
        dup2(out[1], 1);
        dup2(err, 2);
        // The child starts as a shell would start it: SIGPIPE at its default, SIGTERM blocked.
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &blocked, nullptr);
        // Groups and gid go before uid: once setuid gives up root, the other two would be refused.
        if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        const rlimit cap{run.addressSpaceBytes, run.addressSpaceBytes};
        if (run.addressSpaceBytes > 0 && setrlimit(RLIMIT_AS, &cap) != 0) _exit(125);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent's copy of the write end must go, or the pipe would not report its end when the
    // child exits.
    close(out[1]);
    if (err >= 0) close(err);
    if (pid < 0)
    {
        close(out[0]);
        return outcome;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastProgress = Clock::now();
    bool outputOpen = true;
    size_t closed = 0, watchedSize = 0;
    int status = 0;
    rusage usage{};
    for (;;)
    {
        if (outputOpen)
        {
            pollfd reading{out[0], POLLIN, 0};
            // The 20 ms limit keeps the file, signal and stall checks below running while the
            // child is silent.
            if (poll(&reading, 1, 20) > 0)
            {
                char buffer[4096];
                // Never reads past the limit: with `outputBytes` 1, one byte is taken and the pipe
                // is closed.
                const size_t room = std::min(sizeof buffer, run.outputBytes - outcome.out.size());
                const ssize_t got = read(out[0], buffer, room);
                if (got > 0)
                {
                    outcome.out.append(buffer, size_t(got));
                    lastProgress = Clock::now();
                }
                if (got <= 0 || outcome.out.size() >= run.outputBytes)
                {
                    close(out[0]);
                    outputOpen = false;
                }
            }
        }
        else
        {
            usleep(20000);
        }
        const std::string watched = run.watchFile.empty() ? outcome.out : ReadWholeFile(run.watchFile);
        if (watched.size() != watchedSize)
        {
            watchedSize = watched.size();
            lastProgress = Clock::now();
        }
        bool closeable = true;
        if (!run.closeAfterFile.empty())
        {
            std::error_code missing;
            const uintmax_t size = std::filesystem::file_size(run.closeAfterFile, missing);
            closeable = !missing && size >= run.closeAfterBytes;
        }
        // `closed` counts the signals sent, so a game whose line appears before `closeable` holds
        // is signalled on a later pass.
        for (; closeable && closed < Occurrences(watched, kLoopEntered); ++closed)
            kill(pid, SIGTERM);
        // With the output still open the child's exit shows as its end; read to it first.
        if (!outputOpen && wait4(pid, &status, WNOHANG, &usage) == pid) break;
        if (Clock::now() - lastProgress > std::chrono::seconds(run.stallSeconds))
        {
            outcome.stalled = true;
            kill(pid, SIGKILL);
            if (outputOpen) close(out[0]);
            // Waits without WNOHANG, since SIGKILL cannot be ignored and the child must still be
            // reaped.
            wait4(pid, &status, 0, &usage);
            break;
        }
    }
    // A child ended by SIGKILL (9) reports 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.err = ReadWholeFile(errPath);
    return outcome;
}

std::string RunnerWithoutSanitizer()
{
    if (const char* named = std::getenv("QX_RELEASE_RUNNER")) return named;
#if defined(QX_ASAN)
    return "";
#else
    return std::string(QX_BIN_DIR) + "/runner";
#endif
}

ProcessOutcome RunTwinGame(const TempFolder& folder, std::vector<std::string> environment)
{
    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios"};
    run.environment = std::move(environment);
    // Nothing here creates "never"; an unreadable file reads as "", so no loop line is found, even
    // if the twin prints one.
    run.watchFile = folder / "never";
    return RunProcess(std::string(QX_BIN_DIR) + "/runner_twin", run, folder);
}
