// StoreBinding: the stores the settings dialogs bind their controls to: Param rows and the keys of an INI file.
#pragma once

#include "filer/records/ui/FormBinding.h"

#include "platform/ini/IniFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zym {

// Each bound control is one row of the Param table in the main data file, named by its field. A
// missing row reads as Null and is not added by the load, so opening a
// dialog writes nothing; writing adds it. Only controls whose trimmed value differs
// from their trimmed Tag are written, so two administrators who change different settings do not
// undo each other's; a setting both changed keeps the one saved first, and the second is told. A
// check box is ticked by "True" or a number other than 0 and stored as -1 or 0. The writes of a save
// go in one transaction of the main file, begun with its write lock (writeTogether).
class ParamRowStore : public BoundStore {
public:
    std::optional<QVariant> read(const BoundControl &bound) override;
    Status write(BoundControl &bound, const QVariant &value) override;
    Status writeTogether(const std::function<Status()> &writes) override;
    bool ticked(const BoundControl &bound, const QVariant &stored) const override;
    QVariant tickValue(const BoundControl &bound, bool ticked) const override;
    bool comparesTrimmed() const override { return true; }
    std::optional<QString> changedMeanwhile(const BoundControl &bound, const QVariant &value) override;

    // Stores one setting at once, as the dialog's save stores its controls.
    Status writeNow(const QString &name, const QVariant &value);

private:
    Database *m_writing = nullptr; // the main file while writeTogether runs
};

// Each bound text box and check box is one key of an INI file, in the section its binding names. A
// save writes every control (unless set to write the changed ones only): the text as shown, a check box
// "YES" or "NO" once the user changed it and otherwise the text it was loaded with, so a value that
// a program reads as yes is never saved back as "NO". A check box is ticked by "YES", compared as
// the program that reads the key compares it (case counting unless the key is named otherwise). The
// keys of a save go into the file in one rewrite of it (writeTogether).
class IniKeyStore : public BoundStore {
public:
    explicit IniKeyStore(QString iniPath) : m_path(std::move(iniPath)) {}

    // The key's readers take "yes" in any case.
    void setYesIgnoringCase(const QString &key) { m_ignoringCase.insert(key, true); }
    // A save writes only the controls the user changed: a window left untouched writes nothing.
    void setWritesChangedOnly() { m_changedOnly = true; }
    // Whether a save could rewrite the file now (IniFile::writable).
    Status writable() const;
    // The key holds a password fragment: the box shows nothing of it, an empty box keeps what is
    // stored, and a typed password is stored sealed (sealedPasswordSetting).
    void setSealedKey(const QString &key) { m_sealedKey = key; }
    // Whether a password is stored under the sealed key (after the load).
    bool hasSealedValue() const { return !m_sealedStored.isEmpty(); }

    QString path() const { return m_path; }

    std::optional<QVariant> read(const BoundControl &bound) override;
    Status write(BoundControl &bound, const QVariant &value) override;
    Status writeTogether(const std::function<Status()> &writes) override;
    bool ticked(const BoundControl &bound, const QVariant &stored) const override;
    QVariant tickValue(const BoundControl &bound, bool ticked) const override;
    bool writesUnchanged() const override { return !m_changedOnly; }

    // Writes a key of the file that no control is bound to: with the others inside writeTogether,
    // at once otherwise.
    Status writeKey(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
    QHash<QString, bool> m_ignoringCase;
    bool m_changedOnly = false;
    QString m_sealedKey;
    QString m_sealedStored;
    // While writeTogether runs: the values to write, and the sealed password among them with its box.
    std::optional<QList<IniValue>> m_batch;
    std::optional<std::pair<QWidget *, QString>> m_sealedWritten;
};

} // namespace zym
