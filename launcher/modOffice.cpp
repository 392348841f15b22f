#include "modOffice.h"

#include "Logging.h"

#include "com/Creation.h"
#include "com/Running.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

#include <utility>

namespace launcher {
namespace {

const QString kWord = QStringLiteral("Word.Application");
const QString kExcel = QStringLiteral("Excel.Application");
const QString kPowerPoint = QStringLiteral("PowerPoint.Application");

// One automation step whose failure the hand-over ignores.
template <class Step> void attempt(Step&& step)
{
    win::guard(lcLauncherOffice(), "modOffice", "the hand-over goes on without this step", std::forward<Step>(step));
}

com::Object running(const QString& className)
{
    com::Object application;
    attempt([&] { application = com::getObject(className); });
    return application;
}

com::Object attachOrCreate(const QString& className)
{
    com::Object application = running(className);
    if (application.isNull())
        attempt([&] { application = com::createObject(className); });
    // An application that runs for automation only is hidden; the user is to see the library in it.
    if (!application.isNull())
        attempt([&] { application.put(QStringLiteral("Visible"), true); });
    return application;
}

// Calls `member` (n, p), both by reference, on the object of every Dossara entry of the application's add-ins.
void callAddIns(const com::Object& application, const QString& member, qint16 n, const QString& p)
{
    QVariantList items;
    attempt([&] { items = application.getObject(QStringLiteral("COMAddIns")).items(); });
    for (const QVariant& value : items) {
        attempt([&] {
            const com::Object item = com::toObject(value);
            if (item.get(QStringLiteral("ProgId")).toString() != QLatin1String(kAddInProgId))
                return;
            QVariantList args{QVariant::fromValue(n), p};
            com::toObject(item.get(QStringLiteral("Object"))).call(member, args);
        });
    }
}

void start(const QString& className, qint16 n, const QString& p)
{
    const com::Object application = attachOrCreate(className);
    if (application.isNull())
        return;
    SendLibrary(application, n, p);
    if (className == kExcel)
        attempt([&] { application.put(QStringLiteral("Visible"), true); });
}

void unlockIn(const QString& className, qint16 n, const QString& p)
{
    const com::Object application = running(className);
    if (!application.isNull())
        SendUnlock(application, n, p);
}

} // namespace

void SendLibrary(const com::Object& application, qint16 n, const QString& p)
{
    callAddIns(application, QStringLiteral("DoLibrary"), n, p);
    // Brought forward as the add-in brings another application forward: ShowMe would open Word's help, and
    // SetFocus alone moves the keyboard focus without raising a window.
    attempt([&] { application.put(QStringLiteral("Visible"), true); });
    attempt([&] { application.call(QStringLiteral("Activate")); });
    attempt([&] { application.getObject(QStringLiteral("ActiveWindow")).call(QStringLiteral("Activate")); });
    attempt([&] { application.getObject(QStringLiteral("ActiveWindow")).call(QStringLiteral("SetFocus")); });
}

void SendUnlock(const com::Object& application, qint16 n, const QString& p)
{
    callAddIns(application, QStringLiteral("DoUnlock"), n, p);
}

void StartWord(qint16 n, const QString& p)
{
    start(kWord, n, p);
}

void StartExcel(qint16 n, const QString& p)
{
    start(kExcel, n, p);
}

void StartPowerPoint(qint16 n, const QString& p)
{
    start(kPowerPoint, n, p);
}

void UnlockInWord(qint16 n, const QString& p)
{
    unlockIn(kWord, n, p);
}

void UnlockInExcel(qint16 n, const QString& p)
{
    unlockIn(kExcel, n, p);
}

void UnlockInPowerPoint(qint16 n, const QString& p)
{
    unlockIn(kPowerPoint, n, p);
}

} // namespace launcher
