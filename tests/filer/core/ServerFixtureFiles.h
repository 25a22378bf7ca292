// ServerFixtureFiles: a server database of a test's own, an SQLite file that the filer reaches through the SQLite ODBC driver.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace zym::test {

// The SQLite ODBC driver as unixODBC knows it: by its name where odbcinst.ini registers it,
// else by the path of its library.
inline QString sqliteOdbcDriver()
{
    QFile registry(QStringLiteral("/etc/odbcinst.ini"));
    if (registry.open(QIODevice::ReadOnly) && registry.readAll().contains("[SQLite3]"))
        return QStringLiteral("{SQLite3}");
    for (const QString &folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString library = QStringLiteral("/usr/lib/%1/odbc/libsqlite3odbc.so").arg(folder);
        if (QFileInfo::exists(library))
            return library;
    }
    return QStringLiteral("libsqlite3odbc.so");
}

// Makes the server's file, its folder first, and runs the script in it.
inline Status makeServerFile(const QString &path, const QString &script)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Result<Database> server = Database::open(path, {OpenMode::CreateIfMissing});
    if (!server)
        return server.error();
    return server.value().executeScript(script);
}

// Writes the four fragments of the server connection into "DataLink" of the settings file.
inline Status writeServerConnection(const QString &iniPath, const QString &prefix, const QString &database,
                                    const QString &user, const QString &password)
{
    IniFile ini(iniPath);
    for (const auto &[key, value] : {std::pair{QStringLiteral("Connect_SQLS_ADO_Pfx"), prefix},
                                     std::pair{QStringLiteral("Connect_SQLS_ADO_DB"), database},
                                     std::pair{QStringLiteral("Connect_SQLS_User"), user},
                                     std::pair{QStringLiteral("Connect_SQLS_Password"), password}}) {
        const Status written = ini.write(QStringLiteral("DataLink"), key, value);
        if (!written)
            return written;
    }
    return {};
}

} // namespace zym::test
