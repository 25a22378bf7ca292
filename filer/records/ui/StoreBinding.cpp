// StoreBinding: reading and writing Param rows and INI keys for the settings dialogs' bound controls.
#include "filer/records/ui/StoreBinding.h"

#include "filer/records/RecordBinding.h"

#include "filer/core/DataFiles.h"
#include "filer/core/ServerDatabase.h"

#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ParamStore.h"
#include "common/ProgramRules.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zym {

// Moves values between bound controls and two stores, Param rows and INI keys. Both stores batch a
// save alike: writeTogether opens a batch, runs the writes and settles them at its end, and a
// write made outside a batch opens one around itself. The Param store marks its batch by the
// database pointer and commits a transaction; the INI store collects values in a list and writes
// them with one call. A failed Param read shows its reason and gives nullopt, while a missing row
// gives a Null value.
std::optional<QVariant> ParamRowStore::read(const BoundControl &bound)
{
    Database *main = CurrentDB();
    if (!main) {
        ShowErr(QStringLiteral("The data file is not open"));
        return std::nullopt;
    }
    const Result<std::optional<QVariant>> value = ParamStore::read(*main, bound.field);
    if (!value) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
        return std::nullopt;
    }
    return value.value().value_or(QVariant());
}

Status ParamRowStore::write(BoundControl &bound, const QVariant &value)
{
    if (!m_writing)
        return writeTogether([&] { return write(bound, value); });
    return ParamStore::store(*m_writing, bound.field, value, programAuditRules());
}

Status ParamRowStore::writeTogether(const std::function<Status()> &writes)
{
    // A nested call joins the running batch, so only the outermost call takes the lock and
    // commits.
    if (m_writing)
        return writes();
    Database *main = CurrentDB();
    if (!main)
        return makeError(openFailureText(DatabaseKind::Main, QStringLiteral("The data file is not open")));
    Status written;
    {
        // Everything the writes read (what another administrator stored meanwhile) is read under
        // the lock they write with.
        WriteScope scope(*main, QStringLiteral("Param"));
        if (!scope.started())
            return scope.started();
        m_writing = main;
        written = writes();
        m_writing = nullptr;
        // A failed write skips the commit and its status goes back to the caller.
        if (written)
            written = scope.commit();
    }
    return written;
}

Status ParamRowStore::writeNow(const QString &name, const QVariant &value)
{
    BoundControl setting;
    setting.field = name;
    return write(setting, value);
}

// Gives the stored text only when it differs both from what was loaded and from what is about to
// be written. Loaded "10", stored now "20": writing "30" returns "20", writing "20" returns
// nothing. A row that cannot be read also returns nothing, read() having shown the reason.
std::optional<QString> ParamRowStore::changedMeanwhile(const BoundControl &bound, const QVariant &value)
{
    const std::optional<QVariant> now = read(bound);
    if (!now)
        return std::nullopt;
    // Check boxes compare by tick, not text, so a stored 1 that became -1 is no change.
    if (qobject_cast<const QCheckBox *>(bound.control)) {
        const bool tickedNow = ticked(bound, *now);
        if (tickedNow == bound.loadedTicked || tickedNow == ticked(bound, value))
            return std::nullopt;
    } else {
        const QString text = valueText(*now).trimmed();
        if (text == bound.loadedText.trimmed() || text == valueText(value).trimmed())
            return std::nullopt;
    }
    return valueText(*now);
}

bool ParamRowStore::ticked(const BoundControl & /*bound*/, const QVariant &stored) const
{
    return frmCtl_IsTicked(stored);
}

QVariant ParamRowStore::tickValue(const BoundControl & /*bound*/, bool ticked) const { return ticked ? -1 : 0; }

std::optional<QVariant> IniKeyStore::read(const BoundControl &bound)
{
    const QString text = readParamIni(m_path, bound.section, bound.field);
    if (bound.field == m_sealedKey) {
        // Kept aside because write() needs the stored text, both for an empty box and for sealing
        // a new password; the control itself is given empty text.
        m_sealedStored = text;
        return QVariant(QString());
    }
    return QVariant(text);
}

Status IniKeyStore::write(BoundControl &bound, const QVariant &value)
{
    if (!m_batch)
        return writeTogether([&] { return write(bound, value); });
    QString stored = valueText(value);
    if (bound.field == m_sealedKey) {
        const QString typed = valueText(value);
        if (typed.isEmpty()) {
            stored = m_sealedStored;
        } else {
            const Result<QString> sealed = sealedPasswordSetting(m_sealedStored, typed);
            if (!sealed)
                return makeError(QStringLiteral("The password could not be stored: ") + sealed.errorText());
            stored = sealed.value();
        }
        // Held with its box until the file is written, so that a failed save leaves m_sealedStored
        // at what was last read or saved.
        m_sealedWritten.emplace(bound.control, stored);
    }
    return writeKey(bound.section, bound.field, stored);
}

Status IniKeyStore::writeKey(const QString &section, const QString &key, const QString &value)
{
    if (!m_batch)
        return writeTogether([&] { return writeKey(section, key, value); });
    // Success here means only that the value is queued; an error from the file comes out of the
    // outermost writeTogether.
    m_batch->append(IniValue{section, key, value});
    return {};
}

Status IniKeyStore::writeTogether(const std::function<Status()> &writes)
{
    if (m_batch)
        return writes();
    m_batch.emplace();
    m_sealedWritten.reset();
    Status written = writes();
    const QList<IniValue> values = std::move(*m_batch);
    // The batch is closed before the file is written and also after a failed write, so the next
    // save starts with an empty list.
    m_batch.reset();
    // One failed write drops the whole list, and an empty list leaves the file untouched.
    if (written && !values.isEmpty())
        written = writeParamIniValues(m_path, values);
    // After a failure the typed password stays in its box for another try.
    if (written && m_sealedWritten) {
        m_sealedStored = m_sealedWritten->second;
        // The box goes on showing nothing of what is stored.
        if (auto *edit = qobject_cast<QLineEdit *>(m_sealedWritten->first))
            edit->clear();
    }
    m_sealedWritten.reset();
    return written;
}

Status IniKeyStore::writable() const { return IniFile(m_path).writable(); }

bool IniKeyStore::ticked(const BoundControl &bound, const QVariant &stored) const
{
    // With "yes" in the file, the box is ticked only for a key registered through
    // setYesIgnoringCase; for other keys it counts as unticked.
    const Qt::CaseSensitivity cs = m_ignoringCase.value(bound.field) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return valueText(stored).compare(ini::kYes, cs) == 0;
}

QVariant IniKeyStore::tickValue(const BoundControl & /*bound*/, bool ticked) const
{
    return QString(ticked ? ini::kYes : ini::kNo);
}

} // namespace zym
