// Logon: the login name of the user the filer runs as, mapped to a zmtUser row and that user's zmtMailbox row.
#pragma once

#include <QString>
#include <QtGlobal>

// The normal log-on: finds the user whose WindowsUserID is the login name and the first mailbox
// that user owns, creating either when missing (after asking, unless fNewPC). Sets gnUserIDNo,
// gsUserID, gnUserLevelID and gnMailboxID and returns true. Ends the program (zQUIT_2) after
// "Set up or assignment of user failed! " or "Set up or assignment of mailbox failed! ".
bool zLogon(bool fNewPC);

// Finds an existing user through its log-in text and password (unless in stand-alone mode) or
// creates one for the login name; the UserIDNo, 0 when none. A password is checked against the
// stored hash only. A user made without questions (fNewPC) becomes the administrator only while the
// installation has none; any other new user starts at level 4. Ends the program when a user with
// the login name as its UserID exists already.
qint32 zLogon_NewUser(const QString &name, bool fNewPC);

// Creates a mailbox for the user (after asking, unless fNewPC), filled from the default mail
// profile and the mailbox defaults; sets gnMailboxID and returns the new MailboxID, 0 when none.
qint32 zLogon_NewMailbox(qint32 userIdNo, const QString &name, bool fNewPC);

// The silent log-on from the login name and the default mail profile: finds or makes the user
// and the mailbox without a question and sets gnMailboxID only. A user row that carries the
// login name as its UserID but is linked to no such login is not taken over.
void zLogon_Auto();

namespace zym {

// The level a user made without questions gets: 1 (administrator) while no active administrator
// exists, else 4.
qint32 levelForUnconfirmedUser();

} // namespace zym
