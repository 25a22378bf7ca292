// ServerDatabase: the filer's one connection to the maker's server database, its connection string from "ZymAgent.Ini", opening and closing.
#pragma once

#include "platform/base/Result.h"

#include <QLatin1String>
#include <QString>

namespace zym {
class ServerConnection;
}

// The connection string is four fragments from "DataLink" of the filer's "ZymAgent.Ini", each a
// complete piece of an ODBC connection string with its separator, joined in this order:
//   Connect_SQLS_ADO_Pfx   "DRIVER={ODBC Driver 18 for SQL Server};SERVER=" and the server
//   Connect_SQLS_ADO_DB    ";Database=" and the database name
//   Connect_SQLS_User      ";UID=" and the user id
//   Connect_SQLS_Password  ";Password=" (or ";PWD=", ";Pwd=") and the stored password
// A fragment that is empty takes the installation's default: the same key of "DataLink" in the
// "ZymAgent.Ini" of the server system folder. The first three defaults are written into the filer's
// file when found; the password never is.
//
// The stored password is the sealed form of the secrets layer ("enc1:..."). A value in the older
// clear form (the password with its first and last characters exchanged) is still read, and the
// filer's own setting is then sealed in place. The password is never shown, logged or put into an
// error text.

// The connection the start-up's banner and alert messages use, between adoConnection_OpenServer
// and adoConnection_Close.
zym::ServerConnection &gadoConnection();

// Builds the connection string and opens gadoConnection with it; in debug mode the status window
// shows "Connecting to Velto Server Database..." meanwhile. True when the connection is open. With
// no connection setting at all (an office without a server database) it opens nothing and logs
// nothing.
// Callers pass True (the server database).
bool adoConnection_OpenServer(bool server = true);

// Opens gadoConnection with the string, closing any earlier connection first. On failure writes
// "ADO Connection error (adoConnection_Set()): " and the driver's text (password masked) to the log,
// shows nothing, and returns false.
bool adoConnection_Set(const QString &connectionString);

// Closes and releases the connection; harmless when it was never opened.
void adoConnection_Close();

// The four fragments joined, the password fragment in the form the driver needs.
QString Getf_ConnectionString();

// The password fragment as the driver needs it: ";" key word "=" and the real password (braced when
// it holds ";" or braces); the key word "Password" becomes "PWD", any other stays. An empty fragment
// gives an empty text (no password).
QString Getf_ConnectionPwd(const QString &passwordFragment);

// The text with its first and last characters exchanged; a text of two characters comes back
// reversed. A shorter text is reported through ShowErr and gives "".
QString strSwapEnds(const QString &text);

namespace zym {

// How long the open waits for the server: it runs at start-up and holds it up meanwhile.
inline constexpr int kServerLoginTimeoutSeconds = 15;

// The installation's default fragment for one of the four keys.
QString serverConnectionDefault(QLatin1String key);

// The fragment under which a password is stored: ";" key word "=" and the sealed password.
// For the parameter dialog, and for sealing an older clear value in place.
Result<QString> sealedPasswordFragment(const QString &keyWord, const QString &password);

// The setting that stores a new password in place of the stored fragment: under the stored
// fragment's key word ("Password" when it has none), sealed.
Result<QString> sealedPasswordSetting(const QString &storedFragment, const QString &password);

} // namespace zym
