#pragma once

#include "TConfigBO.h"
#include "com/Object.h"

#include <QString>
#include <memory>

// The facts of the Office application that loaded the add-in, and its references. The connection records them
// at start-up (Load, then activate in an active host) and releases them at shut-down; in between they are fixed,
// and the parts of the add-in read them through the names below (read-only).
class HostFacts
{
public:
    enum class Host
    {
        Other,
        Word,
        Excel,
        PowerPoint,
    };

    // appPath: the add-in's program folder (ending with "/"); empty takes the folder of the add-in's own module.
    explicit HostFacts(QString appPath = {});
    HostFacts(const HostFacts&) = delete;
    HostFacts& operator=(const HostFacts&) = delete;

    const bool& isDebug = m_isDebug;
    const QString& appPath = m_appPath;
    const bool& is2003 = m_is2003;
    // The leading number of the host's Version.
    const int& majorVersion = m_majorVersion;

    // The host application given to the connection, this add-in's entry in its COM add-in list, and the typed
    // application of the host, set only while the add-in is active there.
    const com::Object& gApplication = m_application;
    const com::Object& gAddIn = m_addIn;
    const com::Object& gWordApp = m_wordApp;
    const com::Object& gExcelApp = m_excelApp;
    const com::Object& gPptApp = m_pptApp;

    // Records the host and its add-in entry, and fills is2003 from its Version (below 12: the Office 2003 road).
    void Load(const com::Object& application, const com::Object& addIn);
    // The add-in is active in this host: its typed application is set.
    void activate();
    // Shut-down: every reference goes, the typed applications first.
    void Unload();

    // "excel", "ppt" or "word" for the typed application that is set, else "" (an inactive host).
    QString getKind() const;
    // What the host application is, active or not.
    bool isExcel() const { return m_host == Host::Excel; }
    bool isPowerPoint() const { return m_host == Host::PowerPoint; }
    bool isWord() const { return m_host == Host::Word; }
    Host host() const { return m_host; }
    // The typed application that is set (Nothing in an inactive host).
    com::Object hostApp() const;
    // A document in the host: one is made when none is open.
    void ensureDocument() const;

    // The folders the core asks for: this add-in's program folder and the per-user data folder.
    TConfigHostFolders hostFolders() const;
    // A configuration service over the host folders.
    std::unique_ptr<TConfigBO> newConfigBO() const;
    // Starts the launcher of the program folder with the host kind as its argument ("word" in Word); false,
    // logged, when it could not start.
    bool StartLauncher() const;

private:
    bool m_isDebug = false;
    QString m_appPath;
    bool m_is2003 = false;
    int m_majorVersion = 0;
    Host m_host = Host::Other;
    com::Object m_application;
    com::Object m_addIn;
    com::Object m_wordApp;
    com::Object m_excelApp;
    com::Object m_pptApp;
};
