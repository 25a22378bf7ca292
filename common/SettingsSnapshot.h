// SettingsSnapshot: the settings a run reads once: Param values, the fields of a mailbox's row and the values of its settings files, kept from their first reading to the run's end.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace zym {

// While a snapshot is current, Get_Param gives a name's value from the snapshot once it has been
// read (and keeps every value it reads, Null included, but never a failed read), and
// prmGetf_Mailbox_FieldValue does the same for a mailbox's fields. Set_Param and Set_Param_2 drop
// the name they write, so the run's own writes are read back from the table. What another program
// changes meanwhile is seen at the next run. The values of the settings files ("ZymAgent.Ini" and
// its kind) are kept the same way by readParamIni: a value read once is not read from the file
// again, and writeParamIni drops every value kept of the file it writes. Without a current
// snapshot every read goes to the table or the file, as the filer's do.
class SettingsSnapshot {
public:
    std::optional<QVariant> param(const QString &name) const;
    void keepParam(const QString &name, const QVariant &value);
    void dropParam(const QString &name);
    // Whether the values of the whole table have been kept (at the run's first reading of one);
    // a name the run writes afterwards is dropped and read from the table again.
    bool paramTableKept() const { return m_paramTableKept; }
    void setParamTableKept() { m_paramTableKept = true; }

    std::optional<QVariant> mailboxField(qint32 mailboxId, const QString &field) const;
    void keepMailboxField(qint32 mailboxId, const QString &field, const QVariant &value);
    // Whether the fields of the mailbox's whole row have been kept (at the run's first reading of
    // one of them).
    bool mailboxRowKept(qint32 mailboxId) const { return m_mailboxRowsKept.contains(mailboxId); }
    void setMailboxRowKept(qint32 mailboxId) { m_mailboxRowsKept.insert(mailboxId); }

    // The value of a key of a settings file; the file is named as it was read.
    std::optional<QString> iniValue(const QString &path, const QString &section, const QString &key) const;
    void keepIniValue(const QString &path, const QString &section, const QString &key, const QString &value);
    void dropIniFile(const QString &path);
    // Whether a value of the file has been kept since it was last dropped: the file was there to be
    // read (or missing, which is no fault) when the run first read it.
    bool knowsIniFile(const QString &path) const;

    void clear();
    // How many values are kept (for a look at a run's settings).
    int size() const { return static_cast<int>(m_params.size() + m_mailboxFields.size()); }

    // A number that changes whenever a kept value of a settings file may have changed, in any
    // snapshot, or another snapshot is made current (never 0): a value worked out from the kept
    // values of the current snapshot stands while it is the same.
    static quint64 iniGeneration();

    // The snapshot in force; nullptr: none.
    static SettingsSnapshot *current();
    // Makes a snapshot current (nullptr: none) and returns the previous one. The caller keeps
    // ownership and keeps it alive while current.
    static SettingsSnapshot *setCurrent(SettingsSnapshot *snapshot);

private:
    // The key of a settings file: its cleaned absolute path, worked out once for each absolute
    // path the run names it by.
    QString fileKey(const QString &path) const;

    // Param names compare without case, as the table compares them.
    QHash<QString, QVariant> m_params;
    bool m_paramTableKept = false;
    QHash<QString, QVariant> m_mailboxFields;
    QSet<qint32> m_mailboxRowsKept;
    // By the file's cleaned absolute path, then by section and key without case.
    QHash<QString, QHash<QString, QString>> m_iniValues;
    mutable QHash<QString, QString> m_fileKeys;
    // The values found above, by the path, section and key as a caller spelt them.
    struct AskedIniValue {
        QString path;
        QString section;
        QString key;
        bool operator==(const AskedIniValue &) const = default;
        friend size_t qHash(const AskedIniValue &asked, size_t seed = 0)
        {
            return qHashMulti(seed, asked.path, asked.section, asked.key);
        }
    };
    mutable QHash<AskedIniValue, QString> m_askedIniValues;
};

} // namespace zym
