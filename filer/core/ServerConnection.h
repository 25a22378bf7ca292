// ServerConnection: one connection to a server database through QtSql's ODBC driver, its password kept out of every message.
#pragma once

#include "platform/base/Result.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace zym {

// Opened with an ODBC connection string ("DRIVER=...;SERVER=...;Database=...;UID=...;PWD=..."),
// handed to the driver manager as it stands (unixODBC: a driver's name from odbcinst.ini in braces,
// or the path of its library). Values from outside travel as bound "?" parameters.
//
// The password the string carries never appears in an error of this class: the driver's messages
// are searched for it and for the string's PWD/Password entry, and both are masked.
class ServerConnection {
public:
    ServerConnection() = default;
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // Closes any connection this object holds, then opens one, waiting at most loginTimeoutSeconds
    // for the server to answer.
    Status open(const QString &connectionString, int loginTimeoutSeconds);
    // Closes and releases the connection; harmless when none is open.
    void close();
    bool isOpen() const;

    // All rows of one query, each a map from column name to value.
    Result<QList<QVariantMap>> query(const QString &sql, const QVariantList &binds = {});
    // Runs one statement; the rows it changed (-1 when the driver does not tell).
    Result<qint64> execute(const QString &sql, const QVariantList &binds = {});

    // The string with the value of its PWD or Password entry replaced by "****", for reports.
    static QString maskedConnectionString(const QString &connectionString);
    // The value of the string's PWD or Password entry (braces taken off); empty when there is none.
    static QString passwordOf(const QString &connectionString);
    // A value as a connection string must carry it: in braces, with "}" doubled, when it holds a
    // character that would otherwise end or open an entry (";", "{", "}") or blanks at an end.
    static QString quotedValue(const QString &value);

private:
    QString m_connectionName;
};

} // namespace zym
