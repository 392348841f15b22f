#pragma once

#include "com/Object.h"
#include "controls/Form.h"

#include <QString>

class ConnectionState;
namespace controls {
class Edit;
class GroupBox;
class Label;
class PushButton;
} // namespace controls

// The packaging dialog: packs the host's active document into a viewer program that asks for an open password.
// Hidden, not destroyed, after use, so that the folder and the passwords keep their text for the next use.
class frmDeploy : public controls::Form
{
    Q_OBJECT
public:
    frmDeploy();

    // Packages the active document of the host: asks for the name, the folder and the open password, then runs
    // Deploy from the program folder and waits for it. Failures are shown; errors of the host reach the caller.
    void DoDeploy(ConnectionState& global);

    // The tag text Deploy reads from its standard input.
    static QString GetDeployFlags() { return QStringLiteral("1111"); }
    static QString DeployTagText(const QString& source, const QString& output, const QString& openPassword,
                                 const QString& appPath, const QString& kind, bool is2003, const QString& extension);
    // Whether a value can stand inside the tag text as it is: no "<", ">" or double quote.
    static bool fitsTagText(const QString& value);
    // The output path: folder and name joined with the native separator.
    static QString outputPath(const QString& folder, const QString& name);

    controls::GroupBox* gbDeploy;
    controls::Label* lblFileName;
    controls::Edit* edtName;
    controls::Label* lblFolderName;
    controls::Edit* edtPath;
    controls::PushButton* btnPath;
    controls::GroupBox* gbPassword;
    controls::Label* lblPassword;
    controls::Edit* edtOpenPassword;
    controls::Label* lblConfirmPassword;
    controls::Edit* edtConfirmPassword;
    controls::PushButton* btnSave;
    controls::PushButton* btnCancel;

protected:
    void onActivate() override;
    void onCloseRequest() override { btnCancel_Click(); }

private:
    void LoadDeployCaptions();
    void btnSave_Click();
    void btnCancel_Click();
    void btnPath_Click();
    // Shows a refusal and puts the focus on the field concerned.
    void refuse(const QString& text, QWidget* focus);
    // Whether the output may be written: never over the document itself or an open library document, and over
    // another file only when the user agrees.
    bool outputAccepted();
    void package(ConnectionState& global, const com::Object& doc, const QString& extension);

    ConnectionState* m_global = nullptr; // set for the length of one DoDeploy
    QString m_source;
    bool m_result = false;
};
