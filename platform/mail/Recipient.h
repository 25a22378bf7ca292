// Recipient: one addressee of a message, with the type the import records (To, Cc, Bcc).
#pragma once

#include <QString>

namespace zym::mail {

// The numbers are the recipient types the staging tables store.
enum class RecipientType : int {
    To = 1,
    Cc = 2,
    Bcc = 3,
};

struct Recipient {
    QString name;    // the display name; the address when the message gives none
    QString address; // the e-mail address (also the SMTP address: every address here is one)
    RecipientType type = RecipientType::To;

    QString addressType() const { return QStringLiteral("SMTP"); }
};

} // namespace zym::mail
