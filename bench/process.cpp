/*
 * Gives the benchmark's processes a shared clock, a median, memory and CPU readings from /proc and
 * getrusage, a text form for figures passed between processes, and two ways to start a child
 * program. Run spawns a program, reads its standard output until end of file, then reaps it with
 * wait4 so the child's rusage comes back with its status. Background spawns a helper and returns
 * only after it writes its first byte; its destructor sends SIGTERM and reaps it.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For {4,1,3,2}, sorted to 1,2,3,4, n is 4, so the result is (2+3)/2 = 2.5; for three values
    // it is the one at index 1.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Memory MemoryNow()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long long kb = 0;
        // A field missing from the file stays 0.
        if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kb) == 1)
            memory.residentKb = kb;
        else if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kb) == 1)
            memory.peakKb = kb;
    }
    return memory;
}

void ResetPeak()
{
    // "5" resets the high-water mark (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The microsecond sum may pass a million; scaling it by 1e-6 still adds it correctly.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double CpuSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks: the fields counted here start after its ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping ") " makes the first token field 3, so utime and stime (fields 14 and 15, in clock
    // ticks) are counted from there; an unreadable file gives empty text and returns 0 above.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

std::string FormatFigures(const Figures& figures)
{
    std::ostringstream out;
    // Seventeen significant digits let ParseFigures' stod read back the same double.
    out.precision(17);
    for (const auto& [name, value] : figures)
        out << name << '=' << value << ' ';
    return out.str();
}

Figures ParseFigures(const std::string& line)
{
    Figures figures;
    std::istringstream in(line);
    std::string pair;
    while (in >> pair) {
        const std::size_t eq = pair.find('=');
        // Tokens without '=' are skipped; a repeated name keeps its last value; a value stod
        // cannot read throws.
        if (eq != std::string::npos)
            figures[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
    }
    return figures;
}

bool Finished::succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

namespace {

std::vector<char*> argumentsOf(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return args;
}

} // namespace

Finished Run(const std::vector<std::string>& argv, bool discardOutput)
{
    std::vector<char*> args = argumentsOf(argv);
    int pipeFds[2] = {-1, -1};
    if (!discardOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    Finished finished;
    pid_t pid = 0;
    finished.started = MonotonicSeconds();
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must close, or the read below never sees end of file.
    if (!discardOutput)
        close(pipeFds[1]);
    if (error != 0) {
        if (!discardOutput)
            close(pipeFds[0]);
        throw std::runtime_error(argv[0] + ": " + std::strerror(error));
    }
    if (!discardOutput) {
        char buffer[4096];
        // Reading to end of file before waiting keeps a child that fills the pipe from blocking;
        // EINTR retries, any other error ends the capture early.
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                finished.output.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }
    // wait4 also fills the child's rusage.
    while (wait4(pid, &finished.status, 0, &finished.usage) < 0 && errno == EINTR) {
    }
    finished.seconds = MonotonicSeconds() - finished.started;
    return finished;
}

Background::Background(const std::vector<std::string>& argv)
{
    std::vector<char*> args = argumentsOf(argv);
    int pipeFds[2] = {-1, -1};
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char first = 0;
    // Any first byte counts as the helper being ready.
    const bool spoke = error == 0 && read(pipeFds[0], &first, 1) == 1;
    close(pipeFds[0]);
    if (!spoke) {
        // A helper that exits without writing is reaped before the throw.
        if (error == 0)
            waitpid(pid_, nullptr, 0);
        throw std::runtime_error(argv[0] + " did not start");
    }
}

Background::~Background()
{
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}
