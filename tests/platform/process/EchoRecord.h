// EchoRecord: reading what zym_test_argecho wrote down about its start.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zym::test {

// The record of one start of the echo program.
struct EchoRecord {
    QStringList arguments; // argv[0] first
    std::optional<QString> windowStyle;
    QString workingFolder;
    qint64 parentPid = 0;
};

// The echo program's path, and the variable that names the file it writes.
QString echoProgram();
inline constexpr char kEchoFileVariable[] = "ZYM_TEST_ECHO_FILE";

// Reads the record at path; nullopt when there is none (yet).
std::optional<EchoRecord> readEchoRecord(const QString &path);
// Waits for a program started without waiting to write its record; nullopt when it never does
// (the limit is generous: it only ends a test that would otherwise hang).
std::optional<EchoRecord> awaitEchoRecord(const QString &path);

} // namespace zym::test
