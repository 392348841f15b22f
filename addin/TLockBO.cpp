#include "TLockBO.h"

#include "Logging.h"

#include "AddinNames.h"
#include "HostFacts.h"
#include "TConfigBO.h"
#include "com/Running.h"
#include "controls/FormInstance.h"
#include "controls/MessageBox.h"
#include "frmPassword.h"
#include "modMessages.h"
#include "win/Error.h"

#include <QLoggingCategory>

void TLockBO::refreshConfig()
{
    m_config.getConfigVO();
}

bool TLockBO::IsLockedByForm()
{
    refreshConfig();
    TConfigBO& config = m_config;
    const auto lib = config.curLib();
    if (lib->openPassword().isEmpty() || !lib->isEncrypted())
        m_locked = false;
    if (m_locked) {
        QString password;
        if (m_prompt->inputPassword(password)) {
            if (password != lib->openPassword()) {
                controls::MsgBox(LoadResString(2521), controls::MsgButtons::OK, config.getCaption());
            } else {
                m_locked = false;
                UnlockOthers(config.getConfigVO()->libIndex(), password);
            }
        }
    }
    return m_locked;
}

bool TLockBO::IsLockPassword(qint16 libIndex, const QString& password)
{
    m_locked = true;
    refreshConfig();
    const auto config = m_config.getConfigVO();
    const auto& list = config->libList();
    if (libIndex >= 1 && libIndex <= list.size()) {
        const auto& lib = list.at(libIndex - 1);
        if (lib->openPassword() == password || !lib->isEncrypted()) {
            config->setLibIndex(libIndex);
            m_locked = false;
        }
    }
    return m_locked;
}

QStringList TLockBO::otherApplications() const
{
    const QString kind = m_host.getKind();
    if (kind == QLatin1String("excel"))
        return {addin::kWordClass, addin::kPowerPointClass};
    if (kind == QLatin1String("word"))
        return {addin::kExcelClass, addin::kPowerPointClass};
    if (kind == QLatin1String("ppt"))
        return {addin::kWordClass, addin::kExcelClass};
    return {};
}

void TLockBO::callOthers(const QString& member, const QVariantList& args)
{
    for (const QString& className : otherApplications()) {
        com::Object app;
        try {
            app = com::getObject(className);
        } catch (const win::Error&) {
            continue; // not running: nothing is started
        }
        try {
            for (const QVariant& item : app.getObject(QStringLiteral("COMAddIns")).items()) {
                const com::Object entry = com::toObject(item);
                try {
                    if (entry.get(QStringLiteral("ProgId")).toString().compare(addin::kProgId, Qt::CaseInsensitive))
                        continue;
                    const com::Object object = com::toObject(entry.get(QStringLiteral("Object")));
                    QVariantList callArgs = args;
                    object.call(member, callArgs);
                } catch (const win::Error& e) {
                    // The number only: the description of a failed call is the callee's text.
                    qCInfo(lcLock).noquote() << member << "on an add-in of" << className << "failed:" << e.number();
                }
            }
        } catch (const win::Error& e) {
            qCInfo(lcLock).noquote() << "the add-ins of" << className << "are out of reach:" << e.number();
        }
    }
}

void TLockBO::LockOthers()
{
    callOthers(QStringLiteral("DoLock"), {});
}

void TLockBO::UnlockOthers(qint16 libIndex, const QString& lockPassword)
{
    callOthers(QStringLiteral("DoUnlock"), {QVariant::fromValue(libIndex), lockPassword});
}
