// The lock-password change over a local library of encrypted documents.
#include "LockChangeRun.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "Tasks.h"
#include "controls/MessageBox.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kLock = QStringLiteral("lock");
const QString kOther = QStringLiteral("other");

} // namespace

// rekey-make <root> <documents> <KB>: encrypted documents under the lock password "lock", 100 to a folder.
static TaskRegistration make("rekey-make", [](const QStringList& args) {
    const QString root = args.value(0);
    const int count = args.value(1).toInt();
    QByteArray body(args.value(2).toInt() * 1024, Qt::Uninitialized);
    TCryptBO bo;
    TCryptVO vo;
    vo.islibrary = true;
    vo.password = QStringLiteral("BENCHMARKKEY");
    vo.openPassword = vo.decryptPassword = kLock;
    QDir().mkpath(root);
    const QString plain = root + QStringLiteral("/../rekey-plain.tmp");
    for (int i = 0; i < count; ++i) {
        for (char& c : body)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        QFile out(plain);
        if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
            return 1;
        out.close();
        const QString folder = QStringLiteral("%1/Folder %2").arg(root).arg(i / 100, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        bo.EncryptFile(plain, QStringLiteral("%1/Document %2.doc").arg(folder).arg(i), vo);
    }
    QFile::remove(plain);
    return 0;
});

// rekey-change <root> <data folder>: one change of the library's lock password between "lock" and "other", as
// the Password button makes it: the journal, every document's trailer, the flush of the file system and the
// record, so that nothing of the change is left to do when it returns. The configuration lives in the data
// folder (made at the first run), so that each run changes what the last one left. Prints "op_seconds".
static TaskRegistration change(
    "rekey-change",
    [](const QStringList& args) {
        const QString folder = args.value(1) + QLatin1Char('/');
        QDir().mkpath(folder);
        TConfigBO config(TConfigHostFolders{[folder] { return folder; }, [folder](const QString&) { return folder; }});
        if (!QFile::exists(folder + QStringLiteral("lib.dat"))) {
            auto vo = std::make_shared<TConfigVO>();
            vo->setProductName("Bench");
            vo->setIsWordLib(true);
            vo->setLibIndex(1);
            auto lib = std::make_shared<TConfigLibVO>();
            lib->setName("Bench");
            lib->setRootFolder(args.value(0));
            lib->setIsEncrypted(true);
            lib->setOpenPassword(kLock);
            vo->libList().append(lib);
            config.saveConfigVO(vo);
        }
        controls::MessageBoxAnswers answers;
        const QString current = config.getConfigVO()->libList()[0]->openPassword();
        const QString next = current == kLock ? kOther : kLock;
        QElapsedTimer timer;
        timer.start();
        if (RunLockPasswordChange(config, 1, current, next) != LockChangeResult::Completed) {
            std::fprintf(stderr, "the change did not complete: %s\n", qPrintable(answers.texts().join('|')));
            return 1;
        }
        std::printf("op_seconds %.4f\n", timer.nsecsElapsed() / 1e9);
        return 0;
    },
    true);

// rekey-reference <root> <journal file>: the work a change needs at its least, done plainly: every document
// opened once, its last 512 bytes read, a journal of each document's path and end written and flushed before
// the first write, each end written back where it stands, and one flush of the file system. Prints
// "op_seconds".
static TaskRegistration reference(
    "rekey-reference",
    [](const QStringList& args) {
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<QByteArray> paths;
        QDirIterator it(args.value(0), {QStringLiteral("*.doc")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.push_back(QFile::encodeName(it.next()));
        std::vector<int> fds(paths.size(), -1);
        std::vector<QByteArray> ends(paths.size());
        std::vector<qint64> at(paths.size());
        QByteArray journal;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            fds[i] = ::open(paths[i].constData(), O_RDWR | O_CLOEXEC);
            struct stat st{};
            if (fds[i] < 0 || ::fstat(fds[i], &st) != 0)
                return 1;
            ends[i].resize(std::min<qint64>(512, st.st_size));
            at[i] = st.st_size - ends[i].size();
            if (::pread(fds[i], ends[i].data(), ends[i].size(), at[i]) != ends[i].size())
                return 1;
            journal += paths[i] + '\0' + ends[i];
        }
        const int out =
            ::open(QFile::encodeName(args.value(1)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::write(out, journal.constData(), journal.size()) != journal.size() || ::fsync(out) != 0)
            return 1;
        ::close(out);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (::pwrite(fds[i], ends[i].constData(), ends[i].size(), at[i]) != ends[i].size())
                return 1;
            ::close(fds[i]);
        }
        const int any = ::open(QFile::encodeName(args.value(0)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (any < 0 || ::syncfs(any) != 0)
            return 1;
        ::close(any);
        std::printf("op_seconds %.4f\n", timer.nsecsElapsed() / 1e9);
        return 0;
    },
    true);
