// ImportTally: what an import brought into a mailbox, told to the user once the run has ended.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QtGlobal>

namespace zym {

// The e-mails an import added to a mailbox, and how many of them it allocated on its own (ready to
// file, or filed already by an automatic filing in the same run).
struct ImportTally {
    qint64 cameIn = 0;
    qint64 allocated = 0;
};

// The highest EmailID of the e-mail file (0 when it holds none): the e-mails an import adds come
// after it.
Result<qint64> lastEmailId();

// The e-mails of the mailbox whose EmailID is above afterEmailId, and those of them allocated.
Result<ImportTally> importTally(qint32 mailboxId, qint64 afterEmailId);

// What the screen says after an import: "3 e-mails came in; 1 of them was allocated automatically."
QString importTallyText(const ImportTally &tally);

} // namespace zym
