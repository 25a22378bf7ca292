// Helpers for the mail-store tests: Maildir trees, deliveries, profiles and fixture files.
#pragma once

#include "demo/MailMessage.h"
#include "platform/mail/Folder.h"
#include "platform/mail/Message.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Readable texts in GoogleTest's failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zym::mail::test {

// A hand-written .eml file of tests/platform/mail/fixtures.
QByteArray fixture(const QString &name);

// Makes ROOT/<folder>/{cur,new,tmp} for each folder path ("Inbox", "Inbox/Hold").
void makeStore(const QString &root, const QStringList &folders);

// Delivers into a Maildir folder with the given received time; returns the unique name.
QString deliver(const QString &folderPath, const QByteArray &message, bool seen, const QDateTime &received);
QString deliver(const QString &folderPath, const demo::MailMessage &message, bool seen, const QDateTime &received);

// A short, plain-ASCII label of a test case's text, for the names CTest shows.
std::string caseLabel(const char *text);

// A small message with a subject, for tests that only need something to move about.
demo::MailMessage simpleMessage(const QString &subject);

// The files of a Maildir sub-folder ("cur", "new", "tmp").
QStringList filesIn(const QString &folderPath, const QString &sub);

// A file's time of last change in milliseconds (the delivery time the store keeps), -1 when missing.
qint64 modifiedMsecs(const QString &path);

} // namespace zym::mail::test
