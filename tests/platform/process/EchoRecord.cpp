// EchoRecord: parsing the echo program's record and waiting for it.
#include "tests/platform/process/EchoRecord.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace zym::test {

// Turns the echo program's NUL-separated file back into an EchoRecord. awaitEchoRecord() polls
// until the file exists and then parses it once through readEchoRecord(), which relies on the file
// appearing whole.
QString echoProgram()
{
    return QStringLiteral(ZYM_TEST_ARGECHO);
}

std::optional<EchoRecord> readEchoRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> fields = file.readAll().split('\0');
    // The closing NUL leaves one empty piece after the split: "a\0STYLE-UNSET\0CWD=/\0PPID=5\0"
    // gives five, of which four are kept.
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    EchoRecord record;
    // The last three fields are style, folder and parent; everything before them is argv.
    if (fields.size() < 4)
        return std::nullopt;
    const QByteArray style = fields.at(fields.size() - 3);
    if (style.startsWith("STYLE="))
        record.windowStyle = QString::fromUtf8(style.mid(6));
    record.workingFolder = QString::fromUtf8(fields.at(fields.size() - 2).mid(4));
    record.parentPid = fields.last().mid(5).toLongLong();
    // Counting from the end keeps empty arguments, and ones that look like "STYLE=", in argv.
    for (qsizetype i = 0; i < fields.size() - 3; ++i)
        record.arguments.append(QString::fromUtf8(fields.at(i)));
    return record;
}

std::optional<EchoRecord> awaitEchoRecord(const QString &path)
{
    const QDeadlineTimer limit(60 * 1000);
    while (!limit.hasExpired()) {
        if (QFile::exists(path))
            return readEchoRecord(path);
        QThread::msleep(10);
    }
    return std::nullopt;
}

} // namespace zym::test
