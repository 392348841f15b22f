// bench_driver <task> <args...>: runs one task once and prints "seconds <s> maxrss_kb <kb>".
// Each task lives in its own file and registers itself in tasks().
#include "Tasks.h"
#include "win/MainGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

// A function-local static is built on first use, so registrations made by other files' static
// initializers find the map ready whatever order those files start in.
std::map<std::string, Task>& tasks()
{
    static std::map<std::string, Task> all;
    return all;
}

static int runMain(int argc, char** argv)
{
    // A missing or unknown task name lists every registered task, in name order since the map is
    // sorted, and exits with 2.
    if (argc < 2 || !tasks().count(argv[1])) {
        std::fprintf(stderr, "usage: bench_driver <task> args...; tasks:");
        for (const auto& [name, task] : tasks())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Task& task = tasks()[argv[1]];
    std::unique_ptr<QCoreApplication> app;
    // The platform variable must be set before the application object exists to take effect.
    if (task.needsWidgets) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The clock starts after the application is built, so "seconds" covers the task body alone.
    QElapsedTimer timer;
    timer.start();
    const int rc = task.body(args);
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    // ru_maxrss is the peak for the whole process, start-up included.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.4f maxrss_kb %ld\n", seconds, usage.ru_maxrss);
    return rc;
}

int main(int argc, char** argv)
{
    return win::guardedMain("bench_driver", [&] { return runMain(argc, argv); });
}
