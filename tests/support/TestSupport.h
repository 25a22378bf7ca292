// Helpers for tests: temporary folders and small file fixtures.
#pragma once

#include <QByteArray>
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

} // namespace zym::test
