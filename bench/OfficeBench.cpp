// Office benchmark: the agent program's import, its run with no new mail and its filing, each beside
// a peer run on the same Maildir in the same run, printed as one table with ratios.
//
//     bench_office [--messages N] [--scale] [--runs K] [--agent PATH] [--folder DIR]
//
// Builds a demo office whose mailbox holds N generated messages (10,000 unless given; dates over
// 35 days, one in ten with a PDF, the mailbox's start date before them), then measures, each
// program under `/usr/bin/time -v` (wall time, peak resident memory):
//
//   IMPORT     `ZymAgent AUTO_IMPORT_ImportNeeded_MAILBOXID=1` on a fresh copy of the office,
//              beside `mu init` + `mu index` of the same Maildir in a home folder of its own;
//   no new mail `ZymAgent AUTO_IMPORT_FILEALL_MAILBOXID=1` on the imported, unchanged office,
//              beside `notmuch new` on the same unchanged store (median of K runs each, ours and
//              the peer's taking turns, a few seconds apart, as scheduled runs are);
//   FILEALL    `ZymAgent AUTO_FILEALL_MAILBOXID=1` filing 1,000 e-mails allocated to a company,
//              beside the same job in an office whose mailbox holds 1,000 messages (median of
//              three runs).
//
// Each line of progress ends with the machine's load averages then.
//
// --scale adds an office of 100,000 messages for the scaling figures (no new mail and FILEALL
// there against the smaller offices). --agent names the agent program to measure (the one built
// beside this program unless given), so that two builds can be compared on the same offices.
// Every office lies in a temporary folder unless --folder names one; a folder given keeps the
// offices between runs, and an office already made there is used again.
#include "bench/BenchMail.h"
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace zym;

const QString kTime = QStringLiteral("/usr/bin/time");
const QString kImport = QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1");
const QString kNoNewMail = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1");
const QString kFileAll = QStringLiteral("AUTO_FILEALL_MAILBOXID=1");
constexpr int kFiled = 1000;
constexpr int kStartDaysBack = 40;
constexpr int kSpanDays = 35;
constexpr int kSettleSeconds = 3;
constexpr int kFileAllRuns = 3;

struct Options {
    int messages = 10000;
    bool scale = false;
    int runs = 5;
    QString agent;
    QString folder;
};

// One program's run: wall time (measured here, to the microsecond) and the peak that
// `/usr/bin/time -v` reports.
struct Run {
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
    QString output;
};

[[noreturn]] void die(const QString &text)
{
    std::fprintf(stderr, "bench_office: %s\n", qPrintable(text));
    std::exit(1);
}

// The machine's load averages (1, 5, 15 minutes), which a figure is to be read with.
QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields.at(0) + ' ' + fields.at(1) + ' ' + fields.at(2)) : QStringLiteral("?");
}

void note(const QString &text)
{
    std::printf("  %s  [load %s]\n", qPrintable(text), qPrintable(load()));
    std::fflush(stdout);
}

Run timed(const QString &program, const QStringList &arguments, const QString &workingFolder,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QTemporaryDir scratch;
    const QString report = scratch.path() + QStringLiteral("/time.txt");
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(kTime, QStringList{QStringLiteral("-v"), QStringLiteral("-o"), report, program} + arguments);
    const bool finished = process.waitForFinished(-1);
    Run run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.output = QString::fromLocal8Bit(process.readAll());
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QFile file(report);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("Maximum resident set size (kbytes):"))
                run.peakMegabytes = trimmed.mid(trimmed.indexOf(':') + 1).trimmed().toDouble() / 1024.0;
        }
    }
    if (!run.ok)
        std::fprintf(stderr, "bench_office: %s %s failed:\n%s\n", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                     qPrintable(run.output.right(4000)));
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    return runs.at(runs.size() / 2);
}

void shell(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        die(QStringLiteral("%1 %2: %3").arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll())));
}

void copyOffice(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        shell(QStringLiteral("rm"), {QStringLiteral("-rf"), to});
    shell(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    // The copy goes to the disk before a timed run: a run that flushes its files must not wait for
    // the benchmark's own copy.
    shell(QStringLiteral("sync"), {QStringLiteral("-f"), to});
}

Database openData(const QString &file)
{
    Result<Database> db = Database::open(file);
    if (!db)
        die(db.errorText());
    return std::move(db).value();
}

qint64 number(Database &db, const QString &sql, const QVariantList &binds = {})
{
    const Result<QVariant> value = db.queryValue(sql, binds);
    if (!value)
        die(value.errorText());
    return value.value().toLongLong();
}

// The office's mailbox store (the Maildir tree of its one mailbox).
QString mailboxStore(const QString &root)
{
    const QString mail = demo::OfficeLayout::under(root).mailFolder;
    for (const QString &store : QDir(mail).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QDir(mail + store + QStringLiteral("/Inbox")).exists())
            return mail + store;
    }
    die(QStringLiteral("no mailbox store below ") + mail);
}

QString agentIn(const QString &root)
{
    return demo::OfficeLayout::under(root).agentFolder + QStringLiteral("ZymAgent");
}

Run runAgent(const QString &root, const QString &command)
{
    return timed(agentIn(root), {command}, demo::OfficeLayout::under(root).agentFolder);
}

// Messages of a working week: short notes, long threads, one in ten with a PDF of 20 to 600 KB.
void deliverMessages(const QString &inbox, int count)
{
    const QDateTime end = QDateTime(QDate::currentDate().addDays(-1), QTime(18, 0));
    const QDateTime start = end.addDays(-kSpanDays);
    const qint64 span = start.secsTo(end);
    for (int i = 0; i < count; ++i) {
        const QDateTime when = start.addSecs(span * i / count);
        const demo::MailMessage message = bench::generatedMessage(i, when, 30);
        // Read mail: the filing leaves unread mail where it is.
        if (!demo::MaildirWriter::deliver(inbox, message.toBytes(), true, when))
            die(QStringLiteral("cannot deliver into ") + inbox);
    }
}

// The office's settings and data files name its folders by their full paths, so a copy works
// only in the place of the office it was taken of: a saved state is put back there.
QString freshCopy(const QString &root)
{
    return root + QStringLiteral(".fresh");
}

QString importedCopy(const QString &root)
{
    return root + QStringLiteral(".imported");
}

void putAgent(const QString &root, const QString &agent)
{
    QFile::remove(agentIn(root));
    if (!QFile::copy(agent, agentIn(root)))
        die(QStringLiteral("cannot copy the agent into ") + root);
}

// A demo office whose mailbox holds count generated messages besides the demo's own, none of
// them imported yet; made once in root and kept as root.fresh.
void makeOffice(const QString &root, int count, const QString &agent, const QString &login)
{
    const QString marker = freshCopy(root) + QStringLiteral("/.bench-office");
    if (QFile::exists(marker)) {
        note(QStringLiteral("office of %1 messages in %2, made before").arg(count).arg(freshCopy(root)));
        return;
    }
    if (QFileInfo::exists(root))
        shell(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
    QElapsedTimer timer;
    timer.start();
    if (Status built = demo::buildDemoOffice(root, login, QDateTime::currentDateTime()); !built)
        die(built.errorText());
    const demo::OfficeLayout layout = demo::OfficeLayout::under(root);
    if (!QFile::copy(agent, agentIn(root)))
        die(QStringLiteral("cannot copy the agent into ") + root);
    // A first run takes the demo's own mail and makes the work file from its template (with the
    // pause that follows the copy), so that the measured runs do the measured work alone.
    if (!runAgent(root, kImport).ok)
        die(QStringLiteral("the first run of the agent failed"));
    {
        Database email = openData(layout.emailFile());
        const QString startDate = QDateTime(QDate::currentDate().addDays(-kStartDaysBack), QTime(0, 0))
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!email.execute(QStringLiteral("UPDATE zmtMailbox SET EmailActionLink_StartDate = ?, "
                                          "LastImportedMsgEntryID_Inbox = NULL, LastImportedMsgEntryID_SentItems = NULL"),
                           {startDate}))
            die(QStringLiteral("cannot set the mailbox's start date"));
    }
    deliverMessages(mailboxStore(root) + QStringLiteral("/Inbox"), count);
    copyOffice(root, freshCopy(root));
    QFile mark(marker);
    if (!mark.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write ") + marker);
    note(QStringLiteral("office of %1 messages made in %2 s: %3").arg(count).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1).arg(root));
}

struct ImportFigures {
    Run ours;
    Run mu;
    qint64 imported = 0;
};

// The generated e-mails the import recorded, and whether each was recorded once.
qint64 importedMessages(const QString &root)
{
    Database email = openData(demo::OfficeLayout::under(root).emailFile());
    const qint64 rows = number(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject LIKE 'Order %' "
                                                     "OR EmailSubject LIKE 'Angebot Nr.%'"));
    const qint64 distinct = number(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email"));
    const qint64 all = number(email, QStringLiteral("SELECT COUNT(*) FROM Email"));
    if (distinct != all)
        note(QStringLiteral("WARNING: %1 e-mail rows for %2 messages").arg(all).arg(distinct));
    return rows;
}

Run runMu(const QString &mu, const QString &store, const QString &home)
{
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const Run init = timed(mu, {QStringLiteral("init"), QStringLiteral("--maildir=") + store, QStringLiteral("--muhome=") + home},
                           home);
    const Run index = timed(mu, {QStringLiteral("index"), QStringLiteral("--muhome=") + home}, home);
    Run both;
    both.ok = init.ok && index.ok;
    both.seconds = init.seconds + index.seconds;
    both.peakMegabytes = std::max(init.peakMegabytes, index.peakMegabytes);
    return both;
}

// Each run imports into the fresh office put back in root; the last one's office is kept as
// root.imported. The peer indexes the fresh office's store, which no run changes.
ImportFigures measureImport(const QString &root, const QString &work, int runs, int count)
{
    ImportFigures f;
    const QString mu = QStandardPaths::findExecutable(QStringLiteral("mu"));
    std::vector<Run> ours;
    std::vector<Run> peers;
    for (int i = 0; i < runs; ++i) {
        copyOffice(freshCopy(root), root);
        ours.push_back(runAgent(root, kImport));
        if (!ours.back().ok)
            die(QStringLiteral("the import failed"));
        if (!mu.isEmpty())
            peers.push_back(runMu(mu, mailboxStore(freshCopy(root)), work + QStringLiteral("/mu-home")));
    }
    f.ours = median(ours);
    if (!peers.empty())
        f.mu = median(peers);
    copyOffice(root, importedCopy(root));
    f.imported = importedMessages(root);
    if (f.imported != count)
        note(QStringLiteral("WARNING: %1 of the %2 generated messages were imported").arg(f.imported).arg(count));
    return f;
}

struct NoNewMailFigures {
    Run ours;
    Run notmuch;
};

// Runs on the imported office in root. Our runs and the peer's alternate, a few seconds apart,
// so that both meet the same load of the machine.
NoNewMailFigures measureNoNewMail(const QString &imported, const QString &store, const QString &work, int runs)
{
    NoNewMailFigures f;
    // The first run after the import may still have work; the measured ones find none.
    if (!runAgent(imported, kNoNewMail).ok)
        die(QStringLiteral("the run after the import failed"));
    Database email = openData(demo::OfficeLayout::under(imported).emailFile());
    const qint64 before = number(email, QStringLiteral("SELECT COUNT(*) FROM Email"));

    // The peer's database lies outside the store, so that the store stays as the agent sees it;
    // its first run indexes the store.
    const QString notmuch = QStandardPaths::findExecutable(QStringLiteral("notmuch"));
    const QString home = work + QStringLiteral("/notmuch");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bool peer = !notmuch.isEmpty();
    if (peer) {
        QDir(home).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/db"));
        const QString config = home + QStringLiteral("/config");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            die(QStringLiteral("cannot write ") + config);
        file.write(QStringLiteral("[database]\npath=%1/db\nmail_root=%2\n[new]\ntags=unread;inbox;\n[maildir]\nsynchronize_flags=true\n")
                       .arg(home, store)
                       .toUtf8());
        file.close();
        environment.insert(QStringLiteral("NOTMUCH_CONFIG"), config);
        peer = timed(notmuch, {QStringLiteral("new"), QStringLiteral("--quiet")}, home, environment).ok;
    }
    // Scheduled runs come minutes apart: each measured run starts a few seconds after the last
    // one ended, so that a folder's state noted just after a change counts as settled.
    std::vector<Run> ours;
    std::vector<Run> peers;
    for (int i = 0; i < runs; ++i) {
        QThread::sleep(kSettleSeconds);
        ours.push_back(runAgent(imported, kNoNewMail));
        if (!peer)
            continue;
        QThread::sleep(kSettleSeconds);
        peers.push_back(timed(notmuch, {QStringLiteral("new"), QStringLiteral("--quiet")}, home, environment));
    }
    f.ours = median(ours);
    if (!peers.empty())
        f.notmuch = median(peers);
    if (number(email, QStringLiteral("SELECT COUNT(*) FROM Email")) != before)
        note(QStringLiteral("WARNING: a run with no new mail recorded e-mails"));
    return f;
}

struct FileAllFigures {
    Run ours;
    qint64 filed = 0;
};

// Allocates kFiled generated e-mails, spread over the whole mailbox, to the first company and one
// of its contacts, and files them in one run on the imported office put back in root.
FileAllFigures fileAllOnce(const QString &office)
{
    copyOffice(importedCopy(office), office);
    const demo::OfficeLayout layout = demo::OfficeLayout::under(office);
    Database crm = openData(layout.mainFile());
    const qint64 company = number(crm, QStringLiteral("SELECT MIN(CompanyID) FROM CompanyContact"));
    const qint64 contact = number(crm, QStringLiteral("SELECT MIN(CompanyContactID) FROM CompanyContact WHERE CompanyID = ?"), {company});
    Database email = openData(layout.emailFile());
    const QString generated = QStringLiteral("(EmailSubject LIKE 'Order %' OR EmailSubject LIKE 'Angebot Nr.%') AND FiledStatusID NOT IN (1, 2)");
    const qint64 candidates = number(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE ") + generated);
    if (candidates < kFiled)
        die(QStringLiteral("only %1 e-mails can be allocated").arg(candidates));
    const qint64 step = candidates / kFiled;
    const Result<qint64> allocated = email.execute(
        QStringLiteral("UPDATE Email SET CompanyID_TEMP = ?, CompanyContactID = ?, ReadyToFileYN = 1, FiledStatusID = 1 "
                       "WHERE EmailID IN (SELECT EmailID FROM (SELECT EmailID, ROW_NUMBER() OVER (ORDER BY EmailID) AS n "
                       "FROM Email WHERE %1) WHERE (n - 1) % ? = 0 LIMIT ?)")
            .arg(generated),
        {company, contact, step, kFiled});
    if (!allocated)
        die(allocated.errorText());
    FileAllFigures f;
    f.ours = runAgent(office, kFileAll);
    f.filed = number(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND "
                                           "(EmailSubject LIKE 'Order %' OR EmailSubject LIKE 'Angebot Nr.%')"));
    if (f.filed != kFiled)
        note(QStringLiteral("WARNING: %1 of the %2 allocated e-mails were filed").arg(f.filed).arg(kFiled));
    return f;
}

// The filing varies much from one run to the next on a busy machine: the median of kFileAllRuns.
FileAllFigures measureFileAll(const QString &office)
{
    std::vector<FileAllFigures> all;
    QStringList seconds;
    for (int i = 0; i < kFileAllRuns; ++i) {
        all.push_back(fileAllOnce(office));
        seconds << QString::number(all.back().ours.seconds, 'f', 2);
    }
    std::sort(all.begin(), all.end(), [](const FileAllFigures &a, const FileAllFigures &b) { return a.ours.seconds < b.ours.seconds; });
    note(QStringLiteral("FILEALL runs: %1 s").arg(seconds.join(QStringLiteral(", "))));
    return all.at(all.size() / 2);
}

// One office size: made, imported, and measured.
struct SizeFigures {
    int messages = 0;
    ImportFigures import;
    NoNewMailFigures noNewMail;
    FileAllFigures fileAll;
};

SizeFigures measureSize(const QString &base, int count, const Options &options, const QString &login, bool peers)
{
    std::printf("\n%d messages:\n", count);
    const QString root = base + QStringLiteral("/office-%1").arg(count);
    const QString work = base + QStringLiteral("/work-%1").arg(count);
    QDir().mkpath(work);
    makeOffice(root, count, options.agent, login);
    SizeFigures f;
    // The agent of this run goes into every state of the office put back.
    putAgent(freshCopy(root), options.agent);
    f.messages = count;
    f.import = measureImport(root, work, peers ? (options.runs + 1) / 2 : 1, count);
    note(QStringLiteral("IMPORT: %1 s, peak %2 MB; mu init + mu index: %3 s, peak %4 MB")
             .arg(f.import.ours.seconds, 0, 'f', 2)
             .arg(f.import.ours.peakMegabytes, 0, 'f', 1)
             .arg(f.import.mu.seconds, 0, 'f', 2)
             .arg(f.import.mu.peakMegabytes, 0, 'f', 1));
    f.noNewMail = measureNoNewMail(root, mailboxStore(freshCopy(root)), work, options.runs);
    note(QStringLiteral("no new mail: %1 s; notmuch new: %2 s")
             .arg(f.noNewMail.ours.seconds, 0, 'f', 3)
             .arg(f.noNewMail.notmuch.seconds, 0, 'f', 3));
    f.fileAll = measureFileAll(root);
    note(QStringLiteral("FILEALL: %1 filed in %2 s").arg(f.fileAll.filed).arg(f.fileAll.ours.seconds, 0, 'f', 2));
    return f;
}

QString thousands(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QString ratio(double ours, double theirs)
{
    return theirs > 0 ? QStringLiteral("%1×").arg(ours / theirs, 0, 'f', 2) : QStringLiteral("-");
}

double perEmail(const FileAllFigures &f)
{
    return f.filed > 0 ? f.ours.seconds / double(f.filed) : 0;
}

QString fileAllText(const FileAllFigures &f)
{
    return QStringLiteral("%1 s: %2 e-mails/s")
        .arg(f.ours.seconds, 0, 'f', 2)
        .arg(f.ours.seconds > 0 ? double(f.filed) / f.ours.seconds : 0.0, 0, 'f', 1);
}

void printTable(const SizeFigures &main, const SizeFigures &small, const std::optional<SizeFigures> &large)
{
    const QString n = thousands(main.messages);
    std::printf("\n| job | ours | peer, same run | ratio |\n|---|---|---|---|\n");
    std::printf("| IMPORT of the %s messages (fresh office copy each run) | %.2f s wall, %.0f MB peak "
                "| `mu init` + `mu index` on the same Maildir: %.2f s, %.0f MB | %s wall, %s peak |\n",
                qPrintable(n), main.import.ours.seconds, main.import.ours.peakMegabytes, main.import.mu.seconds,
                main.import.mu.peakMegabytes, qPrintable(ratio(main.import.ours.seconds, main.import.mu.seconds)),
                qPrintable(ratio(main.import.ours.peakMegabytes, main.import.mu.peakMegabytes)));
    std::printf("| a run with no new mail (`AUTO_IMPORT_FILEALL`), %s messages | %.3f s (%.3f s with %s messages) "
                "| `notmuch new` on the unchanged store: %.3f s | %s |\n",
                qPrintable(n), main.noNewMail.ours.seconds, small.noNewMail.ours.seconds, qPrintable(thousands(small.messages)),
                main.noNewMail.notmuch.seconds, qPrintable(ratio(main.noNewMail.ours.seconds, main.noNewMail.notmuch.seconds)));
    std::printf("| FILEALL of %s allocated e-mails in the %s-message mailbox | %s | the same job in a %s-message mailbox: %s "
                "| %s per e-mail |\n",
                qPrintable(thousands(kFiled)), qPrintable(n), qPrintable(fileAllText(main.fileAll)),
                qPrintable(thousands(small.messages)), qPrintable(fileAllText(small.fileAll)),
                qPrintable(ratio(perEmail(main.fileAll), perEmail(small.fileAll))));
    if (large) {
        const QString l = thousands(large->messages);
        std::printf("| IMPORT of the %s messages | %.2f s wall, %.0f MB peak | `mu init` + `mu index`: %.2f s, %.0f MB "
                    "| %s wall, %s peak |\n",
                    qPrintable(l), large->import.ours.seconds, large->import.ours.peakMegabytes, large->import.mu.seconds,
                    large->import.mu.peakMegabytes, qPrintable(ratio(large->import.ours.seconds, large->import.mu.seconds)),
                    qPrintable(ratio(large->import.ours.peakMegabytes, large->import.mu.peakMegabytes)));
        std::printf("| a run with no new mail, %s messages | %.3f s | `notmuch new`: %.3f s | %s (against %s messages: %s) |\n",
                    qPrintable(l), large->noNewMail.ours.seconds, large->noNewMail.notmuch.seconds,
                    qPrintable(ratio(large->noNewMail.ours.seconds, large->noNewMail.notmuch.seconds)), qPrintable(n),
                    qPrintable(ratio(large->noNewMail.ours.seconds, main.noNewMail.ours.seconds)));
        std::printf("| FILEALL of %s allocated e-mails in the %s-message mailbox | %s | the same job in a %s-message mailbox: %s "
                    "| %s per e-mail |\n",
                    qPrintable(thousands(kFiled)), qPrintable(l), qPrintable(fileAllText(large->fileAll)),
                    qPrintable(thousands(small.messages)), qPrintable(fileAllText(small.fileAll)),
                    qPrintable(ratio(perEmail(large->fileAll), perEmail(small.fileAll))));
    }
    std::fflush(stdout);
}

Options parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&]() {
            if (i + 1 >= args.size())
                die(a + QStringLiteral(" needs a value"));
            return args.at(++i);
        };
        if (a == QLatin1String("--messages"))
            o.messages = value().toInt();
        else if (a == QLatin1String("--runs"))
            o.runs = value().toInt();
        else if (a == QLatin1String("--agent"))
            o.agent = QFileInfo(value()).absoluteFilePath();
        else if (a == QLatin1String("--folder"))
            o.folder = QFileInfo(value()).absoluteFilePath();
        else if (a == QLatin1String("--scale"))
            o.scale = true;
        else
            die(QStringLiteral("usage: bench_office [--messages N] [--scale] [--runs K] [--agent PATH] [--folder DIR]"));
    }
    if (o.messages < kFiled || o.runs < 1)
        die(QStringLiteral("--messages must be at least %1 and --runs at least 1").arg(kFiled));
    if (o.agent.isEmpty())
        o.agent = QStringLiteral(ZYM_BENCH_AGENT);
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (!QFileInfo(kTime).isExecutable())
        die(kTime + QStringLiteral(" is missing (Debian package \"time\")"));
    for (const char *peer : {"mu", "notmuch"}) {
        if (QStandardPaths::findExecutable(QLatin1String(peer)).isEmpty())
            std::printf("%s is not on PATH: its column stays empty\n", peer);
    }
    const Result<QString> login = processLoginName();
    if (!login)
        die(login.errorText());
    QTemporaryDir temporary;
    const QString base = options.folder.isEmpty() ? temporary.path() : options.folder;
    QDir().mkpath(base);
    std::printf("agent: %s\noffices: %s\n", qPrintable(options.agent), qPrintable(base));

    const SizeFigures small = measureSize(base, kFiled, options, login.value(), false);
    const SizeFigures main = measureSize(base, options.messages, options, login.value(), true);
    std::optional<SizeFigures> large;
    if (options.scale)
        large = measureSize(base, 100000, options, login.value(), false);
    printTable(main, small, large);
    return 0;
}
