#pragma once

#include "InstallInfo.h"

#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
namespace controls {
class Label;
class ProgressBar;
class PushButton;
} // namespace controls

// The uninstaller's one window: reads the installation values, asks, closes the Office applications, and runs
// the six steps with a caption and a percentage each. Every step that fails is named at the end.
class TUninstallForm : public QWidget
{
    Q_OBJECT

public:
    // Office windows that must go first: Excel, Word, PowerPoint (any version), in this order.
    static const QStringList& officeWindowClasses();
    // How long the close of the Office windows may take: rounds of WM_CLOSE to every window of a class, each
    // message given up on after closeTimeoutMs, each round followed by at most settleMs for the windows to go.
    struct CloseBounds
    {
        int rounds = 4;
        int closeTimeoutMs = 10000;
        int settleMs = 3000;
    };
    // Time allowed for one run of regsvr32.
    static constexpr int kUnregisterWaitMs = 60000;

    explicit TUninstallForm(QWidget* parent = nullptr);

    void setCloseBounds(const CloseBounds& bounds) { m_bounds = bounds; }
    bool isFinished() const { return FFinished; }
    // The steps that failed in the last run, each as "caption: what went wrong".
    const QStringList& failures() const { return m_failures; }

    void btnUninstallClick();
    void lblWebAddressClick();
    bool CloseOfficeWindows();

signals:
    void progressShown(const QString& text, int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void LoadCaptions();
    void ShowProgress(const QString& text, int percent);
    void StepStart();
    void StepUnregister();
    void StepDeleteRegistry();
    void StepDeleteFiles();
    void StepRemoveStartMenu();
    void StepFinish();
    void fail(int step, const QString& what);
    QString caption() const;

    QFrame* Panel1;
    controls::Label* lblUninstall;
    controls::Label* lblUninstallDesc;
    QLabel* Image1;
    QFrame* FlatPanel2;
    controls::Label* lblStepName;
    controls::ProgressBar* ProgressBar1;
    controls::Label* lblNote;
    controls::PushButton* btnUninstall;
    controls::Label* lblWebAddress;
    controls::Label* lblWebAddress2;
    controls::Label* Label3;
    controls::Label* lblWebSupport;

    bool FFinished = false;
    bool m_busy = false;
    TInstallInfo m_info;
    UninstallPlan m_plan;
    bool m_unregisterFailed = false;
    QStringList m_failures;
    CloseBounds m_bounds;
};
