/*
 * Decides whether a library may be shown and its documents opened. A library without a lock
 * password is always open; a locked one is open only when the stored pass (a copy of the record
 * and the password it was given with) names the same place and that password still opens the
 * current record. IsLockedByForm rereads the configuration, prompts once when needed, keeps a
 * matching password and forwards it to the other running Office applications through callOthers.
 * IsLockPassword, and DoUnlock through it, replaces the pass from a library number. callOthers
 * reaches only applications that are already running and logs each failure by its number alone.
 */
#include "TLockBO.h"

#include "Logging.h"

#include "AddinNames.h"
#include "HostFacts.h"
#include "PLockChange.h"
#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "com/Running.h"
#include "controls/FormInstance.h"
#include "controls/MessageBox.h"
#include "frmPassword.h"
#include "modMessages.h"
#include "win/Error.h"

#include <QLoggingCategory>

bool TLockBO::hasLock(const TConfigLibVO& lib)
{
    return lib.isEncrypted() && !lib.openPassword().isEmpty();
}

bool TLockBO::opens(const TConfigLibVO& lib, const QString& password) const
{
    // Either password of a change pending over the library: its documents carry one or the other.
    return PLockChange::opens(m_config, lib, password);
}

bool TLockBO::isPassedFor(const TConfigLibVO& lib) const
{
    if (!hasLock(lib))
        return true;
    // The place comes from the stored copy, so a list reread since the pass still matches by
    // place; opens is checked against the live lib, so a changed lock password relocks it.
    return m_passed && m_passed->place->samePlace(lib) && opens(lib, m_passed->password);
}

qint16 TLockBO::numberOf(const std::shared_ptr<TConfigLibVO>& lib)
{
    const TConfigLibList& list = m_config.getConfigVO()->libList();
    // Looked up first by the same shared record, then by place. E.g. after a reread the list holds
    // new objects, so at stays -1 and the loop finds the place at index 2, giving 3; not found
    // gives -1 + 1 = 0.
    qsizetype at = list.indexOf(lib);
    for (qsizetype i = 0; at < 0 && i < list.size(); ++i)
        if (list[i]->samePlace(*lib))
            at = i;
    return static_cast<qint16>(at + 1);
}

bool TLockBO::IsLockedByForm()
{
    return IsLockedByForm(m_config.curLib());
}

bool TLockBO::IsLockedByForm(const std::shared_ptr<TConfigLibVO>& lib)
{
    // The record as the files hold it now: another program may have changed its lock.
    m_config.getConfigVO();
    if (isPassedFor(*lib))
        return false;
    QString password;
    // A cancelled prompt counts as locked and shows no message.
    if (!m_prompt->inputPassword(password))
        return true;
    if (!opens(*lib, password)) {
        controls::MsgBox(LoadResString(2521), controls::MsgButtons::OK, m_config.getCaption());
        return true;
    }
    // Only a matching password is kept; a number of 0 (the library is no longer in the list) skips
    // forwarding it.
    m_passed = Passed{lib->clone(), password};
    if (const qint16 number = numberOf(lib))
        UnlockOthers(number, password);
    return false;
}

bool TLockBO::IsLockPassword(qint16 libIndex, const QString& password)
{
    // The earlier pass goes first, so an index out of range or a wrong password leaves this
    // instance locked.
    m_passed.reset();
    const auto config = m_config.getConfigVO();
    const auto& list = config->libList();
    if (libIndex >= 1 && libIndex <= list.size()) {
        const auto& lib = list.at(libIndex - 1);
        // An unencrypted library is accepted with whatever password came along.
        if (opens(*lib, password) || !lib->isEncrypted()) {
            m_config.setCurLib(libIndex);
            m_passed = Passed{lib->clone(), password};
        }
    }
    return !m_passed;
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
                    // compare gives nonzero on a mismatch, so only entries whose ProgId equals
                    // ours, ignoring letter case, are called.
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
