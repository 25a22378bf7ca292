// WriteScope: a savepoint around one piece of writing that locks only the file being written.
#pragma once

#include "common/MessageService.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

namespace zym {

// Everything written inside the scope stays or goes together: the savepoint is rolled back unless
// commit() succeeds. It works alone or inside a Transaction (or another scope) of the caller.
//
// zym::Transaction starts with BEGIN IMMEDIATE, which takes the write lock of every file ATTACHed
// to the connection; a statement on the work handle would then hold up the agent on the shared
// files it does not even touch. A scope takes locks as statements need them. Given a table, it
// first takes the write lock of that table's file, waiting up to the busy timeout for another
// program to finish, so that a number read inside the scope (the next key) is still the latest
// when the row is written: two workstations queue instead of taking the same number.
//
// A scope that reads a shared file before it writes it must be given a table of that file. Once a
// transaction has read a file, SQLite refuses at once to turn that read lock into a write lock
// while another program holds the write lock (waiting could deadlock both): the write fails
// without waiting, although the other program lets go a moment later. Without a table, a scope
// suits writes that come before any read of their file (a single statement, say).
//
// An error box reported while the scope is open is shown when it ends (BoxHold): the program
// never waits for the user while it keeps the file locked.
//
// No Transaction may begin while a scope is open on the same connection: that would be a BEGIN
// inside a transaction. Scopes nest.
class WriteScope {
public:
    explicit WriteScope(Database &database, const QString &lockTable = QString());
    ~WriteScope();

    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // The outcome of opening the scope and taking the lock (FileLocked when another program
    // held the file past the busy timeout).
    const Status &started() const { return m_started; }
    // Takes the write lock of the table's file now, as the constructor does when given a table.
    Status lockFileOf(const QString &table);
    Status commit();

private:
    // Declared first, so that it ends last: the boxes reported inside the scope wait until the
    // scope has let its file go.
    BoxHold m_boxes;
    Database &m_database;
    QString m_name;           // the savepoint's; empty when the scope is the outermost transaction
    bool m_outermost = false;
    bool m_open = false;
    Status m_started;
};

// Runs one statement whole or not at all (a statement with OR FAIL, or one that fails at its
// commit, leaves nothing behind) and returns the rows it changed.
Result<qint64> executeWhole(Database &database, const QString &sql, const QVariantList &binds = {});

} // namespace zym
