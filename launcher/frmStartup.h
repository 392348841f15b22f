#pragma once

#include "controls/Form.h"

#include <functional>

#include <QtGlobal>

namespace controls {
class ListItem;
class ListView;
class PushButton;
class TabControl;
} // namespace controls

class TConfigBO;
class frmLib;

namespace launcher {
class LockChange;
}

// The launcher's main window: the list of libraries, the choice of Office application, and the buttons that add,
// edit, delete and re-key libraries and hand the chosen library over to Office.
class frmStartup : public controls::Form
{
    Q_OBJECT
public:
    // libDialog: the library dialog, loaded on first use; unloadAll: unloads every window (the program ends).
    frmStartup(TConfigBO& config, launcher::LockChange& lockChange, std::function<frmLib&()> libDialog,
               std::function<void()> unloadAll);

    // Unchecks the three choice buttons.
    void clearOfficeCheck();
    // The choice buttons' click: only the clicked one stays checked.
    void choose(controls::PushButton* button);

    void LoadCaptions();
    void LoadLibList();
    void UpdatePasswordButton();
    // True when the selected row's library is not encrypted, has no lock password, or its lock password was typed.
    bool CheckLibPassword();

    void btnAdd_Click();
    void btnModify_Click();
    void btnDelete_Click();
    void btnPassword_Click();
    void btnOK_Click();
    void btnClose_Click();

    controls::TabControl* TabControl1;
    controls::PushButton* btnWord;
    controls::PushButton* btnExcel;
    controls::PushButton* btnPowerPoint;
    controls::ListView* lvLib;
    controls::PushButton* btnAdd;
    controls::PushButton* btnModify;
    controls::PushButton* btnDelete;
    controls::PushButton* btnPassword;
    controls::PushButton* btnOK;
    controls::PushButton* btnClose;

protected:
    void onCloseRequest() override { btnClose_Click(); }

private:
    void lvLib_ItemClick(const controls::ListItem& item);
    void lvLib_DblClick();
    // The selected row's number, 0 when no row is selected.
    qint16 selectedRow() const;

    TConfigBO& m_config;
    launcher::LockChange& m_lockChange;
    std::function<frmLib&()> m_libDialog;
    std::function<void()> m_unloadAll;
    double m_mouseX = 0;
    double m_mouseY = 0;
};
