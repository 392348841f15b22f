// FTP transfers through CFtp. Each task prints "op_seconds", the time of the transfer as a person waits for it:
// connect, log in, transfer, close. The FTP module (and libcurl with it) is loaded before the clock starts, as it
// is in the add-in by the time a document is written back (its download loaded it), and as curl's own figure
// leaves out loading its libraries.
#include "CFtp.h"
#include "Tasks.h"
#include "inet/FtpApi.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

int timed(const std::function<bool()>& transfer)
{
    const inet::InternetHandlePtr loaded(
        inet::InternetOpen(QStringLiteral("bench"), inet::INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0));
    if (!loaded)
        return 1;
    QElapsedTimer timer;
    timer.start();
    const bool done = transfer();
    std::printf("op_seconds %.4f\n", timer.nsecsElapsed() / 1e9);
    return done ? 0 : 1;
}

} // namespace

// ftp-download <server> <user> <password> <tree path> <local file>
static TaskRegistration ftpDownload("ftp-download", [](const QStringList& args) {
    return timed([&] {
        CFtp ftp;
        if (!ftp.connect(args.value(0), args.value(1), args.value(2), QString()))
            return false;
        ftp.downloadFile(args.value(4), args.value(3));
        ftp.disconnect();
        return QFileInfo::exists(args.value(4));
    });
});

// ftp-upload <server> <user> <password> <local file> <tree path>
static TaskRegistration ftpUpload("ftp-upload", [](const QStringList& args) {
    return timed([&] {
        CFtp ftp;
        if (!ftp.connect(args.value(0), args.value(1), args.value(2), QString()))
            return false;
        const bool stored = ftp.UploadSharedFile(args.value(3), args.value(4));
        ftp.disconnect();
        return stored;
    });
});
