// The lock-password change when the program is built without its password walk: it refuses, and says so.
#include "PasswordChange.h"

#include "TConfigBO.h"

#include "controls/MessageBox.h"

namespace launcher {
namespace {

class PasswordChangeRefusal : public PasswordChange
{
public:
    explicit PasswordChangeRefusal(TConfigBO& config) : m_config(config) {}

    void ShowModify(QWidget*) override { refuse(); }
    bool Start(qint16, const QString&, const QString&, QWidget*) override
    {
        refuse();
        return false;
    }

private:
    void refuse()
    {
        controls::MsgBox(QStringLiteral("The lock password of a library cannot be changed by this build of the "
                                        "launcher: no document was changed."),
                         controls::MsgButtons::OK, m_config.getCaption(), controls::MsgIcon::Exclamation);
    }

    TConfigBO& m_config;
};

} // namespace

std::unique_ptr<PasswordChange> makePasswordChange(TConfigBO& config)
{
    return std::make_unique<PasswordChangeRefusal>(config);
}

} // namespace launcher
