#pragma once

#include "HostInterfaces.h"
#include "com/Events.h"
#include "com/Object.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ConnectionState;
class TConfigLibVO;
class TMemoryVO;

// What the document handlers of Word, Excel and PowerPoint share: finding an open library document, opening a
// record, the add-in's own saves with their write-back, saving into the library and the Save As / Send family.
// Each application supplies its object-model calls.
class CDocumentControl : public IDocumentControl
{
public:
    explicit CDocumentControl(ConnectionState& global) : m_global(global) {}

    // Errors end these quietly (logged); DoSaveAs reports its failures to the user and returns false.
    void DoOpen(const QString& key, const std::shared_ptr<TConfigLibVO>& lib = {}) override;
    void DoSave(const com::Object& doc) override;
    bool DoSaveAs(const QString& key, const com::Object& doc,
                  const std::shared_ptr<TConfigLibVO>& lib = {}) override;
    // No trap of its own: callers trap.
    void enableCommandBar(bool enabled) override;

    // The add-in's own save of a document (Nothing: the active one), then the write-back of a working copy.
    // False when either failed: the failure is shown, and the document stays unsaved so that a later close
    // asks again. An edit that the library's changed document kept out goes to the recovery folder, and the
    // person is told where (keptAside, when given, is set). Never throws.
    bool saveAndWriteBack(const com::Object& doc, bool* keptAside = nullptr);
    // The first open document whose full name is that path (letter case ignored), else Nothing.
    com::Object findDocument(const QString& fullName) const;
    // The open document of a tree key: its working copy, else a document of that very name.
    com::Object findOpenDocument(const QString& key, const std::shared_ptr<TConfigLibVO>& lib = {}) const;
    // The working-copy record of an open document, or null.
    std::shared_ptr<TMemoryVO> recordOf(const com::Object& doc) const;
    // A message of the add-in: title the product caption.
    void report(const QString& text) const;

protected:
    virtual com::Object application() const = 0;
    virtual QString collectionName() const = 0;
    virtual com::Object activeDocument() const = 0;
    // Brings an open document forward: its first window shown, the document activated.
    virtual void bringForward(const com::Object& doc);
    virtual void openRecord(TMemoryVO& vo) = 0;
    // The SaveAs call of DoSaveAs (the password included where the application takes it).
    virtual void saveAsRecord(const QString& key, const com::Object& doc, TMemoryVO& vo) = 0;
    // The working copy's caption after DoSaveAs.
    virtual void showSavedCaption(const com::Object& doc, TMemoryVO& vo) = 0;
    virtual QList<int> controlIds() const = 0;
    virtual bool switchesScreenUpdating() const { return true; }

    ConnectionState& m_global;
};

// What the event sinks share: the hooks and the rules of before-save, before-close and activation. Handlers
// catch everything: an exception must never return into the application raising the event.
class CHostEvent : public IHostEventSink
{
public:
    explicit CHostEvent(ConnectionState& global) : m_global(global) {}
    void setApplication(const com::Object& application) override;

protected:
    // Hooks the application's events (the application is set).
    virtual void hook() = 0;
    void on(const QString& event, std::function<void(QVariantList&)> handler);
    CDocumentControl* control() const;

    // Before save: returns the value for Cancel. saveAsUi: the save asks for a new name (Word, Excel).
    bool beforeSave(const com::Object& doc, bool saveAsUi, bool cancel);
    // Before close of a library document: returns the value for Cancel. askPlain: asks also for a document of a
    // plain local library; question: the message number.
    bool beforeClose(const com::Object& doc, bool cancel, bool askPlain, int question);
    // Activation: the caption of a working copy, the Save As family, the ribbon.
    void activated(const com::Object& doc, const std::function<void(const QString&)>& setCaption);
    // Word and PowerPoint 2010+: the library pane for a window that has none of its own yet.
    void paneForActiveWindow(bool searchExisting);
    void invalidateRibbon();

    ConnectionState& m_global;
    com::Object m_app;
    std::vector<com::EventConnection> m_connections;
};
