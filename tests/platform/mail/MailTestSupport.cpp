// Mail-store test helpers.
#include "tests/platform/mail/MailTestSupport.h"

#include "demo/MaildirWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zym::mail::test {

// Puts mail on disk for the store tests and reads the result back. Failures are reported through
// EXPECT checks, so a helper still returns to its caller and the test goes on; fixture and deliver
// then give an empty value. Both forms of deliver end in demo::MaildirWriter, while filesIn and
// modifiedMsecs look at the disk directly with Qt and POSIX calls.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZYM_MAIL_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

void makeStore(const QString &root, const QStringList &folders)
{
    QDir().mkpath(root);
    for (const QString &folder : folders) {
        const Status made = demo::MaildirWriter::createFolder(root + QLatin1Char('/') + folder);
        EXPECT_TRUE(made.ok()) << made.errorText().toStdString();
    }
}

QString deliver(const QString &folderPath, const QByteArray &message, bool seen, const QDateTime &received)
{
    Result<QString> delivered = demo::MaildirWriter::deliver(folderPath, message, seen, received);
    EXPECT_TRUE(delivered.ok()) << delivered.errorText().toStdString();
    return delivered.valueOr(QString());
}

QString deliver(const QString &folderPath, const demo::MailMessage &message, bool seen, const QDateTime &received)
{
    return deliver(folderPath, message.toBytes(), seen, received);
}

std::string caseLabel(const char *text)
{
    std::string label;
    // Stops at 40 characters and takes a null pointer as empty text. A byte that is no ASCII
    // letter or digit becomes an underscore, so "a b" gives "a_b" and a two-byte UTF-8 character
    // gives two underscores.
    for (const char *c = text; c && *c && label.size() < 40; ++c)
        label += ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) ? *c : '_';
    return label.empty() ? std::string("empty") : label;
}

demo::MailMessage simpleMessage(const QString &subject)
{
    demo::MailMessage message;
    message.from(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
        .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex@example.com"))
        .subject(subject)
        .date(QDateTime(QDate(2024, 3, 1), QTime(9, 0)))
        .body(QStringLiteral("Text of ") + subject);
    return message;
}

QStringList filesIn(const QString &folderPath, const QString &sub)
{
    return QDir(folderPath + QLatin1Char('/') + sub).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

qint64 modifiedMsecs(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Whole milliseconds with the rest cut off: 5 s and 1,999,999 ns give 5001.
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace zym::mail::test
