#pragma once

#include "CDocumentControl.h"

#include <QTimer>
#include <memory>

class CPptControl;

// PowerPoint's application events: activation (caption, Save As family), saves of library presentations (written back
// before and after PowerPoint's own save), and in PowerPoint 2010 and later the panes of new windows, following the
// open presentations; a close is recognised 30 ms after its window was deactivated.
class CPptEvent : public CHostEvent
{
public:
    explicit CPptEvent(ConnectionState& global);
    void setApplication(const com::Object& application) override;
    com::Object pptApp() const { return m_app; }

    // The tick of the close check.
    void CheckClosed();

    QString closingFullName;
    qint16 presentationCount = 0;

protected:
    void hook() override;

private:
    CPptControl* ppt() const;
    int openCount() const;
    // PowerPoint 2010 and later with the pane shown.
    bool followsPanes() const;
    QString paneFlag() const;

    std::unique_ptr<QTimer> m_timerPpt;
};
