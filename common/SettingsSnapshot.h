// SettingsSnapshot: the settings a run reads once: Param values and the fields of a mailbox's row, kept from their first reading to the run's end.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace zym {

// While a snapshot is current, Get_Param gives a name's value from the snapshot once it has been
// read (and keeps every value it reads, Null included, but never a failed read), and
// prmGetf_Mailbox_FieldValue does the same for a mailbox's fields. Set_Param and Set_Param_2 drop
// the name they write, so the run's own writes are read back from the table. What another program
// changes meanwhile is seen at the next run. Without a current snapshot every read goes to the
// table, as the filer's do.
class SettingsSnapshot {
public:
    std::optional<QVariant> param(const QString &name) const;
    void keepParam(const QString &name, const QVariant &value);
    void dropParam(const QString &name);

    std::optional<QVariant> mailboxField(qint32 mailboxId, const QString &field) const;
    void keepMailboxField(qint32 mailboxId, const QString &field, const QVariant &value);

    void clear();
    // How many values are kept (for a look at a run's settings).
    int size() const { return static_cast<int>(m_params.size() + m_mailboxFields.size()); }

    // The snapshot in force; nullptr: none.
    static SettingsSnapshot *current();
    // Makes a snapshot current (nullptr: none) and returns the previous one. The caller keeps
    // ownership and keeps it alive while current.
    static SettingsSnapshot *setCurrent(SettingsSnapshot *snapshot);

private:
    // Param names compare without case, as the table compares them.
    QHash<QString, QVariant> m_params;
    QHash<QString, QVariant> m_mailboxFields;
};

} // namespace zym
