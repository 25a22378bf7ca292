// BenchMail: the generated office mail the benchmarks deliver: short notes, long threads, one message in ten with a PDF.
#pragma once

#include "demo/MailMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zym::bench {

// The i-th message: from one of 97 senders, one subject in five with non-ASCII text, one body in
// seven a long thread, and one message in ten with a PDF of 20 KB times (1 + i % pdfSteps).
inline demo::MailMessage generatedMessage(int i, const QDateTime &when, int pdfSteps)
{
    demo::MailMessage message;
    message.from(QStringLiteral("Sender %1").arg(i % 97), QStringLiteral("sender%1@example.com").arg(i % 97))
        .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex@example.com"))
        .cc(QStringLiteral("Office"), QStringLiteral("office@example.com"))
        .subject(i % 5 == 0 ? QStringLiteral("Angebot Nr. %1 für die Küche").arg(i) : QStringLiteral("Order %1 for the site").arg(i))
        .date(when)
        .messageId(QStringLiteral("bench-%1@example.com").arg(i))
        .body(QStringLiteral("Dear Alex,\n\nplease see order %1.\n\nRegards\n").arg(i).repeated(i % 7 == 0 ? 60 : 3));
    if (i % 10 == 0)
        message.attach(QStringLiteral("drawing-%1.pdf").arg(i), QStringLiteral("application/pdf"),
                       QByteArray(20 * 1024 * (1 + i % pdfSteps), 'x'));
    return message;
}

} // namespace zym::bench
