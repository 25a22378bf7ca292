// FtpEntry: one entry of a remote folder listing.
#pragma once

#include <QDateTime>
#include <QString>

namespace zym {

struct FtpEntry {
    QString name;
    qint64 size = -1;    // -1 when the listing gave none
    QDateTime modified;  // UTC; invalid when the listing gave none
    bool isFolder = false;
    bool isLink = false;
    bool readOnly = false;  // the owner may not write it, as far as the listing tells
};

} // namespace zym
