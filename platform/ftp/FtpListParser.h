// FtpListParser: turns MLSD and Unix-style LIST output into folder entries.
#pragma once

#include "platform/ftp/FtpEntry.h"

#include <QByteArray>
#include <QDate>
#include <QList>

namespace zym {

class FtpListParser {
public:
    // Machine listing (RFC 3659): "fact=value;fact=value; name" per line. The folder itself
    // and its parent (type cdir and pdir) are left out.
    static QList<FtpEntry> parseMlsd(const QByteArray &listing);

    // The "ls -l" style listing that most servers give for LIST. A date without a year is
    // placed in the last twelve months counted back from today (UTC). Lines that are not
    // entries ("total 12") and the entries "." and ".." are left out.
    static QList<FtpEntry> parseUnixList(const QByteArray &listing, QDate today);

    // One line of each kind; false when the line is no entry.
    static bool parseMlsdLine(const QByteArray &line, FtpEntry &entry);
    static bool parseUnixLine(const QByteArray &line, QDate today, FtpEntry &entry);
};

} // namespace zym
