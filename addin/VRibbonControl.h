#pragma once

#include "com/Object.h"

#include <QImage>
#include <QString>
#include <QVariant>

class ConnectionState;

// The ribbon of Office 2007 and later: the markup with the Library button on the Home tab, and the logic of its
// callbacks. The built-in Save As, Send, Publish and Prepare commands are off while the active document is a
// working copy of an FTP or encrypted library.
class VRibbonControl
{
public:
    explicit VRibbonControl(ConnectionState& global) : m_global(global) {}

    // The markup for the host, its command rows chosen Excel, Word, PowerPoint.
    static QString customUI(const ConnectionState& global);
    // The picture of the markup's image name (resource type "RIBBON"); a null image when there is none.
    static QImage ribbonImage(const QVariant& imageId);

    QString GetLabel(const com::Object& control);
    bool GetButtonEnabled(const com::Object& control);
    // The Library button. Nothing leaves it: a failure of a step is logged.
    void InvokeButtonClick(const com::Object& control);

private:
    QString activeDocumentName();
    void startLauncher();
    void showPane();

    ConnectionState& m_global;
};
