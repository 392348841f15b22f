/*
 * Builds the ribbon markup and answers the ribbon's callbacks. customUI lists built-in commands
 * whose enabled state comes from GetButtonEnabled, and a Home-tab group with the Library button.
 * ribbonImage loads the PNG resources named in the markup. A click on the Library button runs a
 * chain of checks, and only the last step opens the pane.
 */
#include "VRibbonControl.h"

#include "Logging.h"

#include "CStringBuilder.h"
#include "ConnectionState.h"
#include "TLibraryBO.h"
#include "TLockBO.h"
#include "TMemoryBO.h"
#include "VCtpLibraryPane.h"
#include "win/Error.h"
#include "win/Swallowed.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>
#include <png.h>

namespace {

constexpr const char* kStepGoesOn = "the click goes on without this step";

const QString kGroupId = QStringLiteral("TarnMiniGroup");
const QString kButtonId = QStringLiteral("TarnMiniLibrary");

// Every command row points getEnabled at GetButtonEnabled, so one callback switches all the listed
// built-in commands on or off.
void command(CStringBuilder& sb, const char* idMso)
{
    sb.Append(QStringLiteral("    <command idMso='%1' getEnabled='GetButtonEnabled'/>").arg(QLatin1String(idMso)));
}

} // namespace

QString VRibbonControl::customUI(const ConnectionState& global)
{
    CStringBuilder sb;
    sb.Append(QStringLiteral("<customUI xmlns='http://schemas.microsoft.com/office/2006/01/customui' "
                             "onLoad='LoadRibbonUI' loadImage='GetRibbonImage'>"));
    sb.Append(QStringLiteral("<commands>"));
    // The rows common to all hosts come first, then the rows of the current host, and
    // FileProperties last.
    for (const char* id : {"FileSaveAsMenu", "FilePrepareMenu", "FileSendMenu", "MenuPublish", "FileSaveAs"})
        command(sb, id);
    if (global.isExcel()) {
        for (const char* id : {"FileSaveAsExcelXlsx", "FileSaveAsExcelXlsxMacro", "FileSaveAsExcelXlsb",
                               "FileSaveAsExcel97_2003", "AdvertisePublishAs", "FileSaveAsPdfOrXps",
                               "FileSaveAsOtherFormats", "UpgradeWorkbook"})
            command(sb, id);
    } else if (global.isWord()) {
        for (const char* id : {"FileSaveAsWordDocx", "FileSaveAsWordDotx", "FileSaveAsWord97_2003",
                               "AdvertisePublishAs", "FileSaveAsPdfOrXps", "FileSaveAsOtherFormats",
                               "UpgradeDocument"})
            command(sb, id);
    } else if (global.isPowerPoint()) {
        for (const char* id : {"FileSaveAsPowerPointPptx", "FileSaveAsPowerPointPpsx", "FileSaveAsPowerPoint97_2003",
                               "AdvertisePublishAs", "FileSaveAsPdfOrXps", "FileSaveAsOtherFormats",
                               "UpgradePresentation"})
            command(sb, id);
    }
    command(sb, "FileProperties");
    sb.Append(QStringLiteral("</commands>"));
    sb.Append(QStringLiteral("<ribbon startFromScratch='false'>"));
    sb.Append(QStringLiteral("    <tabs>"));
    sb.Append(QStringLiteral("         <tab idMso='TabHome'>"));
    // The group and button ids match kGroupId and kButtonId, which GetLabel checks. The tag
    // 'Library' is what InvokeButtonClick requires. The host calls onLoad, loadImage, getLabel and
    // onAction by these names.
    sb.Append(QStringLiteral("            <group id='TarnMiniGroup' getLabel='GetLabel' insertBeforeMso='GroupFont'>"));
    sb.Append(QStringLiteral("                <button id='TarnMiniLibrary' getLabel='GetLabel' size='large' "
                             "image='Library' tag='Library'  onAction='InvokeButtonClick' />"));
    sb.Append(QStringLiteral("            </group>"));
    sb.Append(QStringLiteral("         </tab>"));
    sb.Append(QStringLiteral("    </tabs>"));
    sb.Append(QStringLiteral("</ribbon>"));
    sb.Append(QStringLiteral("</customUI>"));
    return sb.ToString();
}

QImage VRibbonControl::ribbonImage(const QVariant& imageId)
{
    // The image name is upper-cased. An empty name or one containing '/' is refused, so the path
    // always stays in the RIBBON resource folder. For example, "library" becomes
    // ":/res/RIBBON/LIBRARY.png".
    const QString name = imageId.toString().toUpper();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    QFile file(QStringLiteral(":/res/RIBBON/%1.png").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Our images are PNG, decoded by libpng itself: Qt's image reader first reads the description of every image
    // plugin installed, whatever the format it is told (about 0.3 ms of the host's start).
    const QByteArray data = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    // The byte order decides the format so that the decoded bytes match QImage's ARGB32 layout,
    // which stores each pixel as one 32-bit value. On a little-endian machine its bytes lie as B,
    // G, R, A.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    // libpng writes each row using the stride of the QImage. On any failure the reader's state is
    // freed and a null image is returned.
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

QString VRibbonControl::GetLabel(const com::Object& control)
{
    const QString id = control.get(QStringLiteral("Id")).toString();
    // Only the group and the button get a label; every other control gets an empty string.
    if (id != kGroupId && id != kButtonId)
        return {};
    const QString name = m_global.gConfigBO->getConfigVO()->ribbonName();
    // The configured ribbon name is used, with "Library" when it is empty.
    return name.isEmpty() ? QStringLiteral("Library") : name;
}

QString VRibbonControl::activeDocumentName()
{
    // No active document (Word raises an error for it) leaves the name empty.
    try {
        com::Object doc;
        // The first host object that is set decides which active document is asked for, in the
        // order Excel, Word, PowerPoint.
        if (m_global.gExcelApp)
            doc = m_global.gExcelApp.getObject(QStringLiteral("ActiveWorkbook"));
        else if (m_global.gWordApp)
            doc = m_global.gWordApp.getObject(QStringLiteral("ActiveDocument"));
        else if (m_global.gPptApp)
            doc = m_global.gPptApp.getObject(QStringLiteral("ActivePresentation"));
        return doc ? doc.get(QStringLiteral("FullName")).toString() : QString();
    } catch (const win::Error& e) {
        // The error number is logged at debug level only.
        qCDebug(lcRibbon).noquote() << "no active document:" << e.number();
        return {};
    }
}

bool VRibbonControl::GetButtonEnabled(const com::Object&)
{
    // With no library document open (as at start) no window can be a working copy: the host is not asked.
    if (!m_global.gMemoryBO || !m_global.gMemoryBO->hasRecords())
        return true;
    const QString name = activeDocumentName();
    // The command is enabled when no name is found, or when the active document is not one of the
    // memory object's virtual files.
    return name.isEmpty() || !m_global.gMemoryBO->isVirtualFile(name);
}

void VRibbonControl::startLauncher()
{
    m_global.StartLauncher();
}

void VRibbonControl::showPane()
{
    // In Excel and PowerPoint, a pane that is already shown makes the click do nothing.
    if (!m_global.isWord()) {
        if (m_global.gPaneShown)
            return;
    } else {
        // The active window's own pane, when it is there and visible.
        com::Object window;
        win::guard(lcRibbon(), "reading the active window", kStepGoesOn,
                   [&] { window = m_global.gWordApp.getObject(QStringLiteral("ActiveWindow")); });
        // A copy of the list is used, so ShowPane cannot change the list while it is being walked.
        // Only a pane that is already visible in the active window is shown again, and the click
        // ends there.
        const auto panes = m_global.gCtpPanes;
        for (const auto& pane : panes) {
            if (pane && window && pane->isTaskPane(window) && pane->isVisible()) {
                pane->ShowPane();
                return;
            }
        }
        // A new pane needs a document, so one is added when Word has none open.
        win::guard(lcRibbon(), "adding a blank document", kStepGoesOn, [&] {
            const com::Object documents = m_global.gWordApp.getObject(QStringLiteral("Documents"));
            if (documents.get(QStringLiteral("Count")).toInt() == 0)
                documents.call(QStringLiteral("Add"));
        });
    }
    win::guard(lcRibbon(), "showing the pane", kStepGoesOn, [&] { VCtpLibraryPane::create(m_global)->ShowPane(); });
    // Invalidate makes the host ask every callback again, so the enabled states and labels follow
    // the new state.
    win::guard(lcRibbon(), "refreshing the ribbon", kStepGoesOn, [&] {
        if (m_global.gRibbonUI)
            m_global.gRibbonUI.call(QStringLiteral("Invalidate"));
    });
}

void VRibbonControl::InvokeButtonClick(const com::Object& control)
{
    // The checks run in this order: the tag, then ready services, then a valid library (otherwise
    // the launcher starts), then the lock, the root check, and finally the pane.
    if (control.get(QStringLiteral("Tag")).toString() != QLatin1String("Library"))
        return;
    if (!m_global.servicesReady())
        return;
    if (!m_global.gConfigBO->checkLibValid()) {
        startLauncher();
        return;
    }
    // The lock fails closed: an error while asking for the password ends the click. The lock, the root check
    // and the pane act on the one library this connection shows.
    const auto lib = m_global.gConfigBO->curLib();
    if (m_global.gLockBO->IsLockedByForm(lib))
        return;
    // A failed root check is only logged, and the pane is still shown.
    win::guard(lcRibbon(), "checking the library root", kStepGoesOn,
               [&] { m_global.gLibraryBO->checkRootExist(*lib); });
    showPane();
}
