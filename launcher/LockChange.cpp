/*
 * Provides the program's LockChange: each call forwards to the lock-change runner over the shared
 * configuration, and the modify dialog is built by a FormInstance factory on first use.
 */
#include "LockChange.h"

#include "frmPasswordModify.h"

#include "controls/FormInstance.h"

namespace launcher {
namespace {

class ProgramLockChange : public LockChange
{
public:
    explicit ProgramLockChange(TConfigBO& config)
        : m_config(config), m_modify([&config] { return std::make_unique<frmPasswordModify>(config); })
    {
    }

    // The owner argument is not passed on; the dialog's own ShowModify decides how it is shown.
    LockChangeResult ShowModify(QWidget*) override { return m_modify->ShowModify(); }
    LockChangeResult Start(qint16 libNumber, const QString& oldPassword, const QString& newPassword,
                           QWidget* owner) override
    {
        return RunLockPasswordChange(m_config, libNumber, oldPassword, newPassword, owner);
    }
    bool accepts(qint16 libNumber, const QString& password) override
    {
        return IsLockPasswordAccepted(m_config, libNumber, password);
    }
    void completePending(QWidget* owner) override { CompletePendingLockChange(m_config, owner); }

private:
    // Held by reference, so the configuration must outlive this object, as it does inside
    // CLauncher where m_config is declared before m_lockChange.
    TConfigBO& m_config;
    controls::FormInstance<frmPasswordModify> m_modify;
};

} // namespace

std::unique_ptr<LockChange> makeLockChange(TConfigBO& config)
{
    return std::make_unique<ProgramLockChange>(config);
}

} // namespace launcher
