// Library storage over a local folder: the whole tree load and the document count. Each task runs its
// operation `repeat` times (default 1) and prints "op_seconds <best>", the best time of the operation alone,
// without the program's start and the configuration's set-up.
#include "TConfigBO.h"
#include "PaneTree.h"
#include "TLibraryBO.h"
#include "Tasks.h"
#include "controls/TreeView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

struct Library
{
    QTemporaryDir folders;
    std::unique_ptr<TConfigBO> config;
    std::unique_ptr<TLibraryBO> library;
};

// A configuration with one local library at `root`, every kind shown, written into a folder of its own.
std::unique_ptr<Library> openLibrary(const QString& root)
{
    auto lib = std::make_unique<Library>();
    const QString folder = lib->folders.path() + "/";
    lib->config = std::make_unique<TConfigBO>(
        TConfigHostFolders{[folder] { return folder; }, [folder](const QString&) { return folder; }});
    auto vo = std::make_shared<TConfigVO>();
    vo->setProductName("Bench");
    vo->setIsWordLib(true);
    vo->setIsExcelLib(true);
    vo->setIsPowerPointLib(true);
    vo->setLibIndex(1);
    auto record = std::make_shared<TConfigLibVO>();
    record->setName("Bench");
    record->setRootFolder(root);
    vo->libList().append(record);
    lib->config->saveConfigVO(vo);
    lib->library = std::make_unique<TLibraryBO>(*lib->config, ChangeFilePasswordFn{});
    return lib;
}

template <typename Op> int timed(const QStringList& args, Op op)
{
    const int repeat = std::max(1, args.value(1, "1").toInt());
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        op();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    std::printf("op_seconds %.4f\n", best);
    return 0;
}

TaskRegistration loadTree(
    "library-load-tree",
    [](const QStringList& args) {
        auto lib = openLibrary(args.value(0));
        controls::TreeView tree;
        int nodes = 0;
        const int rc = timed(args, [&] {
            LoadTree(*lib->library, *lib->config->curLib(), tree);
            nodes = tree.Nodes().Count();
        });
        std::printf("nodes %d\n", nodes);
        return rc;
    },
    true);

// The resident memory of the process now, in KB.
long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// library-first-fill <root>: the pane's first fill of a tree that is shown, painted at its end, as a person
// waits for it ("op_seconds"), and the memory it added per document ("kb_per_document").
TaskRegistration firstFill(
    "library-first-fill",
    [](const QStringList& args) {
        auto lib = openLibrary(args.value(0));
        controls::TreeView tree;
        tree.resize(300, 800);
        tree.show();
        QCoreApplication::processEvents();
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        LoadTree(*lib->library, *lib->config->curLib(), tree);
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint32 documents = std::max(1, lib->library->getLibSize(*lib->config->curLib()));
        std::printf("op_seconds %.4f\nnodes %d\nkb_per_document %.3f\n", seconds, tree.Nodes().Count(),
                    double(residentKb() - before) / documents);
        return 0;
    },
    true);

TaskRegistration libSize("library-size", [](const QStringList& args) {
    auto lib = openLibrary(args.value(0));
    qint32 count = 0;
    const int rc = timed(args, [&] { count = lib->library->getLibSize(*lib->config->curLib()); });
    std::printf("documents %d\n", count);
    return rc;
});

} // namespace
