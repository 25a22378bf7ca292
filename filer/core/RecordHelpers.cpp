// RecordHelpers: the filer's routines that add, change, delete, find and count single rows of its data files.
#include "filer/core/RecordHelpers.h"

#include "filer/core/DataFiles.h"
#include "filer/core/MailboxUserGets.h"

#include "common/Messages.h"
#include "common/RecordAccess.h"
#include "common/ValueHelpers.h"

namespace {

// Wraps the shared record routines, which report failure as a Result, for callers that expect
// plain values. Each routine passes a database to its shared counterpart, puts kNotOpen in place
// of a missing one, and turns failure into 0, false or an invalid QVariant, usually after ShowErr.
// Names without _DB work on CurrentDB(). Some of them simply call their _DB twin, but the next-id
// and find-value pairs differ in how they read keys. Writes that stamp rows share one set of audit
// rules.
const QString kNotOpen = QStringLiteral("The data file is not open");

QString keyText(const QVariant &value)
{
    return zym::valueText(value);
}

// The match is case-sensitive and anywhere in the text, and the whole source is replaced, not just
// the name: "SELECT * FROM qaCompanyContact" becomes companyContactQuery() and loses its own
// wording. Getf_Find and Getf_Find_DB apply this; the other lookups pass their source on
// unchanged.
QString findSource(const QString &source)
{
    return source.contains(QLatin1String("qaCompanyContact")) ? zym::companyContactQuery() : source;
}

} // namespace

namespace zym {

const AuditRules &filerAuditRules()
{
    static const AuditRules rules = [] {
        AuditRules r;
        // Held as a function because the rules are built once, on first use. A number stored here
        // would keep the user of that moment, even after a later log-on.
        r.userIdNo = [] { return static_cast<qint64>(Get_UserIDNo()); };
        r.appendWritesZeroUser = false;
        r.updateWritesZeroUser = true;
        return r;
    }();
    return rules;
}

} // namespace zym

qint64 rstRecord_Append(const QString &table, const QString &keyField, bool autoNumbered, const QString &textField,
                        const QString &textValue, const QString &numberField1, qint64 numberValue1,
                        const QString &numberField2, qint64 numberValue2)
{
    return rstRecord_Append_DB(CurrentDB(), table, keyField, autoNumbered, textField, textValue, numberField1,
                               numberValue1, numberField2, numberValue2);
}

qint64 rstRecord_Append_DB(zym::Database *database, const QString &table, const QString &keyField, bool autoNumbered,
                           const QString &textField, const QString &textValue, const QString &numberField1,
                           qint64 numberValue1, const QString &numberField2, qint64 numberValue2)
{
    // Starts out as the not-open error, so a null database skips the block below and is reported
    // by the same code as a failed append. The caller gets 0 in both cases.
    zym::Result<qint64> key = zym::makeError(kNotOpen);
    if (database) {
        zym::AppendFields fields;
        fields.textField = textField;
        fields.textValue = textValue;
        fields.numberField1 = numberField1;
        fields.numberValue1 = numberValue1;
        fields.numberField2 = numberField2;
        fields.numberValue2 = numberValue2;
        key = zym::appendRecord(*database, table, keyField, autoNumbered, fields, zym::filerAuditRules());
    }
    if (!key) {
        ShowErr(QStringLiteral("Table: ") + table + QStringLiteral(".  ") + key.errorText());
        return 0;
    }
    return key.value();
}

bool rstRecord_Update(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                      const QVariant &value)
{
    return rstRecord_Update_DB(CurrentDB(), table, keyField, keyValue, field, value);
}

// Quiet, unlike append and delete: a null database, a failed update and an update that answers
// false all return false without a message. A caller that must tell the user has to do so itself.
bool rstRecord_Update_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue,
                         const QString &field, const QVariant &value)
{
    if (!database)
        return false;
    const zym::Result<bool> changed =
        zym::updateRecord(*database, table, keyField, keyValue, field, value, zym::filerAuditRules());
    return changed && changed.value();
}

bool rstRecord_Delete(const QString &table, const QString &keyField, qint64 keyValue)
{
    return rstRecord_Delete_DB(CurrentDB(), table, keyField, keyValue);
}

// False has two sources: a failure, which has been shown, or the plain answer of
// zym::deleteRecord, which has not.
bool rstRecord_Delete_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue)
{
    const zym::Result<bool> deleted =
        database ? zym::deleteRecord(*database, table, keyField, keyValue) : zym::Result<bool>(zym::makeError(kNotOpen));
    if (!deleted) {
        ShowErr(deleted.errorText());
        return false;
    }
    return deleted.value();
}

// False can also mean that the check failed, so a caller about to create the table on false may be
// looking at a file that isn't open.
bool Getf_TableExistsYN(zym::Database *database, const QString &table)
{
    const zym::Result<bool> exists =
        database ? zym::tableExists(*database, table) : zym::Result<bool>(zym::makeError(kNotOpen));
    if (!exists) {
        ShowErr(exists.errorText());
        return false;
    }
    return exists.value();
}

namespace {

// Returns 0 after a reported failure, so callers must not use 0 as a new key. The reading argument
// is the only thing in which the two public routines differ, apart from the database.
qint64 nextId(zym::Database *database, const QString &source, const QString &keyField, zym::KeyNumberReading reading)
{
    const zym::Result<qint64> next =
        database ? zym::nextId(*database, source, keyField, reading) : zym::Result<qint64>(zym::makeError(kNotOpen));
    if (!next) {
        ShowErr(next.errorText());
        return 0;
    }
    return next.value();
}

QVariant findValue(zym::Database *database, const QString &source, const QString &resultField, const QString &keyValue,
                   const QString &keyField, bool trimKey)
{
    if (!database) {
        ShowErr(kNotOpen);
        return QVariant();
    }
    // The source is opened first; only a source that cannot be read is reported.
    if (const zym::Result<QStringList> readable = zym::sourceFields(*database, source); !readable) {
        ShowErr(readable.errorText());
        return QVariant();
    }
    // The empty test comes before the trimming, so blanks alone look for an empty text.
    if (keyValue.isEmpty())
        return QVariant();
    // With trimming, " A1 " looks for "A1", and three blanks, having passed the empty test, look
    // for "".
    QString key = trimKey ? keyValue.trimmed() : keyValue;
    // Qt can bind a null QString as SQL NULL, which equals no row. An empty text that isn't null
    // can still match an empty field.
    if (key.isNull())
        key = QStringLiteral("");
    const zym::Result<QVariant> found = zym::findFirst(*database, source, resultField, key, keyField);
    // A lookup that fails after the source proved readable is not shown; the caller gets the same
    // invalid QVariant as for an empty key.
    return found ? found.value() : QVariant();
}

} // namespace

// Not routed through Getf_NextID_DB, because the two read key numbers differently: Leading here,
// Whole there. Swapping one for the other can change the number given out.
qint64 Getf_NextID(const QString &source, const QString &keyField)
{
    return nextId(CurrentDB(), source, keyField, zym::KeyNumberReading::Leading);
}

qint64 Getf_NextID_DB(zym::Database *database, const QString &source, const QString &keyField)
{
    return nextId(database, source, keyField, zym::KeyNumberReading::Whole);
}

// Trims the key, while Getf_FindValue_DB searches for it exactly as given; the two are not
// interchangeable for keys with blanks at their ends.
QVariant Getf_FindValue(const QString &source, const QString &resultField, const QString &keyValue,
                        const QString &keyField)
{
    return findValue(CurrentDB(), source, resultField, keyValue, keyField, true);
}

QVariant Getf_FindValue_DB(zym::Database *database, const QString &source, const QString &resultField,
                           const QString &keyValue, const QString &keyField)
{
    return findValue(database, source, resultField, keyValue, keyField, false);
}

// The key goes through as a QVariant, with neither the trimming nor the empty test of
// Getf_FindValue. An error names the source the caller passed, not the query findSource may have
// put in its place.
QVariant Getf_Find(const QString &source, const QString &resultField, const QVariant &keyValue, const QString &keyField)
{
    zym::Database *database = CurrentDB();
    const zym::Result<QVariant> found = database
        ? zym::findFirst(*database, findSource(source), resultField, keyValue, keyField)
        : zym::Result<QVariant>(zym::makeError(kNotOpen));
    if (!found) {
        ShowErr(QStringLiteral("Getf_Find():- Problem with table/query  - ") + source + QLatin1Char('-') + resultField +
                QStringLiteral("   ") + found.errorText());
        return QVariant();
    }
    return found.value();
}

QVariant Getf_Find_DB(zym::Database *database, const QString &source, const QString &resultField,
                      const QVariant &keyValue, const QString &keyField)
{
    const zym::Result<QVariant> found = database
        ? zym::findFirst(*database, findSource(source), resultField, keyValue, keyField)
        : zym::Result<QVariant>(zym::makeError(kNotOpen));
    if (!found) {
        ShowErr(QStringLiteral("Getf_Find_DB():- ") + found.errorText());
        // Comes as a second message, after the cause, to identify the lookup. For mailbox 7 it
        // ends in "zmtMailbox-EmailStore  ID:MailboxID=7".
        ShowErr(QStringLiteral("Getf_Find_DB():- Problem with table/query  - ") + source + QLatin1Char('-') + resultField +
                QStringLiteral("  ID:") + keyField + QLatin1Char('=') + keyText(keyValue));
        return QVariant();
    }
    return found.value();
}

// 0 stands for an empty source as well as for a failed count; only the failure is shown.
qint64 Getf_RecordCount_DB(zym::Database *database, const QString &source)
{
    const zym::Result<qint64> count =
        database ? zym::recordCount(*database, source) : zym::Result<qint64>(zym::makeError(kNotOpen));
    if (!count) {
        ShowErr(count.errorText());
        return 0;
    }
    return count.value();
}
