/*
 * Keeps a process-wide table of running-object registrations, each with an id, a class name, the
 * object and the bus name it holds, if any. A RunningObject owns one entry only through its id:
 * the constructor appends the entry and asks the bus for the class's name, and revoke or
 * destruction removes it and releases that name. Moves hand the id over, so only one owner
 * revokes. getObject searches the table first and asks the bus only when nothing here matches. Bus
 * names for classes, scopes and activation tokens are all built with the same escaping.
 */
#include "Running.h"

#include "Bus.h"

#include <QCoreApplication>
#include <QList>
#include <utility>

namespace com {
namespace {

// The id ties the entry to its RunningObject, and ids are not reused because g_nextId only grows.
// busName stays empty when no bus name was obtained.
struct Entry
{
    quint64 id;
    QString className;
    Object object;
    QString busName; // held on the bus for this registration, if any
};

// A function-local static is built on first use, whatever order static initialization runs in.
QList<Entry>& table()
{
    static QList<Entry> entries;
    return entries;
}

// Starts at 1 because an id of 0 means no registration to RunningObject (isActive, revoke).
quint64 g_nextId = 1;

// One bus-name element per part of a dotted name: letters and digits stay, everything else is escaped.
QString nameElements(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        QString element;
        for (QChar c : part) {
            // Example: "a-b" becomes "a_002db", since '-' is 0x2d; "Word.Application" keeps both
            // its elements unchanged.
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                element += c;
            else
                element += QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        // A bus-name element may not be empty or start with a digit, so "2" becomes "x2" and the
        // empty part of "a..b" becomes "x".
        if (element.isEmpty() || element[0].isDigit())
            element.prepend(QLatin1Char('x'));
        out << element;
    }
    return out.join(QLatin1Char('.'));
}

} // namespace

namespace detail {

QString scopedBusName(const QString& prefix, const QString& name)
{
    // Example: prefix "org.dossara.Running" and name "word.application", with the scope "run 1",
    // give "org.dossara.Running.Srun_00201.word.application"; with no scope they give
    // "org.dossara.Running.word.application".
    QString result = prefix + QLatin1Char('.');
    const QString scope = qEnvironmentVariable("DOSSARA_COM_SCOPE");
    if (!scope.isEmpty())
        result += QStringLiteral("S") + nameElements(scope) + QLatin1Char('.');
    return result + nameElements(name);
}

QString runningBusName(const QString& className)
{
    // Class names compare without regard to case, as on the platform.
    return scopedBusName(QStringLiteral("org.dossara.Running"), className.toLower());
}

QString activationBusName(const QString& token)
{
    return QStringLiteral("org.dossara.Activation.T") + nameElements(token);
}

// This is a linear scan in registration order, so the oldest live registration of the class in
// this process answers first.
Object findRunning(const QString& className)
{
    for (const Entry& e : table())
        if (e.className.compare(className, Qt::CaseInsensitive) == 0)
            return e.object;
    return {};
}

} // namespace detail

RunningObject::RunningObject(const QString& className, const Object& object)
{
    // This throws before any id is used or anything is registered.
    if (object.isNull())
        throw Error(kErrObjectNotSet, QStringLiteral("Object variable not set"));
    Entry entry{g_nextId++, className, object, {}};
    // Without an application object no bus is used; the entry is still added for lookups inside
    // this process, with an empty busName.
    if (QCoreApplication::instance()) {
        detail::Bus& bus = detail::Bus::instance();
        const QString name = detail::runningBusName(className);
        // A name that is not obtained leaves busName empty, so revoke releases nothing for it.
        if (bus.acquireName(name))
            entry.busName = name;
        // Started by createObject: tell the creator, once.
        const QString token = qEnvironmentVariable(detail::kActivationVariable);
        if (!token.isEmpty()) {
            // Unsetting the variable first means only the first registration of the process
            // reports; processes started later no longer inherit the token.
            qunsetenv(detail::kActivationVariable);
            bus.acquireName(detail::activationBusName(token));
        }
    }
    // The id is read before the entry is moved into the table.
    m_id = entry.id;
    table().append(std::move(entry));
}

RunningObject::~RunningObject()
{
    revoke();
}

// The source is left with id 0, so its destructor and revoke do nothing.
RunningObject::RunningObject(RunningObject&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}

RunningObject& RunningObject::operator=(RunningObject&& other) noexcept
{
    // Without this guard, moving onto itself would revoke its own registration and then keep id 0.
    if (this != &other) {
        revoke();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void RunningObject::revoke()
{
    // Already revoked or never registered; this makes revoke safe to call more than once.
    if (!m_id)
        return;
    QList<Entry>& entries = table();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].id != m_id)
            continue;
        // Ids are unique, so the first match is the only one and the loop stops.
        Entry entry = entries.takeAt(i);
        if (!entry.busName.isEmpty())
            if (detail::Bus* bus = detail::Bus::existing())
                bus->releaseName(entry.busName);
        break;
    }
    // The id is cleared even when no entry matched, so the object reads as inactive from now on.
    m_id = 0;
}

Object getObject(const QString& className)
{
    if (Object object = detail::findRunning(className))
        return object;
    // With no application there is no bus to ask another process through.
    if (!QCoreApplication::instance())
        throw Error(kErrCannotCreateObject, QStringLiteral("No running object of class %1").arg(className));
    return detail::Bus::instance().fetchRunning(detail::runningBusName(className), className);
}

void onUnreferenced(QObject* context, std::function<void()> callback)
{
    QObject::connect(&detail::Bus::instance(), &detail::Bus::unreferenced, context, std::move(callback));
}

} // namespace com
