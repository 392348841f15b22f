#pragma once

#include <QObject>
#include <QString>
#include <memory>

class MLibraryPane;

namespace controls {
class TreeView;
}

// What the add-in hands to the library pane control and calls on it. The control is created by ProgID
// ("DossaraPane.ucLibraryPane") as a widget of the host process; the add-in reaches this interface with
// qobject_cast<IPaneControl*> on it.

// The configuration flags the control reads when a handler needs them (never copied at setCurLib time, so a
// change made after setCurLib counts).
class IPaneConfig
{
public:
    virtual ~IPaneConfig() = default;
    virtual bool isWordLib() const = 0;
    virtual bool isExcelLib() const = 0;
    virtual bool isPowerPointLib() const = 0;
};

// The current library's flags, read the same way.
class IPaneLibrary
{
public:
    virtual ~IPaneLibrary() = default;
    virtual bool isReadOnly() const = 0;
    virtual bool isEncrypted() const = 0;
};

class IPaneControl
{
public:
    virtual ~IPaneControl() = default;
    // Keeps the pane commands (replacing earlier ones) and loads the captions.
    virtual void setPane(std::shared_ptr<MLibraryPane> pane) = 0;
    // The host kind, "word", "excel" or "ppt": the kind a new document of a folder's Add button gets.
    virtual void setKind(const QString& kind) = 0;
    // The configuration and current-library flags, and whether the Deploy item is shown.
    virtual void setCurLib(std::shared_ptr<const IPaneConfig> configVO, std::shared_ptr<const IPaneLibrary> libVO,
                           bool iscrypt) = 0;
    // The control's tree; the add-in fills, selects and reads its nodes.
    virtual controls::TreeView* getTree() = 0;
};

#define IPaneControl_iid "Dossara.IPaneControl/1"
Q_DECLARE_INTERFACE(IPaneControl, IPaneControl_iid)
