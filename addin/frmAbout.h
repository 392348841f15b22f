#pragma once

#include "controls/Form.h"

class QLabel;
namespace controls {
class Label;
class PushButton;
class TabControl;
} // namespace controls

// The About box: the product name of the configuration, the copyright notice, and the support address and web
// address, which open the mail program and the web browser when clicked.
class frmAbout : public controls::Form
{
    Q_OBJECT
public:
    explicit frmAbout(const QString& productName);

    static const QString Copyright;
    static const QString SupportEmail;
    static const QString WebSite; // without its scheme
    static const QString Version; // the product's

    QWidget* Picture1;
    QLabel* Picture2;
    controls::Label* lblProductName;
    controls::TabControl* TabControl1;
    controls::Label* lblCopyright;
    controls::Label* lblEmail;
    controls::Label* lblWebsite;
    controls::Label* lblVersion;
    controls::PushButton* btnClose;

    void lblEmail_Click();
    void lblWebsite_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
