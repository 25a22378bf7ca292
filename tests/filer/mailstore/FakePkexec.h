// FakePkexec: a pkexec of a test's own, first on PATH, that writes down what it was asked to run.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zym::test {

// A pkexec of the test's own, first on PATH, that writes down that it was asked.
class FakePkexec {
public:
    explicit FakePkexec(const TempFolder &tmp)
        : m_bin(tmp.filePath(QStringLiteral("bin"))), m_record(tmp.filePath(QStringLiteral("pkexec-asked.txt"))),
          m_path(qgetenv("PATH"))
    {
        QDir().mkpath(m_bin);
        QFile script(m_bin + QStringLiteral("/pkexec"));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(m_record) + "'\n");
            script.close();
        }
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_path);
    }
    ~FakePkexec() { qputenv("PATH", m_path); }
    FakePkexec(const FakePkexec &) = delete;
    FakePkexec &operator=(const FakePkexec &) = delete;
    bool asked() const { return QFile::exists(m_record); }
    // What it was asked to run, one line per request, the arguments joined by blanks.
    QStringList requests() const
    {
        QFile record(m_record);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_bin;
    QString m_record;
    QByteArray m_path;
};

} // namespace zym::test
