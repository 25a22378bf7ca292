// Transaction: a guard that holds a database transaction open and rolls it back unless committed.
#pragma once

#include "platform/base/Result.h"

#include <QtGlobal>

namespace zym {

class Database;

// The outermost guard on a connection starts "BEGIN IMMEDIATE": it takes the write lock at once
// (waiting up to the busy timeout), so two programs writing the same file queue up instead of
// deadlocking halfway. A guard made while another is open on the same connection becomes a
// SAVEPOINT inside it: its rollback undoes only its own part, its commit hands that part to the
// enclosing transaction. Guards end innermost first; committing an outer one while an inner one
// is still open is refused, rolling an outer one back ends the inner ones too.
//
//     Transaction txn(db);
//     if (auto changed = db.execute(insertEmail, binds); !changed)
//         return changed.error();
//     return txn.commit();
class Transaction {
public:
    explicit Transaction(Database &database);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    Transaction(Transaction &&) = delete;
    Transaction &operator=(Transaction &&) = delete;

    // Whether the transaction began and has not ended yet.
    bool isActive() const;
    // The outcome of beginning it (FileLocked when another program held the write lock).
    const Status &started() const { return m_started; }

    // Makes the changes permanent (or, nested, part of the enclosing transaction). A failed
    // commit (the file locked by readers past the busy timeout) leaves the transaction open:
    // commit again, or let the guard roll it back.
    Status commit();
    Status rollback();

private:
    Database *m_database;
    quint64 m_id = 0;
    Status m_started;
};

} // namespace zym
