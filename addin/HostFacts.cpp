/*
 * Records which Office application loaded the add-in, its kind and its major version. activate
 * copies the application into the one typed slot for its kind, and hostApp and getKind read
 * whichever slot is set, so both stay empty before activate or in an unrecognised host. Unload
 * clears every reference. The program folder comes from the constructor or the add-in module's own
 * folder, and when non-empty always ends with '/'. That folder feeds the configuration's program
 * folder and the launcher's path.
 */
#include "HostFacts.h"

#include "Logging.h"

#include "win/ModuleFolder.h"
#include "win/Process.h"

namespace {

// An address inside the add-in's own module, for its folder.
void moduleAnchor() {}

} // namespace

HostFacts::HostFacts(QString appPath) : m_appPath(std::move(appPath))
{
    // moduleAnchor's address lies inside the add-in's module, so the folder found is the add-in's,
    // not the host's.
    if (m_appPath.isEmpty())
        m_appPath = win::ModuleFolderOf(reinterpret_cast<const void*>(&moduleAnchor));
    // Example: "C:/prog" becomes "C:/prog/"; an empty folder stays empty and gets no slash.
    if (!m_appPath.isEmpty() && !m_appPath.endsWith(QLatin1Char('/')))
        m_appPath += QLatin1Char('/');
}

void HostFacts::Load(const com::Object& application, const com::Object& addIn)
{
    m_application = application;
    m_addIn = addIn;
    const QString name = application.get(QStringLiteral("Name")).toString();
    // The name is tested for Excel, then PowerPoint, then Word; a name matching none is Other.
    m_host = name.contains(QLatin1String("Excel"), Qt::CaseInsensitive)        ? Host::Excel
             : name.contains(QLatin1String("PowerPoint"), Qt::CaseInsensitive) ? Host::PowerPoint
             : name.contains(QLatin1String("Word"), Qt::CaseInsensitive)       ? Host::Word
                                                                               : Host::Other;
    // The leading number of the version text ("11.0", "16.0").
    const QString version = application.get(QStringLiteral("Version")).toString();
    // Example: "16.0" gives 2 digits and major 16; "11.0" gives 11, so is2003 is true. A version
    // with no leading digit gives 0, which also counts as below 12.
    qsizetype digits = 0;
    while (digits < version.size() && version.at(digits).isDigit())
        ++digits;
    m_majorVersion = version.left(digits).toInt();
    m_is2003 = m_majorVersion < 12;
}

void HostFacts::activate()
{
    if (isExcel())
        m_excelApp = m_application;
    else if (isPowerPoint())
        m_pptApp = m_application;
    else if (isWord())
        m_wordApp = m_application;
}

void HostFacts::Unload()
{
    m_wordApp = com::Object();
    m_excelApp = com::Object();
    m_pptApp = com::Object();
    m_application = com::Object();
    m_addIn = com::Object();
}

QString HostFacts::getKind() const
{
    if (m_excelApp)
        return QStringLiteral("excel");
    if (m_pptApp)
        return QStringLiteral("ppt");
    if (m_wordApp)
        return QStringLiteral("word");
    return {};
}

com::Object HostFacts::hostApp() const
{
    // At most one slot is set by activate, so the order of the checks only decides between slots
    // set some other way.
    return m_excelApp ? m_excelApp : m_pptApp ? m_pptApp : m_wordApp;
}

TConfigHostFolders HostFacts::hostFolders() const
{
    TConfigHostFolders folders;
    const QString program = m_appPath;
    // The lambda captures a copy of the folder text, not this object.
    folders.GetProgramFolder = [program] { return program; };
    folders.GetDataFolder = [](const QString& name) { return TConfigBO::DefaultDataFolder(name); };
    return folders;
}

std::unique_ptr<TConfigBO> HostFacts::newConfigBO() const
{
    // The connection shows the library whose lock it passed, whatever another program makes current meanwhile.
    auto config = std::make_unique<TConfigBO>(hostFolders());
    config->keepOwnCurrentLibrary();
    return config;
}

bool HostFacts::StartLauncher() const
{
    // Not hidden: that would keep the launcher's window off every screen; the launcher shows its own window.
    const win::StartResult result = win::StartProgram(m_appPath + QStringLiteral("Dossaros.exe"), {getKind()});
    if (!result.started)
        qCWarning(lcGlobal).noquote() << "the launcher did not start:" << result.errorText;
    return result.started;
}

void HostFacts::ensureDocument() const
{
    const com::Object app = hostApp();
    if (isExcel()) {
        const com::Object books = app.getObject(QStringLiteral("Workbooks"));
        if (books.get(QStringLiteral("Count")).toInt() == 0)
            books.call(QStringLiteral("Add"));
    } else if (isPowerPoint()) {
        const com::Object presentations = app.getObject(QStringLiteral("Presentations"));
        if (presentations.get(QStringLiteral("Count")).toInt() == 0)
            presentations.call(QStringLiteral("Add"), {-1});
    } else {
        // Any host that is neither Excel nor PowerPoint uses the Documents collection.
        const com::Object documents = app.getObject(QStringLiteral("Documents"));
        if (documents.get(QStringLiteral("Count")).toInt() == 0)
            documents.call(QStringLiteral("Add"));
    }
}
