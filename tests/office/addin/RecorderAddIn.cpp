/*
 * A test add-in that logs each host call it receives into a process-wide list, so tests can check
 * which callbacks arrived and in what order. Connecting keeps the application and publishes a
 * RecorderAutomation object on the add-in instance; the ribbon callbacks return the shared markup,
 * a drawn image, labels and the shared enabled flag. A button click can ask a question, read a
 * title from a form and create a custom task pane through the factory handed over earlier by
 * CTPFactoryAvailable. Disconnecting drops the application, the factory and the ribbon.
 */
#include "RecorderAddIn.h"

#include "controls/Edit.h"
#include "controls/Form.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QString RecorderAutomation::Ping() const
{
    // Appends the application's Name property to "pong from ".
    return QStringLiteral("pong from ") + m_app.get(QStringLiteral("Name")).toString();
}

QStringList& RecorderAddIn::log()
{
    // A function-local static lives for the whole process, so entries outlast any one add-in
    // instance; nothing here clears them.
    static QStringList entries;
    return entries;
}

QString& RecorderAddIn::markup()
{
    static QString text;
    return text;
}

bool& RecorderAddIn::buttonEnabled()
{
    static bool enabled = true;
    return enabled;
}

void RecorderAddIn::OnConnection(const com::Object& Application, int ConnectMode, const com::Object& AddInInst,
                                 const QVariant& custom)
{
    Q_UNUSED(custom);
    application = Application;
    log() << QStringLiteral("OnConnection(%1,%2)")
                 .arg(Application.get(QStringLiteral("Version")).toString())
                 .arg(ConnectMode);
    // The published object wraps the same application this add-in was given.
    AddInInst.put(QStringLiteral("Object"), com::toVariant(com::Object::create<RecorderAutomation>(Application)));
}

void RecorderAddIn::OnDisconnection(int RemoveMode, const QVariant&)
{
    log() << QStringLiteral("OnDisconnection(%1)").arg(RemoveMode);
    // Dropping the held objects here keeps the application, factory and ribbon from being held
    // past disconnection.
    application = com::Object();
    factory = com::Object();
    ribbon = com::Object();
}

void RecorderAddIn::OnAddInsUpdate(const QVariant&)
{
    log() << QStringLiteral("OnAddInsUpdate");
}

void RecorderAddIn::OnStartupComplete(const QVariant&)
{
    log() << QStringLiteral("OnStartupComplete");
}

void RecorderAddIn::OnBeginShutdown(const QVariant&)
{
    log() << QStringLiteral("OnBeginShutdown");
}

void RecorderAddIn::CTPFactoryAvailable(const com::Object& f)
{
    factory = f;
    log() << QStringLiteral("CTPFactoryAvailable");
}

QString RecorderAddIn::GetCustomUI(const QString& ribbonId)
{
    log() << QStringLiteral("GetCustomUI(%1)").arg(ribbonId);
    // The same markup is returned whatever the ribbon id.
    return markup();
}

void RecorderAddIn::LoadRibbonUI(const com::Object& r)
{
    ribbon = r;
    log() << QStringLiteral("LoadRibbonUI");
}

QVariant RecorderAddIn::GetRibbonImage(const QVariant& imageId)
{
    log() << QStringLiteral("GetRibbonImage(%1)").arg(imageId.toString());
    // A 32 by 32 transparent image with a blue rounded rectangle and two white bars on it,
    // returned as a QVariant.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(QColor(0x2b, 0x57, 0x9a));
    p.drawRoundedRect(3, 5, 26, 22, 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(8, 10, 16, 3);
    p.drawRect(8, 16, 16, 3);
    return image;
}

bool RecorderAddIn::GetButtonEnabled(const com::Object& control)
{
    log() << QStringLiteral("GetButtonEnabled(%1)").arg(control.get(QStringLiteral("Id")).toString());
    return buttonEnabled();
}

QString RecorderAddIn::GetLabel(const com::Object& control)
{
    const QString id = control.get(QStringLiteral("Id")).toString();
    log() << QStringLiteral("GetLabel(%1)").arg(id);
    // Only LibGroup and LibButton get "Library"; every other id gets an empty string.
    return id == QLatin1String("LibGroup") || id == QLatin1String("LibButton") ? QStringLiteral("Library") : QString();
}

void RecorderAddIn::InvokeButtonClick(const com::Object& control)
{
    log() << QStringLiteral("InvokeButtonClick(%1,%2)")
                 .arg(control.get(QStringLiteral("Id")).toString(), control.get(QStringLiteral("Tag")).toString());
    // A click only logs unless a pane ProgID is set and the factory has arrived.
    if (paneProgId.isEmpty() || factory.isNull())
        return;
    if (controls::MsgBox(QStringLiteral("Open the library pane?"), controls::MsgButtons::YesNo,
                         QStringLiteral("Recorder")) != controls::MsgResult::Yes)
        return;
    controls::Form form(QStringLiteral("frmPaneTitle"));
    auto* title = new controls::Edit(&form, QStringLiteral("edtTitle"));
    auto* ok = new controls::PushButton(&form, QStringLiteral("btnOK"));
    QObject::connect(ok, &QPushButton::clicked, &form, &QWidget::hide);
    // showModal returns once OK hides the form, and the text typed becomes the pane's title.
    form.showModal();
    const com::Object pane = factory.callObject(QStringLiteral("CreateCTP"), {paneProgId, title->text()});
    // The new pane gets dock position 0 and width 215 before being shown.
    pane.put(QStringLiteral("DockPosition"), 0);
    pane.put(QStringLiteral("Width"), 215);
    pane.put(QStringLiteral("Visible"), true);
}

RecorderControl::RecorderControl()
{
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Library\n  Reports\n  Budget.xls\n  Plan.doc"), this);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(label);
    setStyleSheet(QStringLiteral("background: white;"));
}

void RecorderAddIn::hookExcelEvents()
{
    // Connected by signature strings at run time, so the application object needs only a
    // WorkbookBeforeSave signal with exactly this signature.
    QObject::connect(application.local(), SIGNAL(WorkbookBeforeSave(QObject*, bool, bool&)), this,
                     SLOT(onWorkbookBeforeSave(QObject*, bool, bool&)));
}

void RecorderAddIn::onWorkbookBeforeSave(QObject* Wb, bool SaveAsUI, bool& Cancel)
{
    log() << QStringLiteral("WorkbookBeforeSave(%1,%2)").arg(Wb->property("Name").toString()).arg(SaveAsUI);
    // With cancelSaves set, every save this add-in hears of is refused.
    Cancel = cancelSaves;
}
