#include "win/MainGuard.h"

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Every test program runs with a real application object (widgets on the offscreen platform), so that
// message-loop passes, timers and widgets behave as in the programs.
int runMain(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

pid_t g_test = 0;

void forwardSignal(int signal)
{
    if (g_test > 0)
        ::kill(g_test, signal);
}

// The processes whose parent is this one, read from /proc.
std::vector<pid_t> children()
{
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE* file = entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? std::fopen(path.c_str(), "re") : nullptr;
        if (!file)
            continue;
        char text[1024] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
        const char* end = nullptr;
        for (size_t i = 0; i < n; ++i)
            if (text[i] == ')')
                end = text + i;
        int parent = 0;
        if (end && std::sscanf(end + 1, " %*c %d", &parent) == 1 && parent == self)
            out.push_back(pid_t(std::atoi(entry->d_name)));
    }
    ::closedir(proc);
    return out;
}

// Runs the test program in a child and stays its parent and the reaper of everything it starts: servers and
// hosts, even those started detached, end with the test however it ends (a halt, a crash, a kill), so that none
// lives on holding the test runner's output open or answering the next test's calls.
void superviseTest()
{
    const pid_t supervisor = ::getpid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    g_test = ::fork();
    if (g_test < 0) {
        std::perror("fork");
        ::_exit(2);
    }
    if (g_test == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != supervisor)
            ::_exit(2);
        return;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        std::signal(signal, forwardSignal);
    int status = 0;
    for (;;) {
        int childStatus = 0;
        const pid_t ended = ::waitpid(-1, &childStatus, 0);
        if (ended == g_test) {
            status = childStatus;
            break;
        }
        if (ended < 0 && errno != EINTR)
            break;
    }
    // What the test left running, then what that leaves behind in turn, until nothing is left.
    for (;;) {
        for (const pid_t child : children())
            ::kill(child, SIGKILL);
        const pid_t ended = ::waitpid(-1, nullptr, 0);
        if (ended < 0 && errno != EINTR)
            break;
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

int main(int argc, char** argv)
{
    superviseTest(); // returns in the test process only
    return win::guardedMain("tests", [&] { return runMain(argc, argv); });
}
