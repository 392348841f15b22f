// The Office host as a person meets it: its start, and a library document opened from the pane's road (the
// add-in's automation object, which the pane's Open button takes too). Hosts are the build's OfficeHost in
// processes of their own, with the add-ins that the registry of $WIN_REGISTRY_ROOT names.
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "Tasks.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "crypt/Rc4.h"
#include "office/PasswordEnvelope.h"
#include "win/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

namespace {

const QString kWord = QStringLiteral("Word.Application");

// Starts the host and waits, looking every few milliseconds, until its application answers on the bus.
com::Object startHost(QProcess& host, const QString& bin, const QStringList& options)
{
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(bin + QStringLiteral("/OfficeHost"), QStringList{QStringLiteral("word")} + options);
    while (host.state() != QProcess::NotRunning) {
        try {
            return com::getObject(kWord);
        } catch (const win::Error&) {
            host.waitForFinished(2);
        }
    }
    return {};
}

void endHost(QProcess& host, const com::Object& app)
{
    try {
        app.call(QStringLiteral("Quit"));
    } catch (const win::Error&) {
        // The host may end before it answers.
    }
    if (!host.waitForFinished(20000))
        host.kill();
    host.waitForFinished(5000);
}

} // namespace

// host-library <bin> <plain root> <encrypted root> <lock> <MB>: the user's configuration with a plain library (1)
// and one encrypted under <lock> (2), each holding Big.doc with the same content of <MB> megabytes.
static TaskRegistration library("host-library", [](const QStringList& args) {
    const QString bin = args.value(0) + QLatin1Char('/');
    TConfigBO config(TConfigHostFolders{[bin] { return bin; }, {}});
    auto vo = config.getConfigVO()->clone();
    vo->libList().clear();
    for (int i = 0; i < 2; ++i) {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(i == 0 ? QStringLiteral("Plain") : QStringLiteral("Locked"));
        lib->setRootFolder(args.value(1 + i));
        lib->setIsEncrypted(i == 1);
        lib->setOpenPassword(i == 1 ? args.value(3) : QString());
        vo->libList().append(lib);
        QDir().mkpath(args.value(1 + i));
    }
    vo->setLibIndex(1);
    vo->setIsCrypt(true);
    config.saveConfigVO(vo);
    QByteArray content(args.value(4).toInt() * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    // A compound file, as Word's own documents are.
    content.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    QFile plain(args.value(1) + QStringLiteral("/Big.doc"));
    if (!plain.open(QIODevice::WriteOnly) || plain.write(content) != content.size())
        return 1;
    plain.close();
    TCryptVO record;
    record.islibrary = true;
    record.password = QStringLiteral("BENCHDOCUMENT");
    record.openPassword = record.decryptPassword = args.value(3);
    record.canCopy = record.canFormat = record.canPrint = record.canSave = record.canSaveas = record.canUpdate = true;
    const QString sealed = args.value(2) + QStringLiteral("/../sealed.tmp");
    QFile body(sealed);
    const QByteArray envelope = office::PasswordEnvelope::seal(content, record.password);
    if (!body.open(QIODevice::WriteOnly) || body.write(envelope) != envelope.size())
        return 1;
    body.close();
    TCryptBO().EncryptFile(sealed, args.value(2) + QStringLiteral("/Big.doc"), record);
    QFile::remove(sealed);
    return 0;
});

// host-open <bin> <library number> <lock>: in a headless host with the add-in, the time from the open request
// of \Big.doc to the document standing open ("op_seconds").
static TaskRegistration open("host-open", [](const QStringList& args) {
    QProcess host;
    const com::Object app = startHost(host, args.value(0), {QStringLiteral("--headless")});
    if (app.isNull())
        return 1;
    com::Object addin;
    for (const QVariant& item : app.getObject(QStringLiteral("COMAddIns")).items()) {
        const com::Object entry = com::toObject(item);
        if (entry.get(QStringLiteral("ProgId")).toString() == QLatin1String("Dossara.DossaraConnector"))
            addin = com::toObject(entry.get(QStringLiteral("Object")));
    }
    if (addin.isNull()) {
        std::fprintf(stderr, "the host has no add-in\n");
        endHost(host, app);
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    addin.call(QStringLiteral("DoOpen"), {QStringLiteral("\\Big.doc"), args.value(1).toInt(), args.value(2)});
    const bool opened = app.getObject(QStringLiteral("Documents")).get(QStringLiteral("Count")).toInt() == 1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    endHost(host, app);
    if (!opened) {
        std::fprintf(stderr, "the document did not open\n");
        return 1;
    }
    std::printf("op_seconds %.4f\n", seconds);
    return 0;
});

// host-start <bin>: a shown host started as a person starts it, until its application answers ("op_seconds").
static TaskRegistration start("host-start", [](const QStringList& args) {
    QElapsedTimer timer;
    timer.start();
    QProcess host;
    const com::Object app = startHost(host, args.value(0), {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (app.isNull())
        return 1;
    endHost(host, app);
    std::printf("op_seconds %.4f\n", seconds);
    return 0;
});

// host-decipher <MB>: the two decipher passes an encrypted library's document needs over <MB> megabytes in memory,
// one under the library's key and one under the working copy's document password, as the floor of its open
// beside a plain one ("op_seconds").
static TaskRegistration decipher("host-decipher", [](const QStringList& args) {
    QByteArray content(args.value(0).toInt() * 1024 * 1024, '\0'); // touched before the clock starts
    const QByteArray libraryKey("bench-lock library body key");
    const QByteArray documentKey(32, 'k');
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& key : {libraryKey, documentKey}) {
        wincrypt::Rc4 rc4(reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size()));
        rc4.process(content.data(), std::size_t(content.size()));
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("op_seconds %.4f\nchecksum %d\n", seconds, int(content[content.size() / 2]));
    return 0;
});
