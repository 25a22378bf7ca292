// RecordHelpers: the record and lookup routines over the shared record access, with the program's handles, audit rules and reports.
#include "common/RecordHelpers.h"

#include "common/DataFiles.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/RecordAccess.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <optional>
#include <QRegularExpression>

namespace {

using zym::ProgramRules;

// The failure used in place of a call when a handle is null, so that the helpers can report it
// like any other database error.
const QString kNotOpen = QStringLiteral("The data file is not open");

QString keyText(const QVariant &value) { return zym::valueText(value); }

QString findSource(const QString &source)
{
    // The name is looked for anywhere in the source, and the contacts' query then replaces the
    // whole source text, not just the name in it.
    return source.contains(QLatin1String("qaCompanyContact")) ? zym::companyContactQuery() : source;
}

// One lookup, by the names as the caller spells them: another spelling of the same lookup is
// only read once more.
struct LookupKey {
    QString source;
    QString resultField;
    QString keyField;
    // The type is part of the key, so the number 5 and the text 5 are remembered apart; a
    // comparison in the database may treat them differently.
    int keyType = 0;
    QString key;
    // The defaulted comparison takes in every member. A member added here belongs in qHash too, or
    // keys that differ only in it all share one hash.
    bool operator==(const LookupKey &) const = default;
    friend size_t qHash(const LookupKey &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.source, k.resultField, k.keyField, k.keyType, k.key);
    }
};

// The open MainLookupMemo's lookups: what each found, the tables of the main file, and the main
// handle's count of changed rows when they were read.
struct LookupMemory {
    // The handle the contents were read through. It is compared and not owned; a different one
    // empties the whole memory.
    zym::Database *main = nullptr;
    // The handle's changeCount at the last look. When it has moved, found and userAddresses are
    // dropped.
    qint64 changes = 0;
    bool tablesRead = false;
    // Lower-case names, because SQLite does not distinguish the case of table names; look them up
    // with toLower.
    QSet<QString> tables;
    // Whether a source, as a caller spells it, is one to remember.
    QHash<QString, bool> sources;
    // Holds successful lookups, including those that found no row. Failures are not kept.
    QHash<LookupKey, QVariant> found;
    // The users' e-mail addresses, folded as the column's NOCASE collation folds them; read at the first
    // question.
    std::optional<QSet<QString>> userAddresses;
};

// The key as the NOCASE collation compares it: ASCII letters without their case, all else as it is.
QString foldedAsNoCase(const QString &text)
{
    // Only A to Z are moved, by 32 places: Ann@X becomes ann@x while a capital umlaut stays.
    // toLower would fold such letters too and would find matches that the database does not.
    QString folded = text;
    for (QChar &c : folded) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

// Null while no MainLookupMemo is open. The first memo creates and deletes it; the others share
// it.
LookupMemory *g_lookupMemory = nullptr;

// The memory for a lookup in source on database; nullptr when it is not one to remember: no memo
// open, another handle, or a source that is not one of the main file's own tables or the
// contacts' query on one of them (an attached file's table may be written through another handle
// meanwhile).
LookupMemory *memoryFor(zym::Database *database, const QString &source)
{
    // The checks go from cheap to costly: memo and handle first, then whatever is out of date is
    // dropped, and only then is the source judged. The pointer returned is therefore up to date at
    // the time of the call; fetch it anew for each lookup and do not keep it across a write.
    LookupMemory *memory = g_lookupMemory;
    if (!memory || database != CurrentDB_Lookup())
        return nullptr;
    // A new memory has a null main, so its first use comes through here as well.
    if (memory->main != database) {
        // Another main handle: what was read through the last one says nothing of this one.
        *memory = LookupMemory{};
        memory->main = database;
    }
    // A change to any table through this handle drops all results, whichever table they came from.
    // The table list and the judged sources stay, so a table created meanwhile is not in the list
    // and is read from the file each time.
    if (memory->changes != database->changeCount()) {
        memory->changes = database->changeCount();
        memory->found.clear();
        memory->userAddresses.reset();
    }
    if (!memory->tablesRead) {
        const zym::Result<QList<QVariantMap>> tables =
            database->query(QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type = 'table'"));
        // tablesRead stays false, so the next lookup tries again; this one goes on without the
        // memory.
        if (!tables)
            return nullptr;
        for (const QVariantMap &table : tables.value())
            memory->tables.insert(table.value(QStringLiteral("name")).toString().toLower());
        memory->tablesRead = true;
    }
    auto known = memory->sources.constFind(source);
    if (known == memory->sources.cend()) {
        // The contacts' query reads the main file's own CompanyContact alone.
        const bool ownQuery = source.compare(QLatin1String("qaCompanyContact"), Qt::CaseInsensitive) == 0;
        // A name with a schema, such as work.yyFile, and a query text are not in the table list,
        // so their lookups are not remembered.
        known = memory->sources.insert(source, ownQuery || memory->tables.contains(source.toLower()));
    }
    return known.value() ? memory : nullptr;
}

zym::Result<QVariant> findOn(zym::Database *database, const QString &source, const QString &resultField,
                             const QVariant &keyValue, const QString &keyField)
{
    // The handle is tested first because the calls below use it without a further test.
    if (!database)
        return zym::makeError(kNotOpen);
    LookupMemory *memory = memoryFor(database, source);
    if (!memory)
        return zym::findFirst(*database, findSource(source), resultField, keyValue, keyField);
    // Made from the source as the caller gave it, before findSource replaces it, to match the
    // spelling memoryFor judged.
    const LookupKey key{source, resultField, keyField, keyValue.typeId(), keyValue.toString()};
    if (const auto known = memory->found.constFind(key); known != memory->found.cend())
        return known.value();
    // The same call as without a memory, so a memo changes how often the file is read and not how
    // an answer is found. A failure is passed on without being stored, and the next call asks the
    // file again.
    zym::Result<QVariant> found = zym::findFirst(*database, findSource(source), resultField, keyValue, keyField);
    if (found)
        memory->found.insert(key, found.value());
    return found;
}

QVariant fieldOf(const QVariantMap &row, const QString &field, bool *found)
{
    // The map's own lookup is case-sensitive, so the names are compared one by one. found tells a
    // missing field from one that holds no value, and must point to a bool, since it is written on
    // both ways out.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0) {
            *found = true;
            return it.value();
        }
    }
    *found = false;
    return QVariant();
}

// A failed change is reported, with the prefix, only where the program's rules say so.
bool updateOn(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue,
              const QString &field, const QVariant &value, const QString &reportPrefix)
{
    // A null handle becomes an ordinary failed result, so there is one place that reports.
    const zym::Result<bool> changed = database
        ? zym::updateRecord(*database, table, keyField, keyValue, field, value, zym::programAuditRules())
        : zym::Result<bool>(zym::makeError(kNotOpen));
    if (!changed) {
        if (zym::programRules().updateFailureReported)
            ShowErr(reportPrefix + changed.errorText());
        // false stands both for a failure and, below, for no row with that key. Where the rules
        // leave failures unreported, a caller cannot tell the two apart.
        return false;
    }
    return changed.value();
}

// A failure is reported whatever the program's rules, unlike in updateOn. A key that no row has
// gives false without a report.
bool deleteOn(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue)
{
    const zym::Result<bool> deleted =
        database ? zym::deleteRecord(*database, table, keyField, keyValue) : zym::Result<bool>(zym::makeError(kNotOpen));
    if (!deleted) {
        ShowErr(deleted.errorText());
        return false;
    }
    return deleted.value();
}

// 0 means an empty source or a failure; only the failure is reported.
qint64 countOn(zym::Database *database, const QString &source)
{
    const zym::Result<qint64> count =
        database ? zym::recordCount(*database, source) : zym::Result<qint64>(zym::makeError(kNotOpen));
    if (!count) {
        ShowErr(count.errorText());
        return 0;
    }
    return count.value();
}

// 0 is the sign of a failure, and Batch_Append tests for it. An empty source gives 1.
qint64 nextIdOn(zym::Database *database, const QString &source, const QString &keyField, zym::KeyNumberReading reading)
{
    const zym::Result<qint64> next =
        database ? zym::nextId(*database, source, keyField, reading) : zym::Result<qint64>(zym::makeError(kNotOpen));
    if (!next) {
        ShowErr(next.errorText());
        return 0;
    }
    return next.value();
}

// Gives Empty for an empty key, for no match and for a failure. An empty key still has the source
// opened, so an unreadable source is reported even when there is nothing to look for.
QVariant findValueOn(zym::Database *database, const QString &source, const QString &resultField,
                     const QString &keyValue, const QString &keyField, bool trimKey)
{
    if (!database) {
        ShowErr(kNotOpen);
        return QVariant();
    }
    // Only a source that cannot be read is reported; a lookup that succeeds has read it.
    const auto reportUnreadable = [&] {
        // Reads only the field names. When the source opens, nothing is reported, so a lookup that
        // failed for another reason, such as a missing resultField, ends as Empty without a
        // message.
        const zym::Result<QStringList> readable = zym::sourceFields(*database, findSource(source));
        if (!readable)
            ShowErr(readable.errorText());
        return QVariant();
    };
    // The empty test comes before the trimming, so blanks alone look for an empty text.
    if (keyValue.isEmpty())
        return reportUnreadable();
    QString key = trimKey ? keyValue.trimmed() : keyValue;
    // A null text would be taken as a Null key, for which findFirst gives Empty without looking;
    // an empty text is really searched for.
    if (key.isNull())
        key = QStringLiteral("");
    const zym::Result<QVariant> found = findOn(database, source, resultField, key, keyField);
    return found ? found.value() : reportUnreadable();
}

// The common part of Getf_Find2 and Getf_Find_EmailDB. Both report with the Getf_Find() prefix,
// whichever of them was called.
QVariant find2(zym::Database *database, const QString &source, const QString &resultField, const QVariant &keyValue,
               const QString &keyField)
{
    const zym::Result<QVariant> found = findOn(database, source, resultField, keyValue, keyField);
    if (!found) {
        ShowErr(QStringLiteral("Getf_Find():- Problem with table/query  - ") + source + QStringLiteral("   ") +
                found.errorText());
        return QVariant();
    }
    return found.value();
}

} // namespace

namespace zym {

bool isUserAddress(const QString &address)
{
    zym::Database *database = CurrentDB_Lookup();
    // Asking memoryFor with the table's name applies the same checks as for a single lookup, so a
    // change through the main handle also drops the address set. An empty address skips this and
    // ends as false through Getf_FindValue.
    LookupMemory *memory = database && !address.isEmpty() ? memoryFor(database, QStringLiteral("zmtUser")) : nullptr;
    if (memory && !memory->userAddresses) {
        // The column compares without case in ASCII letters (NOCASE), as the set below does.
        const Result<QList<QVariantMap>> rows =
            database->query(QStringLiteral("SELECT Email FROM zmtUser WHERE Email IS NOT NULL"));
        // If the addresses cannot be read, the set stays unset and the single lookup at the end
        // answers instead. A set that was read but is empty counts as read.
        if (rows) {
            QSet<QString> addresses;
            for (const QVariantMap &row : rows.value())
                addresses.insert(foldedAsNoCase(row.value(QStringLiteral("Email")).toString()));
            memory->userAddresses = std::move(addresses);
        }
    }
    if (memory && memory->userAddresses) {
        // Follows the same trimming rule as Getf_FindValue, so the set and the single lookup look
        // for the same key.
        const QString key = zym::programRules().findValueTrimsKey ? address.trimmed() : address;
        return memory->userAddresses->contains(foldedAsNoCase(key));
    }
    // Without a match the value is Empty, which converts to 0 and so gives false.
    return Getf_FindValue(QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), address, QStringLiteral("Email")).toLongLong() != 0;
}

// Memos may be nested. Only the one that finds no memory creates it, and m_first records that so
// the destructor knows who deletes it.
MainLookupMemo::MainLookupMemo() : m_first(!g_lookupMemory)
{
    if (m_first)
        g_lookupMemory = new LookupMemory;
}

MainLookupMemo::~MainLookupMemo()
{
    // An inner memo leaves the memory to the outer one, whose lookups go on using it.
    if (!m_first)
        return;
    delete g_lookupMemory;
    // memoryFor and later memos test this pointer, so it must not keep the deleted address.
    g_lookupMemory = nullptr;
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
    // Starts as the failure for a null handle and is replaced when there is a database, so both
    // cases share the report below.
    zym::Result<qint64> key = zym::makeError(kNotOpen);
    if (database) {
        zym::AppendFields fields;
        fields.textField = textField;
        fields.textValue = textValue;
        fields.numberField1 = numberField1;
        fields.numberValue1 = numberValue1;
        fields.numberField2 = numberField2;
        fields.numberValue2 = numberValue2;
        key = zym::appendRecord(*database, table, keyField, autoNumbered, fields, zym::programAuditRules());
    }
    if (!key) {
        ShowErr(QStringLiteral("Table: ") + table + QStringLiteral(".  ") + key.errorText());
        // 0 tells the caller that no row was added; the reason, with the table's name before it,
        // has been shown by then.
        return 0;
    }
    return key.value();
}

bool rstRecord_Update(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                      const QVariant &value)
{
    // The name is matched with case and anywhere in it, so any table with Action in its name goes
    // to the action file when the program's rule is on. Deletes and appends by name do not make
    // this choice.
    const bool actionFile = zym::programRules().actionNamesChooseActionFile && table.contains(QLatin1String("Action"));
    return updateOn(actionFile ? ActionDB() : CurrentDB(), table, keyField, keyValue, field, value, QString());
}

bool rstRecord_Update_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue,
                         const QString &field, const QVariant &value)
{
    return updateOn(database, table, keyField, keyValue, field, value, QString());
}

bool rstRecord_Update_EmailDB(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                              const QVariant &value)
{
    // The prefix names the routine in the report; whether there is a report at all is still up to
    // the program's rules.
    return updateOn(EmailDB(), table, keyField, keyValue, field, value,
                    QStringLiteral("Fn: rstRecord_Update_EmailDB() & rst.Update: "));
}

bool rstRecord_Delete(const QString &table, const QString &keyField, qint64 keyValue)
{
    // Needs a variable of its own because rstRecord_Delete_DB takes the handle by reference and
    // may set it.
    zym::Database *database = CurrentDB();
    return rstRecord_Delete_DB(database, table, keyField, keyValue);
}

bool rstRecord_Delete_DB(zym::Database *&database, const QString &table, const QString &keyField, qint64 keyValue)
{
    // Writes to the caller's variable: a null handle passed in holds the current database after
    // the call. If that is null too, deleteOn reports it.
    if (!database)
        database = CurrentDB();
    return deleteOn(database, table, keyField, keyValue);
}

bool rstRecord_Delete_EmailDB(const QString &table, const QString &keyField, qint64 keyValue)
{
    return deleteOn(EmailDB(), table, keyField, keyValue);
}

bool Getf_TableExistsYN(zym::Database *database, const QString &table)
{
    // A malformed table name gives false without a report, because tableExists does not treat it
    // as a failure.
    const zym::Result<bool> exists =
        database ? zym::tableExists(*database, table) : zym::Result<bool>(zym::makeError(kNotOpen));
    if (!exists) {
        ShowErr(exists.errorText());
        return false;
    }
    return exists.value();
}

qint64 Getf_NextID(const QString &source, const QString &keyField)
{
    // How a key text is read depends on the program here, while Getf_NextID_DB below uses the
    // strict reading in both programs.
    return nextIdOn(CurrentDB(), source, keyField, zym::programRules().nextIdReading);
}

qint64 Getf_NextID_DB(zym::Database *database, const QString &source, const QString &keyField)
{
    return nextIdOn(database, source, keyField, zym::KeyNumberReading::Whole);
}

QVariant Getf_FindValue(const QString &source, const QString &resultField, const QString &keyValue,
                        const QString &keyField)
{
    return findValueOn(CurrentDB_Lookup(), source, resultField, keyValue, keyField,
                       zym::programRules().findValueTrimsKey);
}

QVariant Getf_FindValue_DB(zym::Database *database, const QString &source, const QString &resultField,
                           const QString &keyValue, const QString &keyField)
{
    // Keys are looked for as given, blanks included, whatever findValueTrimsKey says.
    return findValueOn(database, source, resultField, keyValue, keyField, false);
}

QVariant Getf_Find(const QString &source, const QString &resultField, const QVariant &keyValue, const QString &keyField)
{
    const zym::Result<QVariant> found = findOn(CurrentDB_Lookup(), source, resultField, keyValue, keyField);
    if (found)
        return found.value();
    // Only the form of the report differs between the programs; the caller gets Empty in either
    // case, the same as for no match.
    switch (zym::programRules().findReport) {
    case ProgramRules::FindReport::OneLine:
        ShowErr(QStringLiteral("Getf_Find():- Problem with table/query  - ") + source + QLatin1Char('-') + resultField +
                QStringLiteral("   ") + found.errorText());
        break;
    case ProgramRules::FindReport::ErrorThenDetails:
        ShowErr(found.errorText());
        ShowErr(QStringLiteral("Getf_Find():- Problem with table/query:") + source + QStringLiteral("  Field:") +
                resultField + QStringLiteral("   FieldID:") + keyField + QStringLiteral("   ID:") + keyText(keyValue));
        break;
    }
    return QVariant();
}

QVariant Getf_Find_DB(zym::Database *database, const QString &source, const QString &resultField,
                      const QVariant &keyValue, const QString &keyField)
{
    const zym::Result<QVariant> found = findOn(database, source, resultField, keyValue, keyField);
    if (!found) {
        // Two reports for one failure, the reason first and then the lookup with its key,
        // independent of the findReport rule.
        ShowErr(QStringLiteral("Getf_Find_DB():- ") + found.errorText());
        ShowErr(QStringLiteral("Getf_Find_DB():- Problem with table/query  - ") + source + QLatin1Char('-') + resultField +
                QStringLiteral("  ID:") + keyField + QLatin1Char('=') + keyText(keyValue));
        return QVariant();
    }
    return found.value();
}

QVariant Getf_Find2(const QString &source, const QString &resultField, const QVariant &keyValue, const QString &keyField)
{
    return find2(CurrentDB_Lookup(), source, resultField, keyValue, keyField);
}

QVariant Getf_Find_EmailDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                           const QString &keyField)
{
    return find2(EmailDB(), source, resultField, keyValue, keyField);
}

QVariant Getf_Find_MailboxDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                             const QString &keyField)
{
    // Tested before the handle is asked for, so a lookup without a key does not call MailboxDB at
    // all.
    if (!keyValue.isValid() || keyValue.isNull())
        return QVariant();
    zym::Database *database = MailboxDB();
    // No report from here when there is no handle; the caller sees the same Empty as for no match.
    if (!database)
        return QVariant();
    const zym::Result<QVariant> found = findOn(database, source, resultField, keyValue, keyField);
    if (!found) {
        ShowErr(found.errorText());
        return QVariant();
    }
    return found.value();
}

zym::Result<QVariant> Getf_Find_MailboxDB_Checked(const QString &source, const QString &resultField,
                                                  const QVariant &keyValue, const QString &keyField)
{
    // A missing key is a success with Empty, even when the mailbox file could not be opened, since
    // the file is not asked for yet.
    if (!keyValue.isValid() || keyValue.isNull())
        return QVariant();
    // Puts the file's name before the reason. The caller gets the failure back instead of a
    // message, and so can tell an unreadable file from a missing row, which Getf_Find_MailboxDB
    // does not show.
    const auto unreadable = [](const QString &why) {
        return zym::makeError(QStringLiteral("The e-mail data file ") + prmGetf_MailboxDataFileRef() +
                              QStringLiteral(" cannot be read: ") + why);
    };
    const zym::Result<zym::Database *> database = zym::mailboxDatabase();
    if (!database)
        return unreadable(database.errorText());
    const zym::Result<QVariant> found = findOn(database.value(), source, resultField, keyValue, keyField);
    if (!found)
        return unreadable(found.errorText());
    return found.value();
}

qint64 Getf_RecordCount(const QString &source) { return countOn(CurrentDB_Lookup(), source); }

qint64 Getf_RecordCount_DB(zym::Database *database, const QString &source) { return countOn(database, source); }

qint64 Getf_RecordCount_EmailDB(const QString &source) { return countOn(EmailDB(), source); }

QVariant Getf_LastValue_DB(zym::Database *database, const QString &field, const QString &source)
{
    // The result has three special values: Empty after a reported failure, 0 when the source has
    // no rows, and an empty text when the last row's field is Null.
    if (!database) {
        ShowErr(kNotOpen);
        return QVariant();
    }
    const zym::Result<QString> query = zym::sourceQuery(source);
    if (!query) {
        ShowErr(query.errorText());
        return QVariant();
    }
    // Matches in any case and with any blanks between the two words. It is built once and kept for
    // later calls.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVariantMap last;
    bool any = false;
    // The match may be anywhere in the text, so an ORDER BY inside a subquery also sends the query
    // to the walk below.
    if (!orderBy.match(query.value()).hasMatch()) {
        // Rows have no order of their own: the last one is the one with the highest key.
        const zym::Result<QList<QVariantMap>> rows =
            database->query(query.value() + QStringLiteral(" ORDER BY rowid DESC LIMIT 1"));
        if (!rows) {
            ShowErr(rows.errorText());
            return QVariant();
        }
        any = !rows.value().isEmpty();
        if (any)
            last = rows.value().first();
    } else {
        // The query's own order decides which row is last, so it is walked to the end and only the
        // latest row is kept.
        zym::Result<zym::Cursor> rows = database->cursor(query.value());
        if (!rows) {
            ShowErr(rows.errorText());
            return QVariant();
        }
        zym::Cursor &cursor = rows.value();
        const QStringList names = cursor.columnNames();
        while (cursor.next()) {
            any = true;
            last.clear();
            for (int column = 0; column < names.size(); ++column)
                last.insert(names.at(column), cursor.value(column));
        }
        // The loop also stops on a failure, and the row held then need not be the last one, so the
        // status is tested before it is used.
        if (const zym::Status walked = cursor.status(); !walked) {
            ShowErr(walked.errorText());
            return QVariant();
        }
    }
    if (!any)
        return QVariant(0);
    bool found = false;
    const QVariant value = fieldOf(last, field, &found);
    if (!found) {
        ShowErr(QStringLiteral("Item not found in this collection: no field %1").arg(field));
        return QVariant();
    }
    // Null becomes an empty text, so it stays distinct from the Empty that stands for a failure.
    return value.isNull() ? QVariant(QStringLiteral("")) : value;
}

qint64 Batch_Append(qint64 batchTypeId)
{
    zym::Database *database = CurrentDB();
    // Returns 0 without a report; the later failures are shown by the helpers or here.
    if (!database)
        return 0;
    // Held from the reading of the last number to the dating of the new row: a second agent
    // waits here and then numbers on from this batch.
    zym::WriteScope scope(*database, QStringLiteral("Batch"));
    // The helpers below ask CurrentDB() themselves, so they work on the same handle that holds
    // this scope. Each return of 0 before the commit leaves the scope uncommitted.
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return 0;
    }
    QString query = QStringLiteral("SELECT * FROM Batch");
    // Each type is numbered on its own: if the last batch of type 2 has BatchNo 7, the next gets
    // 8, whatever the other types have reached. Type 0 numbers on from the last batch of all.
    if (batchTypeId != 0)
        query += QStringLiteral(" WHERE BatchTypeID = ") + QString::number(batchTypeId);
    // Getf_NextID takes the last row in the order of a query text, so this order makes it the
    // newest batch and not the one with the highest BatchNo.
    query += QStringLiteral(" ORDER BY BatchID");
    const qint64 batchNo = Getf_NextID(query, QStringLiteral("BatchNo"));
    if (batchNo == 0)
        return 0;
    // The file assigns BatchID, and the append returns it for the update below. A type of 0 is not
    // written, so BatchTypeID keeps the table's default.
    const qint64 batchId = rstRecord_Append(QStringLiteral("Batch"), QStringLiteral("BatchID"), true, QString(), QString(),
                                            QStringLiteral("BatchNo"), batchNo, QStringLiteral("BatchTypeID"), batchTypeId);
    if (batchId == 0)
        return 0;
    // The append has no place for a date, so it is set in a second step inside the same scope;
    // without the date the batch is not committed.
    if (!rstRecord_Update(QStringLiteral("Batch"), QStringLiteral("BatchID"), batchId, QStringLiteral("BatchDate"),
                          QDate::currentDate()))
        return 0;
    if (const zym::Status saved = scope.commit(); !saved) {
        ShowErr(saved.errorText());
        return 0;
    }
    // Reached only after the commit, so an id other than 0 belongs to a saved and dated batch.
    return batchId;
}
