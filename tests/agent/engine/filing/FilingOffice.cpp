// FilingOffice: writing an office's filing settings and its company, contact and job.
#include "tests/agent/engine/filing/FilingOffice.h"

#include "platform/ini/IniFile.h"

#include <utility>

namespace zym::test {

// Readies an office for filing in four steps: Param rows in the main database, folder names in the
// agent's settings file, the mailbox's row in the e-mail database, then the group, company,
// contact and job. The records come in that order because each needs an id made before it. The
// first step that fails ends the call with its error, and nothing here undoes what earlier steps
// wrote.
Result<FilingOffice> FilingOffice::prepare(demo::OfficeBuilder &office, Database &mainDb, Database &emailDb,
                                           qint32 mailboxId, const QString &docs, const QString &storePath,
                                           const QString &agentIni)
{
    // Paths are joined by plain concatenation, so docs must end with "/": "/d/" gives
    // "/d/Companies/", while "/d" would give "/dCompanies/".
    const std::pair<const char *, QString> params[] = {
        {"DocPathCompany", docs + QStringLiteral("Companies/")},
        {"DocPathJob", docs + QStringLiteral("Jobs/")},
        {"DocPathHoldingArea", office.layout().serverFolder + QStringLiteral("Doc_HoldingArea/")},
        {"DocPathDump", docs + QStringLiteral("Dump/")},
        {"FileToOutlookYN", QStringLiteral("-1")},
        {"FileToOutlookPrivateFolderYN", QStringLiteral("-1")},
        {"FileToExploreYN", QStringLiteral("-1")},
        {"FileToCRMYN", QStringLiteral("-1")},
        {"FileUnReadYN", QStringLiteral("-1")},
        {"OutlookFolder_Inbox_Junk", QStringLiteral("Junk")},
        {"OutlookFolder_Inbox_Personal", QStringLiteral("Personal")},
    };
    for (const auto &[name, value] : params) {
        // An office may already hold the setting; one row per name is what the agent reads.
        const Result<qint64> gone =
            mainDb.execute(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {QLatin1String(name)});
        // A DELETE that matches no row is no error in SQL, so a name the office lacks goes on to
        // be set like the others.
        if (!gone)
            return gone.error();
        if (Status s = office.setParam(QLatin1String(name), value); !s)
            return s.error();
    }
    const std::pair<const char *, const char *> ini[] = {
        {"FolderLorn_Inbox", "Inbox"},
        {"FolderLorn_SentItems", "Sent Items"},
        {"FolderLorn_Inbox_Hold", "Inbox"},
    };
    IniFile settings(agentIni);
    for (const auto &[key, value] : ini)
        if (Status s = settings.write(QStringLiteral("Folders"), QLatin1String(key), QLatin1String(value)); !s)
            return s.error();
    if (Status s = settings.write(QStringLiteral("Params"), QStringLiteral("PersonalYN"), QStringLiteral("YES")); !s)
        return s.error();
    // The mailbox must already have its row in zmtMailbox: an UPDATE that matches no row succeeds
    // in SQL, and the count is not looked at here.
    if (Result<qint64> set = emailDb.execute(QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = ?, "
                                                            "EmailActionLink_StartDate = ? WHERE MailboxID = ?"),
                                             {storePath, QStringLiteral("2026-01-01 00:00:00"), mailboxId});
        !set)
        return set.error();

    // Filled as each record is made and returned only once all four ids are set; an error return
    // drops it.
    FilingOffice made;
    Result<qint64> group = office.addGroup(QStringLiteral("Clients"), 1);
    if (!group)
        return group.error();
    made.group = group.value();
    Result<qint64> company = office.addCompany(QStringLiteral("Alpha Ltd"), QStringLiteral("Alpha"), made.group,
                                               QStringLiteral("info@alpha.example"));
    if (!company)
        return company.error();
    made.company = company.value();
    Result<qint64> contact = office.addContact(made.company, QStringLiteral("John"), QStringLiteral("Smith"),
                                               QStringLiteral("john@alpha.example"));
    if (!contact)
        return contact.error();
    made.contact = contact.value();
    // The job hangs on the company, not on the contact.
    Result<qint64> job = office.addJob(QStringLiteral("J100"), QStringLiteral("Bridge"), made.company);
    if (!job)
        return job.error();
    made.job = job.value();
    return made;
}

} // namespace zym::test
