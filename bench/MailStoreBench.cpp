// Mail-store benchmark: listing a large Maildir folder and reading its messages' fields, with peak memory.
//
//     bench_mailstore [count] [folder]
//
// Delivers count messages (10,000 unless given) into a new Maildir tree (in a temporary folder
// unless one is given), then times each way of reading them and prints messages per second and
// the process's peak resident memory after each step. One message in ten carries a 200 KB
// attachment, so that reading only the header blocks shows in the figures.
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "platform/mail/Items.h"
#include "platform/mail/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

using namespace zym;

// The kernel reports ru_maxrss in kilobytes on Linux, as a high-water mark for the whole process.
// It never falls, so a step's figure includes whatever earlier steps, the set-up among them,
// needed at their peak.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Turns a step's elapsed time into a rate; a step too short to register prints a rate of 0 instead
// of dividing by zero. The peak is read at the time of the call, so call this right after the step
// it describes.
void report(const char *step, qsizetype messages, qint64 nanoseconds)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-44s %7lld msgs %9.3f s %10.0f msgs/s   peak %7.1f MB\n", step, static_cast<long long>(messages), seconds,
                seconds > 0 ? double(messages) / seconds : 0.0, double(peakKilobytes()) / 1024.0);
    // Shows each line as soon as its step ends, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

// Stops at the first failed delivery and returns false; messages delivered before it stay in the
// folder. Everything but the start date follows from the index i, so two runs with the same count
// produce the same mix of subjects, senders and attachments.
bool fill(const QString &inbox, int count)
{
    const QByteArray attachment(200 * 1024, 'x');
    // Messages lie one minute apart from 60 days ago, so 10,000 of them span about seven days;
    // dates stay in the past up to 86,400 messages.
    const QDateTime start = QDateTime::currentDateTime().addDays(-60);
    for (int i = 0; i < count; ++i) {
        demo::MailMessage message;
        message.from(QStringLiteral("Sender %1").arg(i % 97), QStringLiteral("sender%1@example.com").arg(i % 97))
            .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex@example.com"))
            .cc(QStringLiteral("Office"), QStringLiteral("office@example.com"))
            .subject(i % 5 == 0 ? QStringLiteral("Angebot Nr. %1 für die Küche").arg(i) : QStringLiteral("Order %1 for the site").arg(i))
            .date(start.addSecs(i * 60))
            .messageId(QStringLiteral("bench-%1@example.com").arg(i))
            .body(QStringLiteral("Dear Alex,\n\nplease see order %1.\n\nRegards\n").arg(i).repeated(20));
        // With 10,000 messages this gives 1,000 attachments, about 195 MB before encoding.
        if (i % 10 == 0)
            message.attach(QStringLiteral("drawing-%1.pdf").arg(i), QStringLiteral("application/pdf"), attachment);
        // Every third message is delivered as already read, the others as unread. The delivery
        // time is five seconds after the message's own date, so received and sent times differ.
        if (!demo::MaildirWriter::deliver(inbox, message.toBytes(), i % 3 == 0, start.addSecs(i * 60 + 5)).ok())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt() gives 0 for text that is not a number, which the check on count below turns into the
    // usage message.
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir temporary;
    const QString root = args.size() > 2 ? args.at(2) : temporary.path() + QStringLiteral("/store");
    const QString inbox = root + QStringLiteral("/Inbox");
    if (count <= 0 || !QDir().mkpath(root)) {
        std::fprintf(stderr, "usage: bench_mailstore [count] [folder]\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    // A folder that already holds messages is measured as it is: count then has no effect on the
    // figures, which take their totals from the listing.
    if (QDir(inbox + QStringLiteral("/cur")).isEmpty() && QDir(inbox + QStringLiteral("/new")).isEmpty()) {
        if (!fill(inbox, count)) {
            std::fprintf(stderr, "cannot deliver into %s\n", qPrintable(inbox));
            return 1;
        }
        report("deliver (set-up, not the layer)", count, timer.nsecsElapsed());
    }

    mail::Session session;
    if (Status logged = session.logonPstStore(root); !logged) {
        std::fprintf(stderr, "%s\n", qPrintable(logged.errorText()));
        return 1;
    }
    const mail::Folder folder = session.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox")).value();

    timer.restart();
    Result<mail::Items> items = folder.items();
    if (!items) {
        std::fprintf(stderr, "%s\n", qPrintable(items.errorText()));
        return 1;
    }
    report("list the folder (Items)", items.value().count(), timer.nsecsElapsed());

    timer.restart();
    // The order of the columns fixes the positions in each row: Subject is first, hence at(0)
    // below.
    mail::ItemTable table = items.value().table({mail::MessageColumn::Subject, mail::MessageColumn::EntryId,
                                                 mail::MessageColumn::ReceivedTime, mail::MessageColumn::SentOn,
                                                 mail::MessageColumn::CreationTime, mail::MessageColumn::To,
                                                 mail::MessageColumn::SenderName, mail::MessageColumn::UnRead});
    qsizetype rows = 0;
    qsizetype subjectChars = 0;
    while (std::optional<QVariantList> row = table.getRow()) {
        subjectChars += row->at(0).toString().size();
        ++rows;
    }
    report("fast table, 8 columns (header blocks only)", rows, timer.nsecsElapsed());

    timer.restart();
    // Lists the folder anew, so this figure covers the listing as well as the fields, unlike the
    // table step, which starts from the list already made.
    Result<mail::Items> again = folder.items();
    qsizetype unread = 0;
    for (const mail::Message &message : again.value()) {
        // Adds to the total begun by the table loop, so subjects count twice in the name
        // characters printed at the end.
        subjectChars += message.subject().size() + message.senderName().size() + message.to().size();
        unread += message.unread() ? 1 : 0;
        (void)message.sentOn();
    }
    report("list + fields of each Message (headers)", again.value().count(), timer.nsecsElapsed());

    timer.restart();
    qsizetype bodyChars = 0;
    qsizetype attachments = 0;
    // Goes back to the first list, so no listing time is included here.
    for (const mail::Message &message : items.value()) {
        bodyChars += message.body().size();
        attachments += message.attachments().size();
    }
    report("body and attachments of each (full parse)", items.value().count(), timer.nsecsElapsed());

    const int lookups = 200;
    timer.restart();
    int found = 0;
    // The log-on falls inside the timed span, so the rate includes opening the store as well as
    // the lookups.
    mail::Session fresh;
    (void)fresh.logonPstStore(root);
    for (int i = 0; i < lookups; ++i) {
        // item() counts from 1. The stride of 7919 scatters the lookups over the folder: with
        // 10,000 messages the first three are items 1, 7920 and 5839. The ids come from the first
        // session's list, and only the lookup itself uses the fresh one.
        const QString id = items.value().item(1 + (qsizetype(i) * 7919) % items.value().count()).value().entryId();
        found += fresh.messageFromId(id).ok() ? 1 : 0;
    }
    report("message by entry id (fresh session)", lookups, timer.nsecsElapsed());

    std::printf("rows %lld, unread %lld, found %d of %d, %lld attachments, %lld body characters, %lld name characters\n",
                static_cast<long long>(rows), static_cast<long long>(unread), found, lookups,
                static_cast<long long>(attachments), static_cast<long long>(bodyChars), static_cast<long long>(subjectChars));
    return 0;
}
