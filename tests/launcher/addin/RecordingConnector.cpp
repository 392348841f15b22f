// A stand-in for the Dossara add-in in the hand-over tests: registered as "Dossara.DossaraConnector", it offers
// DoLibrary and DoUnlock as its add-in object and writes every call, with the application it runs in, as one
// line into the file $DOSSARA_TEST_RECORD.
#include "com/InprocServer.h"
#include "com/Object.h"

#include <QFile>
#include <QObject>
#include <QVariant>

namespace {

void record(const QString& line)
{
    QFile file(qEnvironmentVariable("DOSSARA_TEST_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}

class RecordingAutomation : public QObject
{
    Q_OBJECT
public:
    explicit RecordingAutomation(QString app) : m_app(std::move(app)) {}
    Q_INVOKABLE void DoLibrary(qint16& libIndex, QString& lockPassword)
    {
        record(QStringLiteral("%1 DoLibrary %2 %3").arg(m_app).arg(libIndex).arg(lockPassword));
    }
    Q_INVOKABLE void DoUnlock(qint16& libIndex, QString& lockPassword)
    {
        record(QStringLiteral("%1 DoUnlock %2 %3").arg(m_app).arg(libIndex).arg(lockPassword));
    }

private:
    QString m_app;
};

class RecordingConnector : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void OnConnection(const com::Object& Application, int, const com::Object& AddInInst, const QVariant&)
    {
        const QString app = Application.get(QStringLiteral("Name")).toString();
        record(app + QStringLiteral(" connected"));
        AddInInst.put(QStringLiteral("Object"), com::toVariant(com::Object::create<RecordingAutomation>(app)));
    }
    Q_INVOKABLE void OnDisconnection(int, const QVariant&) {}
    Q_INVOKABLE void OnAddInsUpdate(const QVariant&) {}
    Q_INVOKABLE void OnStartupComplete(const QVariant&) {}
    Q_INVOKABLE void OnBeginShutdown(const QVariant&) {}
};

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes << com::ServerClass{QStringLiteral("Dossara.DossaraConnector"),
                                  [] { return com::Object::create<RecordingConnector>(); }};
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)

#include "RecordingConnector.moc"
