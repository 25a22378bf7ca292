// DataFileRegistry: opening, attaching, releasing and compacting a program's data files.
#include "common/DataFileRegistry.h"

#include "platform/files/FileOps.h"

#include <QFile>
#include <QFileInfo>

namespace zym {

namespace {

QString fileDescription(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return QStringLiteral("main data file");
    case DatabaseKind::Email:
        return QStringLiteral("e-mail data file");
    case DatabaseKind::Action:
        return QStringLiteral("action data file");
    case DatabaseKind::Work:
        break;
    }
    return QStringLiteral("work database");
}

QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

DataFileRegistry::DataFileRegistry(DataFileRules rules) : m_rules(std::move(rules)) {}

DataFileRegistry::~DataFileRegistry() = default;

void DataFileRegistry::setRules(DataFileRules rules) { m_rules = std::move(rules); }

QString DataFileRegistry::pathOf(DatabaseKind kind) const
{
    return m_rules.path ? m_rules.path(kind) : QString();
}

Result<std::unique_ptr<Database>> DataFileRegistry::openFile(DatabaseKind kind)
{
    const QString path = pathOf(kind);
    if (path.trimmed().isEmpty())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("No %1 is set").arg(fileDescription(kind)));
    if (m_rules.beforeOpen)
        m_rules.beforeOpen(kind, path);
    Result<Database> opened = Database::open(path, m_rules.options);
    if (!opened)
        return opened.error();
    auto database = std::make_unique<Database>(std::move(opened).value());
    return database;
}

bool DataFileRegistry::attachFile(Slot &slot, DatabaseKind other)
{
    if (!attachTo(*slot.database, other))
        return false;
    slot.attached.insert(other);
    return true;
}

bool DataFileRegistry::attachTo(Database &database, DatabaseKind other) const
{
    const QString path = pathOf(other);
    // A file that is not there yet is not an error of this handle: SQL that names its tables
    // fails with "no such table", and the file is attached once it appears.
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile() || absolute(path) == database.path())
        return false;
    return bool(database.attach(attachedSchemaName(other), path));
}

void DataFileRegistry::attachMissing(Slot &slot)
{
    Database &database = *slot.database;
    for (auto it = slot.stale.begin(); it != slot.stale.end();) {
        if (database.detach(attachedSchemaName(*it))) {
            slot.attached.erase(*it);
            it = slot.stale.erase(it);
        } else {
            ++it;
        }
    }
    for (DatabaseKind other : slot.needed) {
        if (slot.attached.count(other) == 0)
            (void)attachFile(slot, other);
    }
}

bool DataFileRegistry::attachOnDemand(DatabaseKind kind, const QString &schemaName)
{
    Slot &slot = m_slots[index(kind)];
    if (!slot.database)
        return false;
    bool attached = false;
    for (DatabaseKind other : kAllDatabaseKinds) {
        if (other == kind || slot.attached.count(other) != 0)
            continue;
        if (!schemaName.isEmpty() && schemaName.compare(attachedSchemaName(other), Qt::CaseInsensitive) != 0)
            continue;
        slot.needed.insert(other);
        attached = attachFile(slot, other) || attached;
    }
    return attached;
}

Result<Database *> DataFileRegistry::handle(DatabaseKind kind)
{
    Slot &slot = m_slots[index(kind)];
    if (!slot.database) {
        Result<std::unique_ptr<Database>> opened = openFile(kind);
        if (!opened) {
            slot.lastOpenError = opened.error();
            return opened.error();
        }
        slot.database = std::move(opened).value();
        slot.database->setAttachOnDemand(
            [this, kind](const QString &schemaName) { return attachOnDemand(kind, schemaName); });
        slot.attached.clear();
        slot.needed.clear();
        slot.stale.clear();
        slot.lastOpenError = Error();
        // A file whose rollback journal holds a transaction (a program killed while it wrote
        // leaves one) is attached at once: reading it puts the file back as it was before that
        // transaction, so no run leaves such a journal for others to find.
        for (DatabaseKind other : kAllDatabaseKinds) {
            const QString path = pathOf(other);
            if (other != kind && !path.trimmed().isEmpty() && QFileInfo(path + QStringLiteral("-journal")).size() > 0)
                slot.needed.insert(other);
        }
    }
    attachMissing(slot);
    return slot.database.get();
}

Database *DataFileRegistry::cached(DatabaseKind kind) const { return m_slots[index(kind)].database.get(); }

Result<std::unique_ptr<Database>> DataFileRegistry::openSeparate(DatabaseKind kind)
{
    Result<std::unique_ptr<Database>> opened = openFile(kind);
    if (!opened)
        return opened;
    std::unique_ptr<Database> database = std::move(opened).value();
    for (DatabaseKind other : kAllDatabaseKinds) {
        if (other != kind)
            (void)attachTo(*database, other);
    }
    return database;
}

void DataFileRegistry::release(DatabaseKind kind)
{
    Slot &own = m_slots[index(kind)];
    own.database.reset();
    own.attached.clear();
    own.needed.clear();
    own.stale.clear();
    for (DatabaseKind other : kAllDatabaseKinds) {
        Slot &slot = m_slots[index(other)];
        if (other == kind || !slot.database || slot.attached.count(kind) == 0)
            continue;
        if (slot.database->detach(attachedSchemaName(kind)))
            slot.attached.erase(kind);
        else
            slot.stale.insert(kind);
    }
}

void DataFileRegistry::releaseAll()
{
    for (DatabaseKind kind : kAllDatabaseKinds)
        release(kind);
}

const Error &DataFileRegistry::lastOpenError(DatabaseKind kind) const { return m_slots[index(kind)].lastOpenError; }

Status DataFileRegistry::compact(DatabaseKind kind)
{
    const QString path = pathOf(kind);
    release(kind);
    if (path.trimmed().isEmpty())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("No %1 is set").arg(fileDescription(kind)));
    const QString target = absolute(path);
    const QString compacted = target + QStringLiteral(".compact");
    // A copy left over from a run that stopped half-way is never the file itself: it can go.
    if (QFileInfo::exists(compacted) && !QFile::remove(compacted))
        return makeError(QStringLiteral("Cannot remove the old compacted copy %1").arg(compacted));

    Status written;
    {
        DatabaseOptions options = m_rules.options;
        options.mode = OpenMode::MustExist;
        Result<Database> source = Database::open(target, options);
        if (!source)
            return source.error();
        written = source.value().vacuumInto(compacted);
    }
    if (!written) {
        QFile::remove(compacted);
        return written;
    }
    // One rename replaces the file in one step on the same file system, and the copy is shared as
    // the file was: the other accounts of the office go on using it.
    if (const Status renamed = files::renameOver(compacted, target); !renamed) {
        QFile::remove(compacted);
        return makeError(QStringLiteral("Cannot replace %1 with its compacted copy: %2").arg(target, renamed.errorText()));
    }
    return {};
}

} // namespace zym
