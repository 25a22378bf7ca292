// SettingsSource: what the settings getters read and write in the databases, supplied by the data layer.
#pragma once

#include <QString>
#include <QVariant>

namespace zym {

// The settings getters and the log need a few values that live in the databases: the Param table,
// a mailbox's row, a group's id and the current user's number. The data layer implements this
// interface over the real files (DatabaseSettingsSource.h) and makes it current; until then every
// Param read is reported as having no database, and the user number is 0. Tests put a source of
// their own in its place.
//
// Values follow the ValueHelpers convention: a field without a value is Null, a read that failed
// (and was reported by the source) is Empty.
class SettingsSource {
public:
    virtual ~SettingsSource() = default;

    // Get_Param: the value of a Param row (Null when it has none; a missing row is added and
    // reads as Null).
    virtual QVariant param(const QString &name) = 0;
    // Set_Param: stores the value's text, adding the row when missing.
    virtual void setParam(const QString &name, const QVariant &value) = 0;
    // prmGetf_Mailbox_FieldValue2: a field of a mailbox's zmtMailbox row; Null read as an empty
    // text; an empty text when no row has that id.
    virtual QVariant mailboxField(qint32 mailboxId, const QString &field) = 0;
    // prmSet_Mailbox_FieldValue: writes a field of a mailbox's row (with its update audit fields);
    // nothing when no row has that id.
    virtual void setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value) = 0;
    // The GroupID of the zmtGroup row with that GroupName (case not significant); Null or Empty
    // when there is none.
    virtual QVariant groupIdByName(const QString &groupName) = 0;
    // Get_UserIDNo: the number of the user whose WindowsUserID is the login name; 0 when none.
    virtual qint32 currentUserIdNo() = 0;

    // The source in use; one without databases until the data layer sets its own.
    static SettingsSource &current();
    // Makes a source current (nullptr: back to the one without databases) and returns the previous
    // one. The caller keeps ownership and keeps it alive while current.
    static SettingsSource *setCurrent(SettingsSource *source);
};

} // namespace zym
