#include "Registry.h"

#include "Error.h"
#include "FileLock.h"
#include "SafeFile.h"
#include "SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>
#include <cmath>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <time.h>

namespace win {
namespace {

struct OpenKey
{
    HKEY hive;
    QString path; // as given, without leading or trailing "\"
    quint32 access;
};

QMutex g_mutex;
std::map<HKEY, OpenKey> g_handles;
HKEY g_nextHandle = 0x1000;

const QString kShellFolders = QStringLiteral("software\\microsoft\\windows\\currentversion\\explorer\\shell folders");

QString hiveFileName(HKEY hive)
{
    switch (hive) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT.json");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER.json");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE.json");
    default:
        return {};
    }
}

QString normalize(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

QString join(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return normalize(b);
    if (normalize(b).isEmpty())
        return a;
    return a + QLatin1Char('\\') + normalize(b);
}

// Why the last call of this thread failed on a store that cannot be read or a value that does not fit.
thread_local QString t_failure;

// The keys of a hive file as last parsed, with what stat told of the file it was read from.
struct Parsed
{
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    QJsonObject keys;
};

// Parsed hives by file name (under g_mutex). The hive files are shared with every other process of the user: a
// parse is taken again only while stat tells of the very file it was read from (a write replaces the file), and
// not at all for a file changed less than a second before it was read, which could change again within the same
// tick of the file system's clock and keep its times.
std::map<QString, Parsed> g_parsed;
constexpr qint64 kSettledNs = 1000000000;

bool same(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const Parsed& p, const struct stat& st)
{
    return p.device == st.st_dev && p.inode == st.st_ino && p.size == st.st_size && same(p.modified, st.st_mtim) &&
           same(p.changed, st.st_ctim);
}

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One hive: keys by lower-case path, each {"name": path as created, "values": {lower name: {name, type, data}}}.
// A file that does not parse is not taken for an empty hive: every call on it fails with ERROR_BADDB and the
// file stays as it is, so that nothing it holds is lost by a write over it.
class Hive
{
public:
    explicit Hive(HKEY hive) : m_file(QDir(registryRoot()).filePath(hiveFileName(hive)))
    {
        const QByteArray name = QFile::encodeName(m_file);
        struct stat before {};
        if (::stat(name.constData(), &before) == 0) {
            const auto parsed = g_parsed.find(m_file);
            if (parsed != g_parsed.end() && sameFile(parsed->second, before)) {
                m_keys = parsed->second.keys;
                return;
            }
        }
        g_parsed.erase(m_file);
        QFile f(m_file);
        if (!f.exists())
            return;
        if (!f.open(QIODevice::ReadOnly)) {
            damaged(f.errorString());
            return;
        }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        struct stat st {};
        const bool known = ::fstat(f.handle(), &st) == 0;
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            damaged(f.errorString());
            return;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            damaged(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
        } else if (!document.isObject()) {
            damaged(QStringLiteral("it holds no keys"));
        } else {
            m_keys = document.object();
            if (known && nanoseconds(now) - nanoseconds(st.st_mtim) > kSettledNs &&
                nanoseconds(now) - nanoseconds(st.st_ctim) > kSettledNs)
                g_parsed[m_file] = Parsed{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, m_keys};
        }
    }
    // Whether the store can be used; when not, the reason is the thread's failure text.
    bool readable() const { return m_readable; }
    QString file() const { return m_file; }
    bool exists(const QString& path) const { return path.isEmpty() || m_keys.contains(path.toLower()); }
    void create(const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        QString cur;
        for (const QString& part : parts) {
            cur = cur.isEmpty() ? part : cur + QLatin1Char('\\') + part;
            if (!m_keys.contains(cur.toLower()))
                m_keys.insert(cur.toLower(), QJsonObject{{"name", cur}, {"values", QJsonObject()}});
        }
    }
    QJsonObject values(const QString& path) const { return m_keys.value(path.toLower()).toObject().value("values").toObject(); }
    void setValues(const QString& path, const QJsonObject& values)
    {
        QJsonObject key = m_keys.value(path.toLower()).toObject();
        key.insert("values", values);
        m_keys.insert(path.toLower(), key);
    }
    QStringList children(const QString& path) const
    {
        const QString prefix = path.isEmpty() ? QString() : path.toLower() + QLatin1Char('\\');
        QStringList out;
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            if (!it.key().startsWith(prefix) || it.key() == path.toLower())
                continue;
            const QString rest = it.key().mid(prefix.size());
            if (!rest.contains(QLatin1Char('\\')))
                out << it.value().toObject().value("name").toString().section(QLatin1Char('\\'), -1);
        }
        return out;
    }
    void removeTree(const QString& path)
    {
        const QString lower = path.toLower();
        const QStringList keys = m_keys.keys();
        for (const QString& k : keys)
            if (k == lower || k.startsWith(lower + QLatin1Char('\\')))
                m_keys.remove(k);
    }
    // Writes the hive owner-only into the owner-only registry folder; never over a store that could not be read.
    // The caller holds the hive's lock (HiveChange).
    bool save() const
    {
        if (!m_readable)
            return false;
        // Whatever becomes of the write, the parse of the file as it was is not taken again.
        g_parsed.erase(m_file);
        SafeFile f(m_file);
        if (!f.open() || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            !f.write(QJsonDocument(m_keys).toJson()) || !f.commit()) {
            t_failure = QStringLiteral("The registry store %1 cannot be written: %2").arg(m_file, f.errorString());
            return false;
        }
        return true;
    }

private:
    void damaged(const QString& reason)
    {
        m_readable = false;
        t_failure = QStringLiteral("The registry store %1 is damaged and cannot be read (%2). It was left as it is; "
                                   "repair it or remove it.")
                        .arg(m_file, reason);
        qWarning("%s", qPrintable(t_failure));
    }

    QString m_file;
    QJsonObject m_keys;
    bool m_readable = true;
};

// A change of a hive made by any number of processes at once: the hive's lock file (".<hive>.lock" in the
// registry folder) is held from the read of the hive as it stands, through the change, to its write, so that no
// change is made on a hive that another one has replaced meanwhile.
class HiveChange
{
public:
    explicit HiveChange(HKEY hive)
    {
        const QString folder = registryRoot();
        if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
            t_failure = QStringLiteral("The registry folder %1 cannot be made the owner's alone.").arg(folder);
            return;
        }
        try {
            m_lock.emplace(QDir(folder).filePath(QLatin1Char('.') + QFileInfo(hiveFileName(hive)).completeBaseName() +
                                                 QStringLiteral(".lock")));
        } catch (const Error& e) {
            t_failure = e.description();
            return;
        }
        m_hive.emplace(hive);
    }
    // Whether the lock is held; when not, the reason is the thread's failure text.
    bool locked() const { return m_hive.has_value(); }
    Hive& hive() { return *m_hive; }

private:
    std::optional<FileLock> m_lock;
    std::optional<Hive> m_hive; // read under the lock
};

bool isHive(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Resolves a handle (or a predefined hive) to its hive and path. Caller holds the mutex.
std::optional<OpenKey> resolve(HKEY key)
{
    if (isHive(key))
        return OpenKey{key, QString(), KEY_ALL_ACCESS};
    auto it = g_handles.find(key);
    if (it == g_handles.end())
        return std::nullopt;
    return it->second;
}

bool isShellFolders(HKEY hive, const QString& path)
{
    return hive == HKEY_CURRENT_USER && path.toLower() == kShellFolders;
}

// The shell-folder values answer from the desktop's own folders unless a value was stored.
QString shellFolderValue(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("personal"))
        return SHGetSpecialFolderPath(CSIDL_PERSONAL);
    if (n == QLatin1String("programs"))
        return SHGetSpecialFolderPath(CSIDL_PROGRAMS);
    if (n == QLatin1String("local appdata"))
        return SHGetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
    if (n == QLatin1String("appdata"))
        return SHGetSpecialFolderPath(CSIDL_APPDATA);
    return {};
}

HKEY newHandle(HKEY hive, const QString& path, quint32 access)
{
    HKEY h = g_nextHandle++;
    g_handles[h] = OpenKey{hive, path, access};
    return h;
}

} // namespace

QString registryRoot()
{
    const QByteArray env = qgetenv("WIN_REGISTRY_ROOT");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/winregistry");
}

QString registryFailure()
{
    return t_failure;
}

long RegOpenKeyEx(HKEY root, const QString& subKey, quint32 access, HKEY* result)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto base = resolve(root);
    if (!result || !base)
        return ERROR_INVALID_HANDLE;
    const QString path = join(base->path, subKey);
    const Hive h(base->hive);
    if (!h.readable())
        return ERROR_BADDB;
    if (!h.exists(path) && !isShellFolders(base->hive, path))
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(base->hive, path, access);
    return ERROR_SUCCESS;
}

long RegCreateKeyEx(HKEY root, const QString& subKey, quint32 access, HKEY* result)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto base = resolve(root);
    if (!result || !base)
        return ERROR_INVALID_HANDLE;
    const QString path = join(base->path, subKey);
    {
        const Hive h(base->hive);
        if (!h.readable())
            return ERROR_BADDB;
        if (h.exists(path)) {
            *result = newHandle(base->hive, path, access);
            return ERROR_SUCCESS;
        }
    }
    HiveChange change(base->hive);
    if (!change.locked())
        return ERROR_WRITE_FAULT;
    Hive& h = change.hive();
    if (!h.readable())
        return ERROR_BADDB;
    if (!h.exists(path)) {
        h.create(path);
        if (!h.save())
            return ERROR_WRITE_FAULT;
    }
    *result = newHandle(base->hive, path, access);
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    if (isHive(key))
        return ERROR_SUCCESS;
    return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

long RegQueryValueEx(HKEY key, const QString& name, quint32* type, QVariant* data, quint32* size)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    const Hive h(k->hive);
    if (!h.readable())
        return ERROR_BADDB;
    const QJsonObject values = h.values(k->path);
    quint32 t = REG_NONE;
    QVariant v;
    if (values.contains(name.toLower())) {
        const QJsonObject value = values.value(name.toLower()).toObject();
        t = static_cast<quint32>(value.value("type").toInt());
        if (t == REG_DWORD) {
            // Stored as a JSON number: one that is no 32-bit unsigned whole number is not converted.
            const QJsonValue stored = value.value("data");
            const double number = stored.toDouble();
            if (!stored.isDouble() || !std::isfinite(number) || number < 0 || number > 4294967295.0 ||
                number != std::floor(number)) {
                t_failure = QStringLiteral("The registry value \"%1\" of the key %2 in %3 is no 32-bit number.")
                                .arg(name, k->path, h.file());
                return ERROR_INVALID_DATA;
            }
            v = static_cast<quint32>(number);
        } else if (t == REG_SZ)
            v = value.value("data").toString();
        else
            v = QByteArray::fromBase64(value.value("data").toString().toLatin1());
    } else if (isShellFolders(k->hive, k->path) && !shellFolderValue(name).isEmpty()) {
        t = REG_SZ;
        v = shellFolderValue(name);
    } else {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type)
        *type = t;
    if (size)
        *size = t == REG_DWORD ? 4u
                : t == REG_SZ  ? static_cast<quint32>(v.toString().size() + 1)
                               : static_cast<quint32>(v.toByteArray().size());
    if (data)
        *data = v;
    return ERROR_SUCCESS;
}

long RegSetValueEx(HKEY key, const QString& name, quint32 type, const QVariant& data)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    QJsonObject value{{"name", name}, {"type", static_cast<int>(type)}};
    if (type == REG_DWORD)
        value.insert("data", static_cast<double>(data.toUInt()));
    else if (type == REG_SZ)
        value.insert("data", data.toString());
    else
        value.insert("data", QString::fromLatin1(data.toByteArray().toBase64()));
    HiveChange change(k->hive);
    if (!change.locked())
        return ERROR_WRITE_FAULT;
    Hive& h = change.hive();
    if (!h.readable())
        return ERROR_BADDB;
    h.create(k->path);
    QJsonObject values = h.values(k->path);
    values.insert(name.toLower(), value);
    h.setValues(k->path, values);
    return h.save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

long RegDeleteValue(HKEY key, const QString& name)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    HiveChange change(k->hive);
    if (!change.locked())
        return ERROR_WRITE_FAULT;
    Hive& h = change.hive();
    if (!h.readable())
        return ERROR_BADDB;
    QJsonObject values = h.values(k->path);
    if (!values.contains(name.toLower()))
        return ERROR_FILE_NOT_FOUND;
    values.remove(name.toLower());
    h.setValues(k->path, values);
    return h.save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

namespace {
// Deletes subKey of root; a key with subkeys only when the whole tree is asked for.
long deleteKey(HKEY root, const QString& subKey, bool tree)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto base = resolve(root);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const QString path = join(base->path, subKey);
    HiveChange change(base->hive);
    if (!change.locked())
        return ERROR_WRITE_FAULT;
    Hive& h = change.hive();
    if (!h.readable())
        return ERROR_BADDB;
    if (path.isEmpty() || !h.exists(path))
        return ERROR_FILE_NOT_FOUND;
    if (!tree && !h.children(path).isEmpty())
        return ERROR_ACCESS_DENIED;
    h.removeTree(path);
    return h.save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// The index-th of a list of names, for the enumeration calls.
long nameAt(const QStringList& names, quint32 index, QString* name)
{
    if (index >= static_cast<quint32>(names.size()))
        return ERROR_NO_MORE_ITEMS;
    if (name)
        *name = names.at(index);
    return ERROR_SUCCESS;
}
} // namespace

long RegDeleteKey(HKEY root, const QString& subKey)
{
    return deleteKey(root, subKey, false);
}

long RegDeleteTree(HKEY root, const QString& subKey)
{
    return deleteKey(root, subKey, true);
}

long RegEnumKeyEx(HKEY key, quint32 index, QString* name)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    const Hive h(k->hive);
    if (!h.readable())
        return ERROR_BADDB;
    QStringList children = h.children(k->path);
    children.sort(Qt::CaseInsensitive);
    return nameAt(children, index, name);
}

long RegEnumValue(HKEY key, quint32 index, QString* name)
{
    QMutexLocker lock(&g_mutex);
    t_failure.clear();
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    const Hive h(k->hive);
    if (!h.readable())
        return ERROR_BADDB;
    QStringList names;
    const QJsonObject values = h.values(k->path);
    for (auto it = values.begin(); it != values.end(); ++it)
        names << it.value().toObject().value("name").toString();
    return nameAt(names, index, name);
}

} // namespace win
