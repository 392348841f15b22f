// The FTP functions as the programs link them: each loads the FTP module (and with it libcurl) on the first call
// and calls the module's own. A program that never reaches an FTP library loads neither.
#include "FtpModule.h"

#include "win/Process.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace inet {
namespace {

// What the one attempt to load the module left: the function table, or null with the reason in
// error.
struct Module
{
    const FtpFunctions* functions = nullptr;
    QString error; // why it could not be loaded
};

// The module sits in the program folder beside the platform libraries. Asked for by name only, it is searched
// along the library path of whoever calls dlopen, which is not the caller's own under a sanitizer.
void* openBesideThePlatform()
{
    // dladdr on the address of a platform function names the shared object that holds it; the
    // module is then looked for in that object's folder.
    Dl_info platform{};
    if (!::dladdr(reinterpret_cast<void*>(&win::StartProgram), &platform) || !platform.dli_fname)
        return nullptr;
    // The path is decoded and re-encoded with the file system's encoding, so a folder name outside
    // ASCII still reaches dlopen intact.
    const QString path = QFileInfo(QFile::decodeName(platform.dli_fname)).absolutePath() + QLatin1Char('/') +
                         QLatin1String(kFtpModuleFile);
    // RTLD_NOW resolves all of the module's symbols at load time, so a missing one fails here
    // rather than at a later call, and RTLD_LOCAL keeps them out of the global symbol namespace.
    return ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

// Loaded once and kept until the process ends: the handles it gave out live on in the callers.
const Module& module()
{
    // A function-local static is set up once even with several threads calling, and a failed load
    // is kept as it is: later calls never try again.
    static const Module loaded = [] {
        Module out;
        void* handle = openBesideThePlatform();
        // Fallback: the plain file name, looked up along the normal library search path.
        if (!handle)
            handle = ::dlopen(kFtpModuleFile, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror gives the reason of the last failing dlopen, the plain-name one when both
            // failed.
            out.error = QString::fromLocal8Bit(::dlerror());
            return out;
        }
        using Entry = const FtpFunctions* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kFtpFunctionsEntry));
        const FtpFunctions* functions = entry ? entry() : nullptr;
        // The size is the only check on the table: a module whose sizeof(FtpFunctions) differs is
        // refused, as is one with no entry point or a null table.
        if (!functions || functions->size != sizeof(FtpFunctions)) {
            out.error = QStringLiteral("%1 is not the FTP module of this program").arg(QLatin1String(kFtpModuleFile));
            return out;
        }
        out.functions = functions;
        return out;
    }();
    return loaded;
}

// Read once: an upload calls through here for every 100-byte block.
const FtpFunctions* functions()
{
    // Caches the pointer in its own static so each call skips the module lookup; it stays null for
    // good when loading failed.
    static const FtpFunctions* const loaded = module().functions;
    return loaded;
}

} // namespace

HINTERNET InternetOpen(const QString& agent, quint32 accessType, const QString& proxyName, const QString& proxyBypass,
                       quint32 flags)
{
    const FtpFunctions* f = functions();
    // The forwarders below answer a missing module as a failed call: a null handle here, false for
    // the bool ones, 0 handles open, default Limits.
    return f ? f->internetOpen(agent, accessType, proxyName, proxyBypass, flags) : nullptr;
}

HINTERNET InternetConnect(HINTERNET session, const QString& server, quint16 port, const QString& user,
                          const QString& password, quint32 service, quint32 flags, quintptr context)
{
    const FtpFunctions* f = functions();
    return f ? f->internetConnect(session, server, port, user, password, service, flags, context) : nullptr;
}

bool InternetCloseHandle(HINTERNET handle)
{
    const FtpFunctions* f = functions();
    return f && f->internetCloseHandle(handle);
}

bool FtpDeleteFile(HINTERNET connection, const QString& fileName)
{
    const FtpFunctions* f = functions();
    return f && f->ftpDeleteFile(connection, fileName);
}

bool FtpCreateDirectory(HINTERNET connection, const QString& directory)
{
    const FtpFunctions* f = functions();
    return f && f->ftpCreateDirectory(connection, directory);
}

bool FtpRemoveDirectory(HINTERNET connection, const QString& directory)
{
    const FtpFunctions* f = functions();
    return f && f->ftpRemoveDirectory(connection, directory);
}

bool FtpRenameFile(HINTERNET connection, const QString& existing, const QString& newName)
{
    const FtpFunctions* f = functions();
    return f && f->ftpRenameFile(connection, existing, newName);
}

bool FtpSetCurrentDirectory(HINTERNET connection, const QString& directory)
{
    const FtpFunctions* f = functions();
    return f && f->ftpSetCurrentDirectory(connection, directory);
}

bool FtpGetCurrentDirectory(HINTERNET connection, QString* directory, quint32* length)
{
    const FtpFunctions* f = functions();
    return f && f->ftpGetCurrentDirectory(connection, directory, length);
}

bool FtpGetFile(HINTERNET connection, const QString& remoteFile, const QString& localFile, bool failIfExists,
                quint32 localAttributes, quint32 flags, quintptr context)
{
    const FtpFunctions* f = functions();
    return f && f->ftpGetFile(connection, remoteFile, localFile, failIfExists, localAttributes, flags, context);
}

bool FtpPutFile(HINTERNET connection, const QString& localFile, const QString& remoteFile, quint32 flags,
                quintptr context)
{
    const FtpFunctions* f = functions();
    return f && f->ftpPutFile(connection, localFile, remoteFile, flags, context);
}

bool FtpGetFileEnd(HINTERNET connection, const QString& remoteFile, qint64 offset, qint64 maxBytes, QByteArray* bytes)
{
    const FtpFunctions* f = functions();
    return f && f->ftpGetFileEnd(connection, remoteFile, offset, maxBytes, bytes);
}

HINTERNET FtpOpenFile(HINTERNET connection, const QString& fileName, quint32 access, quint32 flags, quintptr context)
{
    const FtpFunctions* f = functions();
    return f ? f->ftpOpenFile(connection, fileName, access, flags, context) : nullptr;
}

bool InternetWriteFile(HINTERNET file, const void* buffer, quint32 size, quint32* written)
{
    const FtpFunctions* f = functions();
    return f && f->internetWriteFile(file, buffer, size, written);
}

HINTERNET FtpFindFirstFile(HINTERNET connection, const QString& searchFile, FindData* data, quint32 flags,
                           quintptr context)
{
    const FtpFunctions* f = functions();
    return f ? f->ftpFindFirstFile(connection, searchFile, data, flags, context) : nullptr;
}

bool InternetFindNextFile(HINTERNET find, FindData* data)
{
    const FtpFunctions* f = functions();
    return f && f->internetFindNextFile(find, data);
}

ResponseInfo InternetGetLastResponseInfo()
{
    if (const FtpFunctions* f = functions())
        return f->internetGetLastResponseInfo();
    // With no module, the last response reports ERROR_MOD_NOT_FOUND and the load error, so a
    // caller that checks it after a failed call learns why.
    return {ERROR_MOD_NOT_FOUND, QStringLiteral("The FTP functions cannot be loaded: %1").arg(module().error)};
}

void setCallTrace(std::function<void(const QString&)> trace)
{
    // Without a module the trace is dropped and never called.
    if (const FtpFunctions* f = functions())
        f->callTrace(std::move(trace));
}

int openHandleCount()
{
    const FtpFunctions* f = functions();
    return f ? f->handleCount() : 0;
}

Limits limits()
{
    const FtpFunctions* f = functions();
    return f ? f->limits() : Limits{};
}

void setLimits(const Limits& limits)
{
    if (const FtpFunctions* f = functions())
        f->setLimits(limits);
}

} // namespace inet
