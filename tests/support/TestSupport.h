// Helpers for tests: temporary folders, small file fixtures, and the environment of an unattended program.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace zym::test {

// A temporary folder that lives as long as the test, with helpers to place files in it.
class TempFolder {
public:
    TempFolder();
    QString path() const;
    QString filePath(const QString &relative) const;
    // Writes a file below the folder, creating the folders on the way; returns its full path.
    QString write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// Waits until a file made now in the same folder is stamped later than the file at path was last
// changed (the file system's clock moves in steps), so that whatever the test writes next is
// clearly younger than it. False when either file cannot be looked at.
bool waitPastChangeOf(const QString &path);

// The bytes of the file at path; empty when it cannot be read.
QByteArray contentOf(const QString &path);

// The environment of a program started as cron starts it: no display at all, and the user's own
// settings (mail profile, key files) in configHome, inside the test's folder.
QProcessEnvironment unattendedEnvironment(const QString &configHome);

} // namespace zym::test
