#pragma once

#include <QObject>
#include <QString>

namespace com {

// One instance of a program per session bus (and $DOSSARA_COM_SCOPE): the first process to claim the program's
// name holds it until it ends; a later start finds it and asks it to activate its window.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dossara.SingleInstance")
public:
    explicit SingleInstance(const QString& programName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it holds the name from now on. The claim is atomic: of two processes
    // that start at once, one wins. Without a session bus every process counts as the first.
    bool claim();
    // Asks the first instance to activate; true when it answered.
    bool activateRunning();

    QString busName() const { return m_busName; }

signals:
    // The first instance: a later start asked it to come forward.
    void activateRequested();

public slots:
    Q_SCRIPTABLE void Activate();

private:
    QString m_busName;
    bool m_claimed = false;
};

} // namespace com
