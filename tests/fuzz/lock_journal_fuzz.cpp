// The reader of a lock-password change's journal, left in the data folder by a run that was cut short: the record
// of the change (enciphered as lib.dat is; the harness enciphers the input, so that the fuzzer explores the text
// under it) and a file of trailers being written. A journal that cannot be read is an error, never a crash.
#include "FuzzFiles.h"
#include "LockChangeJournal.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "clsRC4.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <memory>

namespace {

// One configuration of one library, its data folder under the fuzz folder.
TConfigBO& configuration()
{
    static const std::unique_ptr<TConfigBO> config = [] {
        fuzzfiles::application();
        const QString program = fuzzfiles::folder() + QStringLiteral("program/");
        const QString data = fuzzfiles::folder() + QStringLiteral("data/");
        QDir().mkpath(program);
        QDir().mkpath(data);
        auto made = std::make_unique<TConfigBO>(
            TConfigHostFolders{[program] { return program; }, [data](const QString&) { return data; }});
        auto vo = std::make_shared<TConfigVO>();
        vo->setProductName(QStringLiteral("Fuzz"));
        vo->setIsWordLib(true);
        vo->setLibIndex(1);
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(QStringLiteral("Library"));
        lib->setRootFolder(fuzzfiles::folder() + QStringLiteral("library"));
        vo->libList().append(lib);
        made->saveConfigVO(vo);
        if (!QFile::copy(data + QStringLiteral("lib.dat"), program + QStringLiteral("lib.dat")))
            std::abort();
        return made;
    }();
    return *config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LockChangeJournal journal(configuration());
    // The first two bytes tell how much of the rest is the record; what follows is the trailers file.
    const size_t length = size < 2 ? 0 : qMin<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const size_t at = size < 2 ? size : 2;
    QByteArray record(reinterpret_cast<const char*>(data + at), qsizetype(length));
    clsRC4().EncryptByte(record, settings().configKeyText);
    const QString folder = QFileInfo(journal.path()).path() + QLatin1Char('/');
    fuzzfiles::write(QStringLiteral("data/lockchange.dat"), record);
    fuzzfiles::write(QStringLiteral("data/lockchange-1.tails"), data + at + length, size - at - length);
    if (folder != fuzzfiles::folder() + QStringLiteral("data/"))
        std::abort();
    try {
        (void)journal.read();
    } catch (const win::Error&) {
    }
    try {
        (void)journal.trailers();
    } catch (const win::Error&) {
    }
    return 0;
}
