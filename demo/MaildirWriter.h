// MaildirWriter: creates Maildir folders and delivers message files into them.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zym::demo {

class MaildirWriter {
public:
    // Creates folder/{cur,new,tmp} and any missing parent folders.
    static Status createFolder(const QString &folder);
    // Delivers a message and returns its unique name. An unread message lands in new/, a read one
    // in cur/ with the seen flag; the file's time is set to the received time.
    static Result<QString> deliver(const QString &folder, const QByteArray &message, bool seen,
                                   const QDateTime &received);
};

} // namespace zym::demo
