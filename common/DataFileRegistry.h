// DataFileRegistry: opens, caches and releases a program's handles on its four data files, each with the others attached.
#pragma once

#include "common/DataSchemas.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <set>

namespace zym {

// What a program tells the registry: where its files are and what it does before opening one.
struct DataFileRules {
    // The full path of a file as the settings give it now; empty when it has none. Asked at every
    // opening and attaching, so a changed setting takes effect at the next opening.
    std::function<QString(DatabaseKind)> path;
    // Called with the path right before a handle on the file is opened (the work database is
    // made from its template here when it is missing). Empty: nothing.
    std::function<void(DatabaseKind, const QString &)> beforeOpen;
    DatabaseOptions options;
};

// One cached handle per file kind, opened on first use, shared by every caller and kept until it
// is released. Callers never close a handle and never keep the pointer beyond their own work: a
// release destroys it.
//
// Every handle reaches the other three files ATTACHed under their fixed schema names
// (DataSchemas.h), the path bound. A file is attached when the handle first needs it: a statement
// names one of its tables (by its schema name, or plainly where no attached file has the table;
// inside a transaction too), a BEGIN IMMEDIATE is to lock every file, or its rollback journal
// holds a transaction when the handle opens (reading the file rolls it back); a handle that only ever uses its own file opens no other. A file the
// handle once needed and lost (it could not be attached, or was released) is tried again each time
// the handle is asked for, so a handle never holds a file's name without its tables. Releasing a
// kind also detaches its file from the other open handles, which attach it afresh, from the path
// the settings give then, on their next use: that is what lets the work file be compacted and
// swapped while the other handles live on.
class DataFileRegistry {
public:
    explicit DataFileRegistry(DataFileRules rules = {});
    ~DataFileRegistry();

    DataFileRegistry(const DataFileRegistry &) = delete;
    DataFileRegistry &operator=(const DataFileRegistry &) = delete;

    void setRules(DataFileRules rules);

    // The cached handle, opened on first use. On failure the error, which lastOpenError() keeps.
    Result<Database *> handle(DatabaseKind kind);
    // The cached handle when it is open, else nullptr; opens nothing.
    Database *cached(DatabaseKind kind) const;
    // A new handle of its own on the file, attached like the cached one, for a caller that closes
    // it when done (a one-off lookup).
    Result<std::unique_ptr<Database>> openSeparate(DatabaseKind kind);
    // A new handle of its own on the file with no other file attached, for a caller that reads
    // only that file's own tables: it spares the opening and schema reading of the other three.
    Result<std::unique_ptr<Database>> openAlone(DatabaseKind kind) { return openFile(kind); }

    // Closes the cached handle (when open) and detaches the file from the other cached handles.
    void release(DatabaseKind kind);
    void releaseAll();

    // Why the last opening of that kind failed; an empty text after a successful one.
    const Error &lastOpenError(DatabaseKind kind) const;

    // Writes a compacted copy of the file beside it and swaps it in: the cached handle is released
    // first (and stays closed), and the file is replaced in one rename, so at every moment the
    // file at the path is either the old file or the whole compacted one.
    Status compact(DatabaseKind kind);

private:
    struct Slot {
        std::unique_ptr<Database> database;
        std::set<DatabaseKind> attached;
        // The files its statements have needed, attached or not.
        std::set<DatabaseKind> needed;
        // Files released while this handle could not let go of them (it was inside a
        // transaction); detached, and attached again, at the handle's next use.
        std::set<DatabaseKind> stale;
        Error lastOpenError;
    };

    static std::size_t index(DatabaseKind kind) { return static_cast<std::size_t>(kind); }
    QString pathOf(DatabaseKind kind) const;
    Result<std::unique_ptr<Database>> openFile(DatabaseKind kind);
    // Attaches the needed files that the handle lacks; failures stay for the next try.
    void attachMissing(Slot &slot);
    // The handle's attach hook: marks the files of that schema name (every file for an empty
    // name) needed and attaches them; whether it attached any.
    bool attachOnDemand(DatabaseKind kind, const QString &schemaName);
    // Attaches one other file to the slot's handle (or to a handle of its own) when it is there;
    // whether it did.
    bool attachFile(Slot &slot, DatabaseKind other);
    bool attachTo(Database &database, DatabaseKind other) const;

    DataFileRules m_rules;
    std::array<Slot, 4> m_slots;
};

} // namespace zym
