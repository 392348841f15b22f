/*
 * Appends text lines to a list box and returns them in the order they were added; the list box
 * grows with the window, keeping 300 twips of width and 540 of height free.
 */
#include "frmLog.h"

#include "controls/PushButton.h"
#include "controls/Twips.h"

#include <QListWidget>

frmLog::frmLog() : controls::Form(QStringLiteral("frmLog"))
{
    // Gives the log a fixed starting client size in twips.
    setClientSizeTwips(8775, 7305);
    // A sizable window, unlike the fixed dialogs.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setCaption(QStringLiteral("Form1"));
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    controls::place(lbLog, 120, 120, 8535, 6375);
    PushButton1 = new controls::PushButton(this, QStringLiteral("PushButton1"));
    controls::place(PushButton1, 7440, 6720, 1095, 375);
    PushButton1->setCaption(QStringLiteral("PushButton1"));
}

void frmLog::log(const QString& text)
{
    lbLog->addItem(text);
}

QStringList frmLog::lines() const
{
    QStringList result;
    // Reads the items back in list order.
    for (int i = 0; i < lbLog->count(); ++i)
        result << lbLog->item(i)->text();
    return result;
}

void frmLog::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    const int width = outerWidth() - controls::twipsToPixels(300);
    const int height = outerHeight() - controls::twipsToPixels(540);
    // A window smaller than the margins leaves the list at its last size.
    if (width > 0 && height > 0)
        lbLog->resize(width, height);
}
