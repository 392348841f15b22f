#include "frmAbout.h"

#include "modMessages.h"

#include "controls/Label.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"
#include "win/ShellExecute.h"

#include <QEvent>
#include <QFont>
#include <QPixmap>

// Fixed texts shown on the panel; WebSite carries no scheme, and lblWebsite_Click adds one before
// opening it.
const QString frmAbout::Copyright = QStringLiteral("Copyright (C) Dossara. All rights reserved.");
const QString frmAbout::SupportEmail = QStringLiteral("support@dossara.example");
const QString frmAbout::WebSite = QStringLiteral("www.dossara.example");
// The version comes from a macro given at build time and is shown after "Version " in lblVersion.
const QString frmAbout::Version = QStringLiteral(DOSSARA_VERSION);

frmAbout::frmAbout(const QString& productName) : controls::Form(QStringLiteral("frmAbout"))
{
    setClientSizeTwips(7065, 4290);
    setStartPosition(StartPosition::CenterScreen);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    controls::place(Picture1, 0, 0, 7095, 1000);
    Picture2 = new QLabel(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    controls::place(Picture2, 3720, 0, 3270, 990);
    // The product's logo: the library image of its ribbon button, as tall as the band allows.
    Picture2->setPixmap(QPixmap(QStringLiteral(":/res/RIBBON/LIBRARY.png"))
                            .scaledToHeight(controls::twipsToPixels(990) - 2, Qt::SmoothTransformation));
    Picture2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Picture2->setCursor(Qt::PointingHandCursor);
    lblProductName = new controls::Label(Picture1, QStringLiteral("lblProductName"));
    controls::place(lblProductName, 240, 480, 3135, 375);
    lblProductName->setFont(QFont(QStringLiteral("Times New Roman")));

    // A framed panel: its one page has no caption, so no tab shows. The labels' places are the form's, as the
    // box was drawn, less the panel's own.
    constexpr int panelTop = 1080;
    TabControl1 = new controls::TabControl(this, QStringLiteral("TabControl1"));
    controls::place(TabControl1, 0, panelTop, 7155, 2655);
    // The panel itself is the page, so the labels are its children and are placed relative to it:
    // lblCopyright at 1320 on the form sits 1320 - 1080 = 240 into the panel.
    QWidget* page = TabControl1;
    const QFont mono(QStringLiteral("Courier New"));
    lblCopyright = new controls::Label(page, QStringLiteral("lblCopyright"));
    controls::place(lblCopyright, 240, 1320 - panelTop, 6720, 255);
    lblEmail = new controls::Label(page, QStringLiteral("lblEmail"));
    controls::place(lblEmail, 2400, 1680 - panelTop, 2715, 345);
    lblWebsite = new controls::Label(page, QStringLiteral("lblWebsite"));
    controls::place(lblWebsite, 2595, 2040 - panelTop, 2265, 345);
    lblVersion = new controls::Label(page, QStringLiteral("lblVersion"));
    controls::place(lblVersion, 240, 2400 - panelTop, 6720, 255);
    for (controls::Label* label : {lblCopyright, lblEmail, lblWebsite, lblVersion})
        label->setFont(mono);
    lblEmail->setCursor(Qt::PointingHandCursor);
    lblWebsite->setCursor(Qt::PointingHandCursor);
    // Labels and the logo have no click signal of their own, so the filter installed on them turns
    // a released mouse button into the click handlers.
    for (QObject* clickable : {static_cast<QObject*>(Picture2), static_cast<QObject*>(lblEmail),
                               static_cast<QObject*>(lblWebsite)})
        clickable->installEventFilter(this);

    btnClose = new controls::PushButton(this, QStringLiteral("btnClose"));
    controls::place(btnClose, 6000, 3840, 900, 375);
    btnClose->setDefault(true);
    // Close only hides the form, so the same instance can be shown again.
    connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });

    // The form's and the button's captions come from resource strings; the other labels take the
    // product name and the static texts.
    setCaption(LoadResString(2081));
    btnClose->setCaption(LoadResString(1103));
    lblProductName->setCaption(productName);
    lblCopyright->setCaption(Copyright);
    lblEmail->setCaption(SupportEmail);
    lblWebsite->setCaption(WebSite);
    lblVersion->setCaption(QStringLiteral("Version ") + Version);
}

void frmAbout::lblEmail_Click()
{
    // The label's text is the address itself, so what the user sees is exactly what the shell is
    // asked to open with mailto:.
    win::ShellExecute(QStringLiteral("open"), QStringLiteral("mailto:") + lblEmail->text());
}

void frmAbout::lblWebsite_Click()
{
    win::ShellExecute(QStringLiteral("open"), QStringLiteral("http://") + lblWebsite->text());
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only the release counts as the click; the logo opens the web site just as its label does.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblEmail)
            lblEmail_Click();
        else if (watched == lblWebsite || watched == Picture2)
            lblWebsite_Click();
    }
    // The event always goes on to the base filter, so the watched widgets still receive it.
    return controls::Form::eventFilter(watched, event);
}
