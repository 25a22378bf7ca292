// Office layout, data files, settings and mail for the demo office and test fixtures.
#include "demo/OfficeBuilder.h"

#include "demo/MaildirWriter.h"
#include "platform/ini/IniFile.h"
#include "schema/DatabaseFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace zym::demo {

namespace {

// Paths in this file are joined by plain appending, so a folder has to end in exactly one slash.
// The root "/" already does and stays as it is.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// An existing folder counts as success, so callers can ask for the same folder more than once.
Status makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return makeError(QStringLiteral("Cannot create the folder %1").arg(folder));
    return {};
}

// The type the Param table gives a setting from its name: numbers end in "ID", flags in "YN",
// and a name holding "Date" is a date whatever its ending.
std::pair<int, int> paramType(const QString &name)
{
    // The starting value holds for names that match no test, such as DocPathCompany. The tests run
    // in turn and the last match wins, so the date test overrides the endings. DemoDataYN holds
    // "Data", not "Date", and stays a flag. Matching is case-sensitive.
    std::pair<int, int> type{10, 255};
    if (name.endsWith(QLatin1String("ID")))
        type = {4, 0};
    if (name.endsWith(QLatin1String("YN")))
        type = {1, 0};
    if (name.contains(QLatin1String("Date")))
        type = {8, 0};
    return type;
}

} // namespace

// These three join folder and name directly, relying on dataFolder ending in a slash.
QString OfficeLayout::mainFile() const { return dataFolder + defaultFileName(DatabaseKind::Main); }
QString OfficeLayout::emailFile() const { return dataFolder + defaultFileName(DatabaseKind::Email); }
QString OfficeLayout::actionFile() const { return dataFolder + defaultFileName(DatabaseKind::Action); }

// Works out paths and creates nothing; createDataFiles makes the folders. A relative root is
// resolved against the current directory. For the root "/srv/office" the startup folder becomes
// "/srv/office/programs/agent/StartUp/".
OfficeLayout OfficeLayout::under(const QString &root)
{
    const QString base = withSlash(QDir(root).absolutePath());
    OfficeLayout l;
    l.root = base;
    l.dataFolder = base + QStringLiteral("data/");
    l.serverFolder = base + QStringLiteral("server/");
    l.filerFolder = base + QStringLiteral("programs/filer/");
    l.agentFolder = base + QStringLiteral("programs/agent/");
    l.startupFolder = base + QStringLiteral("programs/agent/StartUp/");
    // This folder and the filer's install folder build on members set above, so they have to come
    // after them.
    l.installerFolder = l.serverFolder + QStringLiteral("Install/");
    l.filerInstallFolder = l.filerFolder + QStringLiteral("Install/");
    l.documentsFolder = base + QStringLiteral("documents/");
    l.mailFolder = base + QStringLiteral("mail/");
    l.logFolder = base + QStringLiteral("logs/");
    return l;
}

// The time is read once, so all rows added through one builder carry the same created and updated
// stamp. No file is touched and no database is opened yet.
OfficeBuilder::OfficeBuilder(const QString &root)
    : m_layout(OfficeLayout::under(root)),
      m_stamp(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
{
}

// Has to run before anything that adds rows, since mainDb and emailDb open the files made here.
// The folders come first because the files go into them. It stops at the first failure and leaves
// what was already made.
Status OfficeBuilder::createDataFiles()
{
    for (const QString &folder : {m_layout.dataFolder, m_layout.serverFolder, m_layout.filerFolder, m_layout.agentFolder,
                                  m_layout.startupFolder, m_layout.installerFolder, m_layout.filerInstallFolder,
                                  m_layout.documentsFolder, m_layout.mailFolder, m_layout.logFolder}) {
        if (Status made = makeFolder(folder); !made)
            return made;
    }
    // The filer makes its work file from "TEMP" + the work file's name in its own folder; the agent
    // copies a template of the work file's own name from the code folder (the server folder here).
    const QString workTemplate = QStringLiteral("TEMP") + defaultFileName(DatabaseKind::Work);
    // Five files for four kinds: the work database is made twice, in two folders and under two
    // names, for the reason given above.
    const std::pair<DatabaseKind, QString> files[] = {
        {DatabaseKind::Main, m_layout.mainFile()},
        {DatabaseKind::Email, m_layout.emailFile()},
        {DatabaseKind::Action, m_layout.actionFile()},
        {DatabaseKind::Work, m_layout.filerFolder + workTemplate},
        {DatabaseKind::Work, m_layout.serverFolder + defaultFileName(DatabaseKind::Work)},
    };
    for (const auto &[kind, path] : files) {
        if (Status made = createDatabaseFile(kind, path); !made)
            return made;
    }
    return {};
}

// Writes the same settings file into the filer, agent and server folders. The copies differ in
// their log folder alone. createDataFiles makes these three folders, so buildDemoOffice calls it
// first.
Status OfficeBuilder::writeSettings()
{
    struct Copy {
        QString folder;
        QString logFolder;
    };
    // The agent and server copies name the same log folder on purpose, so both log to one place.
    const Copy copies[] = {
        {m_layout.filerFolder, m_layout.logFolder + QStringLiteral("filer/")},
        {m_layout.agentFolder, m_layout.logFolder + QStringLiteral("agent/")},
        {m_layout.serverFolder, m_layout.logFolder + QStringLiteral("agent/")},
    };
    for (const Copy &copy : copies) {
        IniFile ini(copy.folder + QStringLiteral("ZymAgent.Ini"));
        // Built anew for each copy because LogFilePath depends on it. The paths come from the
        // layout, so the settings and the files made by createDataFiles agree.
        const std::tuple<const char *, const char *, QString> keys[] = {
            {"DataLink", "DataFilePath", m_layout.dataFolder},
            {"DataLink", "DataFileName", defaultFileName(DatabaseKind::Main)},
            {"DataLink", "DataFileName_Action", defaultFileName(DatabaseKind::Action)},
            {"DataLink", "ZymDataPath", m_layout.dataFolder},
            {"DataLink", "ZymDataFileName", defaultFileName(DatabaseKind::Email)},
            {"DataLink", "TempFileName", defaultFileName(DatabaseKind::Work)},
            {"DataLink", "CodeFilePath", m_layout.serverFolder},
            {"Params", "DebugModeYN", QStringLiteral("NO")},
            {"Params", "prmGetf_ActivateLoggingYN", QStringLiteral("YES")},
            {"Params", "LogFilePath", copy.logFolder},
            {"Params", "LogFileName", QStringLiteral("Log2.txt")},
            {"Params", "ServerSystemPath", m_layout.serverFolder},
            {"Params", "ZymAgentSystemPath", m_layout.agentFolder},
            {"Params", "ZymAgentSystemStartPath", m_layout.startupFolder},
            {"Params", "ZymAgent_ExeFileName", QStringLiteral("ZymAgent")},
            {"Params", "ZymAgent_StartUpExeFileName", QStringLiteral("startup")},
            {"Params", "FilterAgeDays", QStringLiteral("5")},
        };
        // Keys are written one by one, and a failure returns at once with the earlier keys already
        // written.
        for (const auto &[section, key, value] : keys) {
            if (Status written = ini.write(QLatin1String(section), QLatin1String(key), value); !written)
                return written;
        }
        // The settings name this folder, so it is made along with them. The agent's folder comes
        // up twice, which makeFolder accepts.
        if (Status made = makeFolder(copy.logFolder); !made)
            return made;
    }
    return writeProgramSettings();
}

// Covers the startup and installer settings. Unlike writeSettings, which writes its keys on each
// run, this leaves a file that already exists alone.
Status OfficeBuilder::writeProgramSettings()
{
    struct Key {
        const char *section;
        const char *key;
        QString value;
    };
    const std::pair<QString, QList<Key>> files[] = {
        {m_layout.startupFolder + QStringLiteral("StartUp.Ini"),
         {
             {"Params", "Codefile", QStringLiteral("ZymAgent")},
             {"Params", "fUseAccessExeYN", QStringLiteral("NO")},
             {"Params", "DebugModeYN", QStringLiteral("NO")},
             {"Paths", "ServerSystemPath", m_layout.serverFolder},
             {"Paths", "LocalPath", m_layout.agentFolder},
             {"CopyDown", "OnLineYN", QStringLiteral("NO")},
             {"CopyDown", "ActivateCopyDown", QStringLiteral("NO")},
         }},
        {m_layout.installerFolder + QStringLiteral("Installer.ini"),
         {
             {"Params", "InstallPath", m_layout.serverFolder},
         }},
    };
    for (const auto &[path, keys] : files) {
        // The whole file is skipped, not single keys: an existing file that lacks one of the keys
        // does not get it added.
        if (QFileInfo::exists(path))
            continue;
        if (Status made = makeFolder(QFileInfo(path).absolutePath()); !made)
            return made;
        IniFile ini(path);
        for (const Key &key : keys) {
            if (Status written = ini.write(QLatin1String(key.section), QLatin1String(key.key), key.value); !written)
                return written;
        }
    }
    return {};
}

// Opens the database on first use and keeps the result for later calls. A failed open is kept too
// and not tried again, so calling this before createDataFiles has made the file would leave the
// builder with that error.
Result<Database> &OfficeBuilder::mainDb()
{
    if (!m_main)
        m_main.emplace(Database::open(m_layout.mainFile()));
    return *m_main;
}

// Works like mainDb, with the same need for the file to exist at the first call, but for the
// separate email database that holds the mailboxes.
Result<Database> &OfficeBuilder::emailDb()
{
    if (!m_email)
        m_email.emplace(Database::open(m_layout.emailFile()));
    return *m_email;
}

// The shared path for the add methods. It returns the error of a database that failed to open, so
// they need no check of their own.
Result<qint64> OfficeBuilder::insert(Result<Database> &db, const QString &sql, const QVariantList &binds)
{
    if (!db)
        return db.error();
    QVariantList all = binds;
    // The stamp is added twice, for CreatedTS and LastUpdatedTS, so those two must be the last
    // placeholders of the statement. setParam passes four values and its statement has six
    // question marks.
    all << m_stamp << m_stamp;
    if (Result<qint64> done = db.value().execute(sql, all); !done)
        return done.error();
    // Read straight after the insert on the same connection, before another insert can change it.
    return db.value().lastInsertId();
}

// Adds a row and does not look for an existing one, so set each name once per database. The type
// columns follow from the name through paramType, not from the value passed in.
Status OfficeBuilder::setParam(const QString &name, const QVariant &value)
{
    const auto [typeId, precision] = paramType(name);
    Result<qint64> done = insert(mainDb(),
        QStringLiteral("INSERT INTO Param (ParamName, ParamValue, ParamDataTypeID, ParamDataTypePrecision, "
                       "CreatedByUserID, LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, ?, ?, ?, 0, 0, ?, ?)"),
        {name, value, typeId, precision});
    if (!done)
        return done.error();
    return {};
}

// The ranking is stored as given; buildDemoOffice counts it up from 1. FileToOutlookYN is set to
// -1 here, which is the group's own part of the mail store filing that buildDemoOffice turns on.
Result<qint64> OfficeBuilder::addGroup(const QString &name, int ranking)
{
    return insert(mainDb(),
        QStringLiteral("INSERT INTO zmtGroup (GroupName, SystemYN, RankingNoForPrimaryGroup, FileToOutlookYN, "
                       "CreatedByUserID, LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, 1, ?, -1, 0, 0, ?, ?)"),
        {name, ranking});
}

Result<qint64> OfficeBuilder::addStaffGroup(const QString &name, const QString &code)
{
    return insert(mainDb(),
        QStringLiteral("INSERT INTO zmtStaffGroup (StaffGroupName, StaffGroupCode, CreatedByUserID, LastUpdatedBYUserID, "
                       "CreatedTS, LastUpdatedTS) VALUES (?, ?, 0, 0, ?, ?)"),
        {name, code});
}

// Stores the group in two places: as the primary group in the company row and as a membership row
// in CompanyGroup.
Result<qint64> OfficeBuilder::addCompany(const QString &name, const QString &folderName, qint64 groupId, const QString &email)
{
    Result<qint64> id = insert(mainDb(),
        QStringLiteral("INSERT INTO Company (CompanyName, CompanyFolderName, GroupID_Primary, Email, CreatedByUserID, "
                       "LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, ?, ?, ?, 0, 0, ?, ?)"),
        {name, folderName, groupId, email});
    // A group id of 0 means no group, so the membership row is left out. A failed insert also
    // leaves here, with its error.
    if (!id || groupId == 0)
        return id;
    Result<qint64> member = insert(mainDb(),
        QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID, CreatedByUserID, LastUpdatedBYUserID, CreatedTS, "
                       "LastUpdatedTS) VALUES (?, ?, 0, 0, ?, ?)"),
        {id.value(), groupId});
    if (!member)
        return member.error();
    // The id of the company, not of the membership row, since contacts and jobs refer to it.
    return id;
}

Result<qint64> OfficeBuilder::addContact(qint64 companyId, const QString &firstName, const QString &lastName, const QString &email)
{
    return insert(mainDb(),
        QStringLiteral("INSERT INTO CompanyContact (CompanyID, FirstName, LastName, Email, CreatedByUserID, "
                       "LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, ?, ?, ?, 0, 0, ?, ?)"),
        {companyId, firstName, lastName, email});
}

// The job number is bound twice, as the number and as the document folder name. buildDemoOffice
// makes a folder of that name under Jobs.
Result<qint64> OfficeBuilder::addJob(const QString &jobNo, const QString &name, qint64 companyId)
{
    return insert(mainDb(),
        QStringLiteral("INSERT INTO Job (JobNo, JobName, CompanyID, JobStatusID, StartDate, JobDocFolder, CreatedByUserID, "
                       "LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, ?, ?, 2, ?, ?, 0, 0, ?, ?)"),
        {jobNo, name, companyId, m_stamp.left(10) + QStringLiteral(" 00:00:00"), jobNo});
}

// The login name goes into both UserID and WindowsUserID. The result is the numeric row id, and
// that is what addMailbox expects, not the login name. An administrator gets level 1, anyone else
// level 3.
Result<qint64> OfficeBuilder::addUser(const QString &loginName, const QString &firstName, const QString &lastName,
                                      const QString &email, bool administrator)
{
    return insert(mainDb(),
        QStringLiteral("INSERT INTO zmtUser (UserID, WindowsUserID, FirstName, LastName, Email, UserLevelID, "
                       "CreatedByUserID, LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?)"),
        {loginName, loginName, firstName, lastName, email, administrator ? 1 : 3});
}

// The path has no slash at the end, so addMailbox and deliver put one before the folder name.
QString OfficeBuilder::mailboxStore(const QString &storeName) const
{
    return m_layout.mailFolder + storeName;
}

// Makes the mail folders first and adds the row afterwards, so a row is not written for a store
// that could not be created. The row holds both the short store name and the full path.
Result<qint64> OfficeBuilder::addMailbox(qint64 userId, const QString &name, const QString &email, const QString &storeName)
{
    const QString store = mailboxStore(storeName);
    for (const QString &folder : {QStringLiteral("Inbox"), QStringLiteral("Sent Items")}) {
        if (Status made = MaildirWriter::createFolder(store + QLatin1Char('/') + folder); !made)
            return made.error();
    }
    Result<qint64> id = insert(emailDb(),
        QStringLiteral("INSERT INTO zmtMailbox (MailboxName, EmailStore, OutlookPSTFile, OutlookPSTYN, MailboxEmail, UserIDNo, "
                       "EmailListAgeDays, CreatedByUserID, LastUpdatedBYUserID, CreatedTS, LastUpdatedTS) "
                       "VALUES (?, ?, ?, 1, ?, ?, 30, 0, 0, ?, ?)"),
        {name, storeName, store, email, userId});
    if (!id)
        return id;
    // MailboxNo repeats the row id, which is known only after the insert, hence a second
    // statement. It goes to execute directly, because insert would add two time stamps that this
    // statement has no placeholders for.
    if (Result<qint64> numbered = emailDb().value().execute(
            QStringLiteral("UPDATE zmtMailbox SET MailboxNo = MailboxID WHERE MailboxID = ?"), {id.value()});
        !numbered)
        return numbered.error();
    return id;
}

// The folder is relative to the store, such as "Sent Items". The message's own date becomes the
// file time, so the Date header and the file agree. An undated message gets the current time in
// both.
Result<QString> OfficeBuilder::deliver(const QString &storeName, const QString &folder, const MailMessage &message, bool seen)
{
    return MaildirWriter::deliver(mailboxStore(storeName) + QLatin1Char('/') + folder, message.toBytes(), seen,
                                  message.dateValue());
}

// Runs in order of dependence: files and settings, parameters, groups, companies with contacts,
// jobs, user, mailbox, mail. The first error ends the run and what was made stays on disk. The
// date now sets the age of the mail, while row stamps come from the clock when the builder is
// constructed.
Status buildDemoOffice(const QString &root, const QString &loginName, const QDateTime &now)
{
    const DemoContent content = demoContent();
    OfficeBuilder office(root);
    const OfficeLayout &l = office.layout();

    if (Status s = office.createDataFiles(); !s)
        return s;
    if (Status s = office.writeSettings(); !s)
        return s;

    const QString companies = l.documentsFolder + QStringLiteral("Companies/");
    const QString jobs = l.documentsFolder + QStringLiteral("Jobs/");
    // The paths keep their closing slash, and the first two also serve as prefixes for the company
    // and job folders made below.
    const std::pair<const char *, QString> params[] = {
        {"DocPathCompany", companies},
        {"DocPathJob", jobs},
        {"DocPathHoldingArea", l.serverFolder + QStringLiteral("Doc_HoldingArea/")},
        {"DocPathDump", l.serverFolder + QStringLiteral("Doc_Dump/")},
    };
    for (const auto &[name, value] : params) {
        if (Status s = office.setParam(QLatin1String(name), value); !s)
            return s;
        // The setting and the folder it names are made together, so no stored path points to a
        // missing folder.
        if (Status s = makeFolder(value); !s)
            return s;
    }
    // The demo firm files mail from known contacts without waiting for a person: into the company's
    // document folder, its CRM actions and its folder in the mail store, which lies below the Inbox
    // (Sent Items for sent mail) in a folder of the company's group: "Inbox/Client/Northgate
    // Developments". Each group files into the mail store too (addGroup).
    for (const char *name : {"AutoFileYN", "FileToExploreYN", "FileToCRMYN", "FileToOutlookYN",
                             "FileToOutlookPrivateFolderYN"}) {
        if (Status s = office.setParam(QLatin1String(name), -1); !s)
            return s;
    }
    // Junk goes to a folder of its own at the top of the mail store ("Junk", made when the first
    // junk is filed), out of the Inbox that the import reads: without one it would stay in the Inbox
    // and come back as new mail once the import reads the whole Inbox again (the filer's Delete).
    if (Status s = office.setParam(QStringLiteral("OutlookFolder_Inbox_Junk"), QStringLiteral("Junk")); !s)
        return s;
    // Marks the data as demonstration data: the filer's first start on a new workstation offers to
    // clear it, which it never does to an office's own data.
    if (Status s = office.setParam(QStringLiteral("DemoDataYN"), QStringLiteral("-1")); !s)
        return s;

    // The content refers to groups by name and the tables by id; this map leads from one to the
    // other.
    QHash<QString, qint64> groupIds;
    int ranking = 0;
    for (const QString &group : content.groups) {
        // Counting up before the call makes the first group rank 1.
        Result<qint64> id = office.addGroup(group, ++ranking);
        if (!id)
            return id.error();
        groupIds.insert(group, id.value());
    }
    for (const QString &staffGroup : content.staffGroups) {
        if (Result<qint64> id = office.addStaffGroup(staffGroup, staffGroup.left(3).toUpper()); !id)
            return id.error();
    }

    QHash<QString, qint64> companyIds;
    for (const DemoCompany &company : content.companies) {
        // An unknown group name gives id 0 from the map, which addCompany takes as no group. A
        // misspelled group therefore causes no error.
        Result<qint64> id = office.addCompany(company.name, company.folderName, groupIds.value(company.group), company.email);
        if (!id)
            return id.error();
        companyIds.insert(company.name, id.value());
        // Uses the same folder name as the company row, so the two must change together.
        if (Status s = makeFolder(companies + company.folderName); !s)
            return s;
        for (const DemoContact &contact : company.contacts) {
            if (Result<qint64> c = office.addContact(id.value(), contact.firstName, contact.lastName, contact.email); !c)
                return c.error();
        }
    }
    for (const DemoJob &job : content.jobs) {
        // The company is looked up by its full name. An unknown name gives id 0 without an error,
        // so jobs have to come after the companies.
        if (Result<qint64> id = office.addJob(job.jobNo, job.name, companyIds.value(job.company)); !id)
            return id.error();
        if (Status s = makeFolder(jobs + job.jobNo); !s)
            return s;
    }

    // Must match the owner address that demoContent writes into the messages, where it is spelled
    // out separately.
    const QString ownerAddress = QStringLiteral("alex.morgan@") + content.firmDomain;
    const QString storeName = QStringLiteral("alex.morgan");
    Result<qint64> userId = office.addUser(loginName, QStringLiteral("Alex"), QStringLiteral("Morgan"), ownerAddress, true);
    if (!userId)
        return userId.error();
    // Comes after the user, whose row id links the mailbox to its owner. The store name here is
    // also the one the messages are delivered to below.
    if (Result<qint64> mailbox = office.addMailbox(userId.value(), content.ownerName, ownerAddress, storeName); !mailbox)
        return mailbox.error();

    for (const DemoMail &mail : content.mail) {
        // The time of day is combined with the day counted back from now, in the time zone of now.
        // A message with daysAgo 9 and time 09:12 is dated 09:12 nine calendar days earlier,
        // whatever the hour of now.
        const QTime time = QTime::fromString(mail.time, QStringLiteral("hh:mm"));
        MailMessage message;
        message.from(mail.fromName, mail.fromAddress)
            .subject(mail.subject)
            .date(QDateTime(now.date().addDays(-mail.daysAgo), time, now.timeZone()))
            .messageId(mail.messageId)
            .inReplyTo(mail.inReplyTo)
            .body(mail.body);
        for (const auto &[name, address] : mail.to)
            message.to(name, address);
        for (const auto &[name, address] : mail.cc)
            message.cc(name, address);
        for (const DemoAttachment &a : mail.attachments)
            message.attach(a.fileName, a.contentType, a.content);
        // These names must equal the two folders made by addMailbox. Delivery creates a missing
        // folder, so a different spelling would quietly make a third one.
        const QString folder = mail.outbound ? QStringLiteral("Sent Items") : QStringLiteral("Inbox");
        if (Result<QString> delivered = office.deliver(storeName, folder, message, mail.seen); !delivered)
            return delivered.error();
    }
    return {};
}

} // namespace zym::demo
