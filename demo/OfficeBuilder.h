// OfficeBuilder: lays out an office (data files, settings, document folders, a Maildir) for the demo and for tests.
#pragma once

#include "demo/DemoContent.h"
#include "demo/MailMessage.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zym::demo {

// Where each part of an office lies below its root folder.
struct OfficeLayout {
    QString root;
    QString dataFolder;        // the main, e-mail and action files
    QString serverFolder;      // the shared system folder: holding area, work template for the agent
    QString filerFolder;       // the filer's program folder
    QString agentFolder;       // the agent's program folder
    QString startupFolder;     // the launcher that starts the agent
    QString installerFolder;   // the installer, below the server folder where the launcher looks for it
    QString filerInstallFolder; // the file copier, below the filer's folder where the filer looks for it
    QString documentsFolder;   // company and job document folders
    QString mailFolder;        // one Maildir tree per mailbox
    QString logFolder;

    QString mainFile() const;
    QString emailFile() const;
    QString actionFile() const;

    static OfficeLayout under(const QString &root);
};

// Builds an office step by step. Tests take the steps they need; buildDemoOffice takes them all.
// Every step reports its failure; nothing is overwritten that already exists.
class OfficeBuilder {
public:
    explicit OfficeBuilder(const QString &root);

    const OfficeLayout &layout() const { return m_layout; }

    // The folders, the main, e-mail and action files, and the work template in the filer's
    // program folder and in the server folder.
    Status createDataFiles();
    // "ZymAgent.Ini" for the filer, the agent and the server folder, pointing at this office, and
    // the launcher's and the installer's settings (writeProgramSettings).
    Status writeSettings();
    // "StartUp.Ini" for the launcher that starts the agent: the agent is a plain program in its
    // folder, kept there by hand (no copy-down, no on-line update); and "Installer.ini" with the
    // server folder as the install folder and no FTP site yet. A file already there is kept as it
    // is, so an older office gets what it lacks and nobody's own settings are replaced.
    Status writeProgramSettings();

    Status setParam(const QString &name, const QVariant &value);
    // A group whose companies' mail is filed into the group's folder of the mail store.
    Result<qint64> addGroup(const QString &name, int ranking);
    Result<qint64> addStaffGroup(const QString &name, const QString &code);
    Result<qint64> addCompany(const QString &name, const QString &folderName, qint64 groupId, const QString &email);
    Result<qint64> addContact(qint64 companyId, const QString &firstName, const QString &lastName, const QString &email);
    Result<qint64> addJob(const QString &jobNo, const QString &name, qint64 companyId);
    Result<qint64> addUser(const QString &loginName, const QString &firstName, const QString &lastName,
                           const QString &email, bool administrator);
    // A mailbox whose store is a Maildir tree below the office's mail folder, with its Inbox and
    // Sent Items; returns the mailbox id.
    Result<qint64> addMailbox(qint64 userId, const QString &name, const QString &email, const QString &storeName);
    QString mailboxStore(const QString &storeName) const;

    // Delivers a message into a folder of a mailbox's store ("Inbox", "Sent Items", ...) and returns
    // its unique name.
    Result<QString> deliver(const QString &storeName, const QString &folder, const MailMessage &message, bool seen);

private:
    Result<Database> &mainDb();
    Result<Database> &emailDb();
    Result<qint64> insert(Result<Database> &db, const QString &sql, const QVariantList &binds);

    OfficeLayout m_layout;
    std::optional<Result<Database>> m_main;
    std::optional<Result<Database>> m_email;
    QString m_stamp;
};

// The whole demo office below root: the data files, the settings, the firm's groups, companies,
// contacts and jobs, a user for loginName with a mailbox, the document folders, and the mailbox's
// Inbox and Sent Items with a fortnight of mail ending at now.
Status buildDemoOffice(const QString &root, const QString &loginName, const QDateTime &now);

} // namespace zym::demo
