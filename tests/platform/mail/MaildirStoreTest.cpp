// Tests of folders, items and messages of a Maildir store: lookup, listing, flag request, save, move, copy.
#include "platform/mail/FolderContents.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MaildirBackend.h"
#include "platform/mail/RawHeaders.h"
#include "platform/mail/Session.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace zym::mail {
namespace {

using zym::test::TempFolder;

// Checks a Maildir store from two sides: through the mail classes, and straight on disk as another
// mail program would change it, comparing the answers with the files that are there. The fixture
// builds the folders and logs on before a test body runs. Several tests open further Session or
// MaildirBackend objects on the same root, so that what these know has to come from files in the
// store, such as the folder state and the lookup hints. Times of last change are set by hand where
// an answer depends on them.
const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 30));

// GoogleTest builds a new object of this class for each test, so a test starts with its own m_temp
// and its own log-on. Members are destroyed in the reverse order of their declaration: m_store and
// m_session go before m_temp, which therefore outlives the objects that work on its files.
class MaildirStoreTest : public ::testing::Test {
protected:
    // The folders have to exist before the log-on, and m_store can be taken from the session after
    // it. When the log-on fails, ASSERT_TRUE leaves SetUp and GoogleTest does not run the test
    // body, so no test works with an unset m_store.
    void SetUp() override
    {
        m_root = m_temp.filePath(QStringLiteral("mail/alex"));
        test::makeStore(m_root, {QStringLiteral("Inbox"), QStringLiteral("Inbox/Hold"), QStringLiteral("Sent Items"),
                                 QStringLiteral("Clients")});
        const Status logged = m_session.logonPstStore(m_root);
        ASSERT_TRUE(logged.ok()) << logged.errorText().toStdString();
        m_store = m_session.stores().defaultStore().value();
    }

    // Walks down from the root folder one name at a time: {"Inbox", "Hold"} asks the root for
    // Inbox and then that folder for Hold. A step that fails is reported and the walk goes on with
    // a default Folder. An empty path gives the root itself.
    Folder folder(const QStringList &path) const
    {
        Folder f = m_store.ipmRootFolder();
        for (const QString &name : path) {
            Result<Folder> child = f.folder(name);
            EXPECT_TRUE(child.ok()) << child.errorText().toStdString();
            f = child.valueOr(Folder());
        }
        return f;
    }

    QString dir(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    // Lists the folder anew and hands back its single message; positions start at 1. The count is
    // checked with EXPECT, so a wrong count is reported and the caller still gets the first
    // message, or a default Message when item(1) fails.
    Message only(const Folder &f) const
    {
        Result<Items> items = f.items();
        EXPECT_TRUE(items.ok());
        EXPECT_EQ(items.value().count(), 1);
        return items.value().item(1).valueOr(Message());
    }

    TempFolder m_temp;
    QString m_root;
    Session m_session;
    Store m_store;
};

// Two folders whose names differ in case alone can stand side by side on a case-sensitive file
// system. The exact spelling has to win, so "ACME" gives ACME and "Acme" gives Acme; "aCmE" fits
// neither exactly and is found without regard to case, where either folder will do.
TEST_F(MaildirStoreTest, ChildFoldersAreFoundWithoutCaseExactMatchFirst)
{
    QDir().mkpath(dir(QStringLiteral("Clients/Acme/cur")));
    QDir().mkpath(dir(QStringLiteral("Clients/ACME/cur")));
    // .Trash has a cur/ and so is built like a mail folder, while .dovecot-cache has none. Both
    // begin with a dot and must stay out of the listing below.
    QDir().mkpath(dir(QStringLiteral("Clients/.Trash/cur")));
    QDir().mkpath(dir(QStringLiteral("Clients/.dovecot-cache")));
    // Asked for in capitals, but name() and path() have to give the spelling on disk.
    const Folder clients = folder({QStringLiteral("CLIENTS")});
    EXPECT_EQ(clients.name(), QStringLiteral("Clients"));
    EXPECT_EQ(clients.path(), QStringList{QStringLiteral("Clients")});

    EXPECT_EQ(clients.folder(QStringLiteral("ACME")).value().path(), (QStringList{QStringLiteral("Clients"), QStringLiteral("ACME")}));
    EXPECT_EQ(clients.folder(QStringLiteral("Acme")).value().name(), QStringLiteral("Acme"));
    EXPECT_TRUE(clients.folder(QStringLiteral("aCmE")).ok());

    // The Maildir's own sub-folders and hidden folders are no mail folders.
    QStringList names;
    const Result<QList<Folder>> children = clients.folders();
    for (const Folder &child : children.value())
        names << child.name();
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(QStringLiteral("Acme")) && names.contains(QStringLiteral("ACME")));

    Result<Folder> missing = clients.folder(QStringLiteral("Bloggs"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(mailError(missing.error()), MailError::UnknownFolder);
    EXPECT_TRUE(missing.errorText().contains(QStringLiteral("Bloggs")));
    // Inbox/cur is there as a directory, yet it belongs to the Inbox's own Maildir. Asked for as a
    // child folder it gives the same error as a name that does not exist.
    EXPECT_EQ(mailError(folder({QStringLiteral("Inbox")}).folder(QStringLiteral("cur")).error()), MailError::UnknownFolder);

    // The root takes its name from the last part of the store's path, mail/alex.
    const Folder root = m_store.ipmRootFolder();
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.name(), QStringLiteral("alex"));
}

// A folder's sub-folders, listed once its last change has settled, are listed again when another
// program adds, removes or renames one, or puts another folder in its place.
TEST_F(MaildirStoreTest, SubFoldersListedOnceAreListedAgainWhenTheFolderChanges)
{
    // Sets the folder's time of last change to a fixed moment in 2001. Adding, removing or
    // renaming an entry afterwards moves that time to the present, so the change cannot hide in
    // the same tick of the clock as the listing before it.
    const auto settle = [this](const QString &relative) {
        const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir(relative)).constData(), times, 0), 0);
    };
    // Sorted, because the test asks which folders are there and not in what order they are listed.
    const auto namesIn = [](const Folder &f) {
        QStringList names;
        const Result<QList<Folder>> children = f.folders();
        EXPECT_TRUE(children.ok());
        for (const Folder &child : children.valueOr(QList<Folder>()))
            names << child.name();
        names.sort();
        return names;
    };
    QDir().mkpath(dir(QStringLiteral("Clients/Acme/cur")));
    settle(QStringLiteral("Clients"));
    // This one handle serves to the end of the test, so the later answers depend on it noticing
    // the changes and not on a fresh walk from the root.
    const Folder clients = folder({QStringLiteral("Clients")});
    EXPECT_EQ(namesIn(clients), QStringList{QStringLiteral("Acme")});
    // Asked again with nothing changed in between: an answer kept from the first call has to be
    // the same.
    EXPECT_EQ(namesIn(clients), QStringList{QStringLiteral("Acme")});

    // A new directory in Clients changes the time of last change of Clients itself, which settle()
    // had put in the past.
    QDir().mkpath(dir(QStringLiteral("Clients/Bloggs/cur")));
    EXPECT_EQ(namesIn(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Bloggs")}));
    EXPECT_TRUE(clients.folder(QStringLiteral("bloggs")).ok());

    settle(QStringLiteral("Clients"));
    EXPECT_EQ(namesIn(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Bloggs")}));
    // The number of sub-folders stays at two, so a count would not show this change; the names and
    // the time of Clients do.
    ASSERT_TRUE(QDir().rename(dir(QStringLiteral("Clients/Bloggs")), dir(QStringLiteral("Clients/Carter"))));
    EXPECT_EQ(namesIn(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Carter")}));
    EXPECT_FALSE(clients.folder(QStringLiteral("Bloggs")).ok());

    // Another folder of the same time put in its place.
    settle(QStringLiteral("Clients"));
    EXPECT_EQ(namesIn(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Carter")}));
    QDir().mkpath(dir(QStringLiteral("Clients2/Dunn/cur")));
    // Clients2 gets the very time that Clients had when it was listed, and then takes over its
    // path. Path and time of last change now fit the earlier listing, so something that tells the
    // two directories apart has to show that Acme and Carter are no longer there.
    settle(QStringLiteral("Clients2"));
    ASSERT_TRUE(QDir().rename(dir(QStringLiteral("Clients")), dir(QStringLiteral("Clients-old"))));
    ASSERT_TRUE(QDir().rename(dir(QStringLiteral("Clients2")), dir(QStringLiteral("Clients"))));
    EXPECT_EQ(namesIn(clients), QStringList{QStringLiteral("Dunn")});
}

// Adds a folder through the mail classes and checks on disk that it has the three sub-folders of a
// Maildir. Later the directory is deleted behind the back of its handle, to see that the handle
// says so.
TEST_F(MaildirStoreTest, AddedFolderIsAMaildirAndAnExistingNameIsRefused)
{
    const Folder inbox = folder({QStringLiteral("Inbox")});
    Result<Folder> archive = inbox.addFolder(QStringLiteral("Archive"));
    ASSERT_TRUE(archive.ok()) << archive.errorText().toStdString();
    EXPECT_EQ(archive.value().path(), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Archive")}));
    for (const char *sub : {"cur", "new", "tmp"})
        EXPECT_TRUE(QFileInfo(dir(QStringLiteral("Inbox/Archive/")) + QLatin1String(sub)).isDir()) << sub;
    EXPECT_TRUE(archive.value().exists());
    EXPECT_EQ(archive.value().items().value().count(), 0);

    // A name is taken when it is there in another case too: "ARCHIVE" meets the folder just made,
    // and "hold" the Hold that the fixture made.
    for (const QString &taken : {QStringLiteral("Archive"), QStringLiteral("ARCHIVE"), QStringLiteral("hold")}) {
        Result<Folder> again = inbox.addFolder(taken);
        ASSERT_FALSE(again.ok()) << taken.toStdString();
        EXPECT_EQ(mailError(again.error()), MailError::FolderExists);
    }
    // An empty name has an error of its own, apart from that of a name already taken.
    EXPECT_EQ(mailError(inbox.addFolder(QString()).error()), MailError::InvalidName);

    // The handle keeps its path after the directory has gone. exists() must give the state of the
    // disk now, and adding below the folder or listing it must give UnknownFolder and not an empty
    // folder.
    QDir(dir(QStringLiteral("Inbox/Archive"))).removeRecursively();
    EXPECT_FALSE(archive.value().exists());
    Result<Folder> under = archive.value().addFolder(QStringLiteral("2024"));
    ASSERT_FALSE(under.ok());
    EXPECT_EQ(mailError(under.error()), MailError::UnknownFolder);
    EXPECT_EQ(mailError(archive.value().items().error()), MailError::UnknownFolder);
}

// The names are awkward as directory names: a slash, a leading dot, a way upwards, "new" as used
// by the Maildir itself, a letter outside ASCII, a backslash. The store has to give back the exact
// name and still keep the directory directly inside Clients.
TEST_F(MaildirStoreTest, AnyCompanyNameIsAFolderThatStaysInsideItsParent)
{
    const Folder clients = folder({QStringLiteral("Clients")});
    // The lambda delivers first and then takes the one item, so that message can be const. It
    // serves for the entry id to compare with, while its copy, moving, is the handle that is
    // moved.
    const Message message = [&] {
        test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Order")), false, kMonday);
        return only(folder({QStringLiteral("Inbox")}));
    }();
    Message moving = message;

    const QStringList names = {QStringLiteral("A/B Partners"),  QStringLiteral("Smith & Co. Ltd."), QStringLiteral(".Hidden Co"),
                               QStringLiteral("J.Bloggs"),      QStringLiteral("../../outside"),    QStringLiteral("new"),
                               QStringLiteral("Müller GmbH"),   QStringLiteral("Back\\Slash"),      QStringLiteral("~tilde")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        Result<Folder> added = clients.addFolder(name);
        ASSERT_TRUE(added.ok()) << added.errorText().toStdString();
        EXPECT_EQ(added.value().name(), name);
        // Looked up in capitals, so the name is compared without regard to case, whatever form it
        // took on disk. "Müller GmbH" becomes "MÜLLER GMBH", which needs more than the rules for
        // ASCII letters.
        Result<Folder> found = clients.folder(name.toUpper());
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found.value(), added.value());
        // The message goes from the Inbox into the first folder and from there into the next, nine
        // moves in the end. A folder that can be made but not used as the target or the source of
        // a move shows up here.
        ASSERT_TRUE(moving.move(found.value()).ok());
        EXPECT_EQ(only(clients.folder(name).value()).entryId(), message.entryId());
    }

    // Every folder is one directory directly inside Clients, and nothing was made elsewhere.
    const QStringList onDisk = QDir(dir(QStringLiteral("Clients"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(onDisk.size(), names.size() + 3); // + cur, new, tmp
    EXPECT_FALSE(QFileInfo::exists(m_temp.filePath(QStringLiteral("outside"))));
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("outside"))));
    QStringList listed;
    const Result<QList<Folder>> children = clients.folders();
    for (const Folder &child : children.value())
        listed << child.name();
    for (const QString &name : names)
        EXPECT_TRUE(listed.contains(name)) << name.toStdString();
}

TEST_F(MaildirStoreTest, FolderNamesEscapedByTheMailServerAreRead)
{
    QDir().mkpath(dir(QStringLiteral("Clients/A\\2fB Partners/cur")));
    // A slash cannot stand in a directory name, so the name on disk holds a backslash and "2f",
    // the hexadecimal code of the slash, in its place. The lookup has to compare the decoded name,
    // and without regard to case.
    Result<Folder> found = folder({QStringLiteral("Clients")}).folder(QStringLiteral("a/b partners"));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().name(), QStringLiteral("A/B Partners"));
}

TEST_F(MaildirStoreTest, ItemsRunFromTheOldestDeliveryToTheNewest)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    // Delivered in the order Tuesday, Sunday, Friday, Monday and partly read, partly unread, so
    // that neither the order of writing nor the split into new/ and cur/ gives the expected order
    // by chance.
    const QString tuesday = test::deliver(inbox, test::simpleMessage(QStringLiteral("Tuesday")), false, kMonday.addDays(1));
    const QString sunday = test::deliver(inbox, test::simpleMessage(QStringLiteral("Sunday")), true, kMonday.addDays(-1));
    const QString friday = test::deliver(inbox, test::simpleMessage(QStringLiteral("Friday")), false, kMonday.addDays(4));
    const QString monday = test::deliver(inbox, test::simpleMessage(QStringLiteral("Monday")), true, kMonday);

    Result<Items> items = folder({QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value().count(), 4);
    QStringList order;
    for (const Message &m : items.value())
        order << m.entryId();
    EXPECT_EQ(order, (QStringList{sunday, monday, tuesday, friday}));
    EXPECT_EQ(items.value().item(1).value().subject(), QStringLiteral("Sunday"));
    EXPECT_EQ(items.value().item(4).value().subject(), QStringLiteral("Friday"));
    EXPECT_EQ(items.value().item(4).value().receivedTime(), kMonday.addDays(4));

    // Positions run from 1, the oldest, to count(), the newest, here 4. The values 0 and 5 lie
    // just outside on either side; they and -1 must give OutOfRange and not a default message.
    for (qsizetype outside : {qsizetype(0), qsizetype(5), qsizetype(-1)}) {
        Result<Message> none = items.value().item(outside);
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(mailError(none.error()), MailError::OutOfRange);
    }
}

// A folder listed again gives each message the name and folder it has now: one renamed by a mail
// program (read, flagged) or moved into another folder since the first listing is not taken for
// the message under its earlier name.
TEST_F(MaildirStoreTest, AFolderListedAgainGivesEachMessageItsNameNow)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString kept = test::deliver(inbox, test::simpleMessage(QStringLiteral("Kept")), false, kMonday);
    const QString read = test::deliver(inbox, test::simpleMessage(QStringLiteral("Read")), false, kMonday.addSecs(60));
    const QString moved = test::deliver(inbox, test::simpleMessage(QStringLiteral("Moved")), false, kMonday.addSecs(120));
    const Result<Items> first = folder({QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.value().count(), 3);
    // An unread message lies in new/ under its bare unique name. A mail program that has shown it
    // puts it into cur/ and adds ":2," and the flags, here F for flagged and S for seen. The entry
    // id stays the part before the colon.
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + read, inbox + QStringLiteral("/cur/") + read + QStringLiteral(":2,FS")));
    // The file keeps its unique name in the other folder, so anything remembered by entry id alone
    // would still place it in the Inbox.
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + moved, dir(QStringLiteral("Clients/new/")) + moved));

    const Result<Items> again = folder({QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again.value().count(), 2);
    EXPECT_EQ(again.value().item(1).value().entryId(), kept);
    EXPECT_TRUE(again.value().item(1).value().unread());
    // A rename leaves the file's time of last change alone, so this message is still the later of
    // the two. Its S flag, gained since the first listing, makes it read.
    EXPECT_EQ(again.value().item(2).value().entryId(), read);
    EXPECT_FALSE(again.value().item(2).value().unread());
    EXPECT_EQ(again.value().item(2).value().subject(), QStringLiteral("Read"));

    const Folder clients = folder({QStringLiteral("Clients")});
    const Message there = only(clients);
    EXPECT_EQ(there.entryId(), moved);
    EXPECT_TRUE(there.liesIn(clients));
    EXPECT_FALSE(there.liesIn(folder({QStringLiteral("Inbox")})));
    EXPECT_EQ(there.subject(), QStringLiteral("Moved"));
}

TEST_F(MaildirStoreTest, MessagesDeliveredAtOneTimeKeepTheOrderOfTheirNames)
{
    // Numbers in the unique names count as numbers: Q9 was made before Q10.
    const QByteArray text = test::simpleMessage(QStringLiteral("Same time")).toBytes();
    // The names are equal up to the Q, and the files get the same time below, so the number after
    // the Q decides. Compared as plain text they would come as Q10, Q100, Q9; compared as numbers
    // they come as Q9, Q10, Q100.
    const QStringList names = {QStringLiteral("1709544600.M0P77Q10.host"), QStringLiteral("1709544600.M0P77Q9.host"),
                               QStringLiteral("1709544600.M0P77Q100.host")};
    for (const QString &name : names) {
        QFile file(dir(QStringLiteral("Inbox/new/")) + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // The text has to leave the buffer before the time is set. Written at closing instead, it
        // would give the file the present time again.
        file.flush();
        ASSERT_TRUE(file.setFileTime(kMonday, QFileDevice::FileModificationTime));
    }
    QStringList order;
    const Result<Items> items = folder({QStringLiteral("Inbox")}).items();
    for (const Message &m : items.value())
        order << m.entryId();
    EXPECT_EQ(order, (QStringList{names.at(1), names.at(0), names.at(2)}));
}

TEST_F(MaildirStoreTest, TableGivesTheChosenColumnsRowByRow)
{
    demo::MailMessage first = test::simpleMessage(QStringLiteral("First"));
    // simpleMessage() has already named a recipient and a date. The further to() is expected to
    // add a second recipient, and the further date() to take the place of the first, 8:00 for
    // 9:00.
    first.to(QStringLiteral("Sam Lee"), QStringLiteral("sam@example.com")).date(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    const QString firstId = test::deliver(dir(QStringLiteral("Inbox")), first, true, kMonday);
    // Written by hand because it lacks a Date field and its sender has no display name. The row
    // for it must have an invalid SentOn cell, and the address in the place of the sender's name.
    const QString secondId = test::deliver(dir(QStringLiteral("Inbox")),
                                           QByteArray("From: nodate@example.com\r\nSubject: No date\r\n\r\nbody\r\n"), false,
                                           kMonday.addSecs(60));

    Result<Items> items = folder({QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(items.ok());
    // The cells of a row come in the order in which the columns are named here, so Subject is cell
    // 0, UnRead cell 7 and CreationTime cell 8.
    ItemTable table = items.value().table({MessageColumn::Subject, MessageColumn::EntryId, MessageColumn::ReceivedTime,
                                           MessageColumn::SentOn, MessageColumn::To, MessageColumn::SenderName,
                                           MessageColumn::SenderEmailAddress, MessageColumn::UnRead, MessageColumn::CreationTime});
    EXPECT_EQ(table.rowCount(), 2);

    std::optional<QVariantList> row = table.getRow();
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(row->size(), 9);
    EXPECT_EQ(row->at(0).toString(), QStringLiteral("First"));
    EXPECT_EQ(row->at(1).toString(), firstId);
    EXPECT_EQ(row->at(2).toDateTime(), kMonday);
    EXPECT_EQ(row->at(3).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    EXPECT_EQ(row->at(4).toString(), QStringLiteral("Alex Morgan; Sam Lee"));
    EXPECT_EQ(row->at(5).toString(), QStringLiteral("Pat Lee"));
    EXPECT_EQ(row->at(6).toString(), QStringLiteral("pat@example.com"));
    EXPECT_EQ(row->at(7).toBool(), false);
    EXPECT_EQ(row->at(8).toDateTime(), kMonday);

    row = table.getRow();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at(0).toString(), QStringLiteral("No date"));
    EXPECT_EQ(row->at(1).toString(), secondId);
    EXPECT_FALSE(row->at(3).isValid());
    EXPECT_EQ(row->at(5).toString(), QStringLiteral("nodate@example.com"));
    EXPECT_EQ(row->at(7).toBool(), true);

    // getRow() goes on by one row with each call and has no value to give after the last.
    // goToFirst() makes the next call start again with the first row.
    EXPECT_FALSE(table.getRow().has_value());
    table.goToFirst();
    EXPECT_EQ(table.getRow()->at(0).toString(), QStringLiteral("First"));
}

TEST_F(MaildirStoreTest, MessageGivesItsFieldsRecipientsAndProperties)
{
    demo::MailMessage m;
    m.from(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
        .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex@example.com"))
        .to(QString(), QStringLiteral("office@example.com"))
        .cc(QStringLiteral("Sam Lee"), QStringLiteral("sam@example.com"))
        .subject(QStringLiteral("Quote for the roof"))
        .date(QDateTime(QDate(2024, 3, 3), QTime(17, 45)))
        .header(QStringLiteral("X-VeltoGUID"), QStringLiteral("{6F1C-22}"))
        .body(QStringLiteral("Please find the quote attached."))
        .attach(QStringLiteral("quote.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF-quote"));
    const QString id = test::deliver(dir(QStringLiteral("Sent Items")), m, true, kMonday);

    const Message message = only(folder({QStringLiteral("Sent Items")}));
    EXPECT_EQ(message.entryId(), id);
    EXPECT_EQ(message.subject(), QStringLiteral("Quote for the roof"));
    EXPECT_TRUE(message.hasSender());
    EXPECT_EQ(message.senderName(), QStringLiteral("Pat Lee"));
    EXPECT_EQ(message.senderEmailAddress(), QStringLiteral("pat@example.com"));
    EXPECT_EQ(message.senderAddressType(), QStringLiteral("SMTP"));
    // A recipient without a display name is shown by the address, both in to() and as the name in
    // recipients(). The Cc recipient is in recipients() but not in to().
    EXPECT_EQ(message.to(), QStringLiteral("Alex Morgan; office@example.com"));
    const QList<Recipient> recipients = message.recipients();
    ASSERT_EQ(recipients.size(), 3);
    EXPECT_EQ(recipients.at(0).address, QStringLiteral("alex@example.com"));
    EXPECT_EQ(recipients.at(0).type, RecipientType::To);
    EXPECT_EQ(recipients.at(1).name, QStringLiteral("office@example.com"));
    EXPECT_EQ(recipients.at(2).address, QStringLiteral("sam@example.com"));
    EXPECT_EQ(recipients.at(2).type, RecipientType::Cc);
    EXPECT_EQ(recipients.at(2).addressType(), QStringLiteral("SMTP"));
    EXPECT_FALSE(message.unread());
    // The received time and the creation time come from the delivery, Monday at 9:30. sentOn()
    // comes from the message's own date, the Sunday before at 17:45.
    EXPECT_EQ(message.receivedTime(), kMonday);
    EXPECT_EQ(message.sentOn(), QDateTime(QDate(2024, 3, 3), QTime(17, 45)));
    EXPECT_EQ(message.creationTime(), kMonday);
    // trimmed() takes off white space at both ends, so a line break that closes the written body
    // does not matter.
    EXPECT_EQ(message.body().trimmed(), QStringLiteral("Please find the quote attached."));
    ASSERT_EQ(message.attachments().size(), 1);
    EXPECT_EQ(message.attachments().first().fileName(), QStringLiteral("quote.pdf"));
    EXPECT_EQ(message.attachments().first().type(), AttachmentType::ByValue);
    EXPECT_EQ(message.attachments().first().content(), QByteArray("%PDF-quote"));
    EXPECT_TRUE(message.readStatus().ok());

    // The property "VeltoGUID" is the header field "X-VeltoGUID": it is asked for without the "X-"
    // and found without regard to case. A field that is not there and an empty name give no value
    // at all, which a caller can tell from an empty text.
    EXPECT_EQ(message.userProperty(QStringLiteral("VeltoGUID")), std::optional<QString>(QStringLiteral("{6F1C-22}")));
    EXPECT_EQ(message.userProperty(QStringLiteral("veltoguid")), std::optional<QString>(QStringLiteral("{6F1C-22}")));
    EXPECT_FALSE(message.userProperty(QStringLiteral("Missing")).has_value());
    EXPECT_FALSE(message.userProperty(QString()).has_value());

    // Without a From field there is no sender, and the sender's name and address type are empty
    // texts. Delivered as unread, it also covers the unread() case that the first message does
    // not.
    test::deliver(dir(QStringLiteral("Inbox")), QByteArray("To: alex@example.com\r\nSubject: anonymous\r\n\r\nhi\r\n"), false, kMonday);
    const Message anonymous = only(folder({QStringLiteral("Inbox")}));
    EXPECT_TRUE(anonymous.unread());
    EXPECT_FALSE(anonymous.hasSender());
    EXPECT_EQ(anonymous.senderName(), QString());
    EXPECT_EQ(anonymous.senderAddressType(), QString());
}

TEST_F(MaildirStoreTest, FlagRequestIsWrittenWholeKeepingIdTimeAndReadState)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("File me")), false, kMonday);
    // Read before the save, because the saved file is compared with it below: the result must be
    // the same bytes with the one header field set.
    const QByteArray original = m_temp.read(QStringLiteral("mail/alex/Inbox/new/") + id);
    ASSERT_FALSE(original.isEmpty());

    Message message = only(folder({QStringLiteral("Inbox")}));
    EXPECT_EQ(message.flagRequest(), QString());
    message.setFlagRequest(QStringLiteral("FILED"));
    EXPECT_EQ(message.flagRequest(), QStringLiteral("FILED"));
    EXPECT_EQ(test::filesIn(inbox, QStringLiteral("new")), QStringList{id}); // nothing written before save()

    const Status saved = message.save();
    ASSERT_TRUE(saved.ok()) << saved.errorText().toStdString();
    // With F added the message can no longer lie in new/ under its bare name; it goes into cur/
    // with ":2,F". Without an S it still counts as unread, as checked below.
    const QString flagged = id + QStringLiteral(":2,F");
    EXPECT_EQ(test::filesIn(inbox, QStringLiteral("cur")), QStringList{flagged});
    EXPECT_TRUE(test::filesIn(inbox, QStringLiteral("new")).isEmpty());
    EXPECT_TRUE(test::filesIn(inbox, QStringLiteral("tmp")).isEmpty());
    // The text has been written anew, so the file would carry the present time. The save has to
    // put the delivery time back, since receivedTime() and the order of the items rest on it.
    EXPECT_EQ(test::modifiedMsecs(inbox + QStringLiteral("/cur/") + flagged), kMonday.toMSecsSinceEpoch());
    QFile written(inbox + QStringLiteral("/cur/") + flagged);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), RawHeaders::setField(original, "X-Message-Flag", "FILED"));

    EXPECT_EQ(message.entryId(), id);
    EXPECT_TRUE(message.unread());

    // Found again by its id, the message carries the flag; a second save keeps one field.
    Session other;
    // A log-on of its own, so the flag found below has to come from the file and not from what the
    // first session holds in memory.
    ASSERT_TRUE(other.logonPstStore(m_root).ok());
    Message again = other.messageFromId(id).value();
    EXPECT_EQ(again.flagRequest(), QStringLiteral("FILED"));
    again.setFlagRequest(QStringLiteral("FILED"));
    ASSERT_TRUE(again.save().ok());
    QFile twice(inbox + QStringLiteral("/cur/") + flagged);
    ASSERT_TRUE(twice.open(QIODevice::ReadOnly));
    // Counts how often the field's name stands in the text. A save that added the field without
    // replacing the earlier one would give 2.
    EXPECT_EQ(twice.readAll().count("X-Message-Flag"), 1);

    // An empty flag request clears the flag and the field.
    again.setFlagRequest(QString());
    ASSERT_TRUE(again.save().ok());
    // The F goes, but the message stays in cur/: its name ends in ":2," with no flag after it, and
    // it does not return to new/.
    EXPECT_EQ(test::filesIn(inbox, QStringLiteral("cur")), QStringList{id + QStringLiteral(":2,")});
    // Read as a user property, the field "X-Message-Flag" is called "Message-Flag". It has to be
    // gone and not merely empty.
    EXPECT_FALSE(again.userProperty(QStringLiteral("Message-Flag")).has_value());

    // save() without a change writes nothing.
    const qint64 before = test::modifiedMsecs(inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,"));
    ASSERT_TRUE(again.save().ok());
    EXPECT_EQ(test::filesIn(inbox, QStringLiteral("cur")), QStringList{id + QStringLiteral(":2,")});
    EXPECT_EQ(test::modifiedMsecs(inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,")), before);
}

TEST_F(MaildirStoreTest, FlagRequestKeepsTheOtherFlags)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Read already")), true, kMonday);
    Message message = only(folder({QStringLiteral("Inbox")}));
    message.setFlagRequest(QStringLiteral("FILED"));
    ASSERT_TRUE(message.save().ok());
    // The flags stand in alphabetical order, so adding F to ":2,S" gives ":2,FS" and not ":2,SF".
    // As S is kept, the message is still read.
    EXPECT_EQ(test::filesIn(inbox, QStringLiteral("cur")), QStringList{id + QStringLiteral(":2,FS")});
    EXPECT_FALSE(message.unread());
}

TEST_F(MaildirStoreTest, SaveAsWritesTheMessageFile)
{
    const QByteArray text = test::simpleMessage(QStringLiteral("Keep a copy")).toBytes();
    test::deliver(dir(QStringLiteral("Inbox")), text, false, kMonday);
    const Message message = only(folder({QStringLiteral("Inbox")}));

    const QString target = m_temp.filePath(QStringLiteral("holding/") + message.entryId() + QStringLiteral(".eml"));
    // The folder holding/ is not there yet. saveAs() does not make it; the call must fail with
    // SaveFailed and leave no file behind.
    Status saved = message.saveAs(target);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(mailError(saved.error()), MailError::SaveFailed);
    EXPECT_FALSE(QFileInfo::exists(target));

    QDir().mkpath(m_temp.filePath(QStringLiteral("holding")));
    // Now the folder exists and an older file stands at the target. It must be replaced, and the
    // new content must be the delivered text byte for byte.
    m_temp.write(QStringLiteral("holding/") + message.entryId() + QStringLiteral(".eml"), "older");
    saved = message.saveAs(target);
    ASSERT_TRUE(saved.ok()) << saved.errorText().toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(MaildirStoreTest, MoveKeepsTheEntryIdSoTheMessageIsFoundAgain)
{
    const QString id = test::deliver(dir(QStringLiteral("Inbox/Hold")), test::simpleMessage(QStringLiteral("Filed")), true, kMonday);
    const Folder hold = folder({QStringLiteral("Inbox"), QStringLiteral("Hold")});
    Result<Items> listed = hold.items();
    Message message = listed.value().item(1).value();
    // Copied before the move and read after it, which shows whether copies of a message share the
    // record of where its file lies.
    const Message sameHandle = message;
    const Folder acme = folder({QStringLiteral("Clients")}).addFolder(QStringLiteral("Acme Ltd")).value();

    const Status moved = message.move(acme);
    ASSERT_TRUE(moved.ok()) << moved.errorText().toStdString();
    EXPECT_EQ(message.entryId(), id);
    EXPECT_EQ(hold.items().value().count(), 0);
    // The file keeps its whole name, flags included, and its time of last change; only the folder
    // is another one.
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Clients/Acme Ltd")), QStringLiteral("cur")), QStringList{id + QStringLiteral(":2,S")});
    EXPECT_EQ(test::modifiedMsecs(dir(QStringLiteral("Clients/Acme Ltd/cur/")) + id + QStringLiteral(":2,S")), kMonday.toMSecsSinceEpoch());

    // Every handle of the message, and the list it came from, follow it.
    EXPECT_EQ(sameHandle.subject(), QStringLiteral("Filed"));
    EXPECT_EQ(listed.value().item(1).value().body().trimmed(), QStringLiteral("Text of Filed"));
    EXPECT_EQ(only(acme).entryId(), id);
    EXPECT_EQ(message.receivedTime(), kMonday);

    // A new log-on has taken no part in the move. It finds the message by the entry id because the
    // unique name on disk is unchanged.
    Session later;
    ASSERT_TRUE(later.logonPstStore(m_root).ok());
    Result<Message> found = later.messageFromId(id);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().subject(), QStringLiteral("Filed"));
    // The message belongs to the session later and the target folder to m_session, so this move
    // goes between two log-ons on the same path.
    ASSERT_TRUE(found.value().move(folder({QStringLiteral("Inbox")})).ok());
    EXPECT_EQ(only(folder({QStringLiteral("Inbox")})).entryId(), id);
}

TEST_F(MaildirStoreTest, RefusedMovesSayWhyAndLeaveTheMessageWhereItWas)
{
    const QString id = test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Stay")), false, kMonday);
    Message message = only(folder({QStringLiteral("Inbox")}));

    // Made through the store and then deleted on disk, so gone is a handle with a path but no
    // directory. The error text has to name that folder, so that the user learns which one is
    // missing.
    Folder gone = folder({QStringLiteral("Clients")}).addFolder(QStringLiteral("Gone")).value();
    QDir(dir(QStringLiteral("Clients/Gone"))).removeRecursively();
    Status moved = message.move(gone);
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(mailError(moved.error()), MailError::MoveFailed);
    EXPECT_TRUE(moved.errorText().contains(QStringLiteral("Clients/Gone")));
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Inbox")), QStringLiteral("new")), QStringList{id});

    // A default Folder as the target is refused with the same error as a folder that has gone from
    // the disk.
    moved = message.move(Folder());
    EXPECT_EQ(mailError(moved.error()), MailError::MoveFailed);

    // A folder that already holds a message of the same unique name is not overwritten.
    QDir().mkpath(dir(QStringLiteral("Sent Items/cur")));
    // The file already there has the same unique name but other flags, so the two file names
    // differ: the id with ":2,S" in cur/ against the bare id in new/. Looking for an equal file
    // name would not show the clash; it lies in the entry id.
    m_temp.write(QStringLiteral("mail/alex/Sent Items/cur/") + id + QStringLiteral(":2,S"), "other message");
    moved = message.move(folder({QStringLiteral("Sent Items")}));
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(mailError(moved.error()), MailError::MoveFailed);
    EXPECT_EQ(m_temp.read(QStringLiteral("mail/alex/Sent Items/cur/") + id + QStringLiteral(":2,S")), QByteArray("other message"));
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Inbox")), QStringLiteral("new")), QStringList{id});

    // A message that has gone from the store cannot be moved.
    QFile::remove(dir(QStringLiteral("Inbox/new/")) + id);
    QFile::remove(dir(QStringLiteral("Sent Items/cur/")) + id + QStringLiteral(":2,S"));
    moved = message.move(folder({QStringLiteral("Clients")}));
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(mailError(moved.error()), MailError::MoveFailed);
}

// Another program's change shows as a new time of last change of cur/; the time is set apart
// here so that the change is not hidden in the clock tick of the move before it.
void markChanged(const QString &subFolder, qint64 seconds)
{
    // The first entry is the time of last access and the second that of last change; both get the
    // same value.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed ASSERT leaves this helper and not the test that called it, which goes on after the
    // report.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(subFolder).constData(), times, 0), 0);
}

TEST_F(MaildirStoreTest, MovesIntoAFolderSeeWhatAnotherProgramPutThereSinceTheLastMove)
{
    const QString first = test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("One")), false, kMonday);
    const QString second =
        test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Two")), false, kMonday.addSecs(60));
    const Folder clients = folder({QStringLiteral("Clients")});
    Result<Items> items = folder({QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(items.ok());
    Message one = items.value().item(1).valueOr(Message());
    Message two = items.value().item(2).valueOr(Message());
    ASSERT_EQ(one.entryId(), first);
    // The first move makes the store look at Clients. What it may remember from that is out of
    // date as soon as another program writes there, which is what the second move tries.
    ASSERT_TRUE(one.move(clients).ok());

    // A copy of the second message, put into the folder by another program, is not overwritten
    // nor joined by a second file of its entry id.
    const QString foreign = QStringLiteral("mail/alex/Clients/cur/") + second + QStringLiteral(":2,S");
    m_temp.write(foreign, "other message");
    // This time and the one used further down, 100 seconds later, lie far in the past and differ
    // from each other and from the present. So cur/ has a time it did not have before after either
    // change.
    markChanged(dir(QStringLiteral("Clients/cur")), 1'000'000'000);
    Status moved = two.move(clients);
    ASSERT_FALSE(moved.ok());
    EXPECT_TRUE(moved.errorText().contains(second));
    EXPECT_EQ(m_temp.read(foreign), QByteArray("other message"));
    // The refused message must still be in the Inbox, unread and under its bare name.
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Inbox")), QStringLiteral("new")), QStringList{second});

    // Once it has gone again, the message moves.
    ASSERT_TRUE(QFile::remove(m_temp.filePath(foreign)));
    markChanged(dir(QStringLiteral("Clients/cur")), 1'000'000'100);
    ASSERT_TRUE(two.move(clients).ok());
    // filesIn() sorts by name, and unique names need not sort as text in the order they were made,
    // so the expected list is sorted as well.
    QStringList both{first, second};
    both.sort();
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Clients")), QStringLiteral("new")), both);

    // A folder whose sub-folders were removed gets them again.
    const Folder hold = folder({QStringLiteral("Inbox"), QStringLiteral("Hold")});
    // The message is unread and so belongs in new/, one of the two sub-folders that are missing.
    // tmp/ has to come back too, though no file is left in it.
    ASSERT_TRUE(QDir(dir(QStringLiteral("Inbox/Hold/new"))).removeRecursively());
    ASSERT_TRUE(QDir(dir(QStringLiteral("Inbox/Hold/tmp"))).removeRecursively());
    ASSERT_TRUE(two.move(hold).ok());
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Inbox/Hold")), QStringLiteral("new")), QStringList{second});
    EXPECT_TRUE(QFileInfo(dir(QStringLiteral("Inbox/Hold/tmp"))).isDir());
}

TEST_F(MaildirStoreTest, EveryItemCanBeMovedWhileTheListIsWalked)
{
    // The odd numbers, 1 and 3, are delivered as read and the others as unread, so the moves take
    // files from both cur/ and new/. Times one second apart let the order be checked again in the
    // target folder.
    for (int i = 0; i < 5; ++i)
        test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Mail %1").arg(i)), i % 2, kMonday.addSecs(i));
    const Folder hold = folder({QStringLiteral("Inbox"), QStringLiteral("Hold")});
    Result<Items> items = folder({QStringLiteral("Inbox")}).items();
    // The loop takes each message by value because move() changes the handle. The list was read
    // before the first move, so taking a message out of the folder must not make the loop pass
    // over the next one.
    for (Message m : items.value())
        ASSERT_TRUE(m.move(hold).ok());
    EXPECT_EQ(folder({QStringLiteral("Inbox")}).items().value().count(), 0);
    QStringList subjects;
    const Result<Items> held = hold.items();
    for (const Message &m : held.value())
        subjects << m.subject();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("Mail 0"), QStringLiteral("Mail 1"), QStringLiteral("Mail 2"),
                                     QStringLiteral("Mail 3"), QStringLiteral("Mail 4")}));
}

TEST_F(MaildirStoreTest, CopyMakesANewMessageAndMoveCrossesStores)
{
    const QString publicRoot = m_temp.filePath(QStringLiteral("public"));
    test::makeStore(publicRoot, {QStringLiteral("All Public Folders/PROJECTS/J1042")});
    // A profile with two stores: the mailbox that the fixture made, as the default, and a second
    // one whose kind, PublicFolders, is what the search for the public folders store goes by.
    const QString profile = m_temp.write(QStringLiteral("MailProfile.ini"),
                                         "[Profile]\nDefaultStore=Mailbox\n[Store1]\nName=Mailbox\nPath=" + m_root.toUtf8()
                                             + "\n[Store2]\nName=Public\nKind=PublicFolders\nPath=" + publicRoot.toUtf8() + "\n");
    Session session(profile);
    ASSERT_TRUE(session.logon().ok());
    const QString id = test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Job mail")), true, kMonday);
    Message message = session.messageFromId(id).value();

    Folder job = session.stores().findExchangePublicFoldersStore().value().ipmRootFolder();
    for (const char *name : {"All Public Folders", "PROJECTS", "J1042"})
        job = job.folder(QString::fromLatin1(name)).value();
    Result<Message> copy = message.copyTo(job);
    ASSERT_TRUE(copy.ok()) << copy.errorText().toStdString();
    // The copy needs an entry id of its own so that messageFromId() can tell the two apart.
    // Subject, read state and delivery time are those of the first message, which stays in the
    // Inbox.
    EXPECT_NE(copy.value().entryId(), id);
    EXPECT_EQ(copy.value().subject(), QStringLiteral("Job mail"));
    EXPECT_FALSE(copy.value().unread());
    EXPECT_EQ(copy.value().receivedTime(), kMonday);
    EXPECT_EQ(only(folder({QStringLiteral("Inbox")})).entryId(), id);
    EXPECT_EQ(session.messageFromId(copy.value().entryId()).value().subject(), QStringLiteral("Job mail"));

    // The message now goes into the folder that already holds its copy. This works because the two
    // ids differ; a second file of the same id would be refused. Its own id stays the same
    // although it changes to another store.
    ASSERT_TRUE(message.move(job).ok());
    EXPECT_EQ(message.entryId(), id);
    EXPECT_EQ(job.items().value().count(), 2);
    EXPECT_EQ(folder({QStringLiteral("Inbox")}).items().value().count(), 0);
    EXPECT_EQ(session.messageFromId(id).value().subject(), QStringLiteral("Job mail"));

    // After the move the message lies in this folder too, so removing the folder takes away both
    // the source and the target of the copy. The error is then CopyFailed.
    QDir(publicRoot + QStringLiteral("/All Public Folders/PROJECTS/J1042")).removeRecursively();
    Result<Message> refused = message.copyTo(job);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(mailError(refused.error()), MailError::CopyFailed);
}

TEST_F(MaildirStoreTest, MessageFromIdSearchesEveryFolderByTheExactId)
{
    QDir().mkpath(dir(QStringLiteral("Inbox/Hold/2024")));
    test::makeStore(m_root, {QStringLiteral("Inbox/Hold/2024")});
    const QString id = test::deliver(dir(QStringLiteral("Inbox/Hold/2024")), test::simpleMessage(QStringLiteral("Deep")), false, kMonday);

    Result<Message> found = m_session.messageFromId(id);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().subject(), QStringLiteral("Deep"));

    // Ids that are nearly right: in capitals, one character short, empty, and with a path in
    // front. The last one has the form of a unique name but is in no folder. The id has to be
    // compared whole and with its case, and must not be used as a path.
    for (const QString &wrong : {id.toUpper(), id.left(id.size() - 1), QString(), QStringLiteral("../Inbox/new/") + id,
                                 QStringLiteral("1.M1P1Q1.nowhere")}) {
        Result<Message> none = m_session.messageFromId(wrong);
        ASSERT_FALSE(none.ok()) << wrong.toStdString();
        EXPECT_EQ(mailError(none.error()), MailError::UnknownMessage);
    }
}

TEST_F(MaildirStoreTest, MessageRenamedByAnotherProgramIsFollowed)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Seen elsewhere")), false, kMonday);
    // Taken while the file lies in new/, so the place the handle knows is out of date after the
    // rename below. Reading the message has to find the file again by its unique name and take the
    // read state from the new flags.
    Message message = only(folder({QStringLiteral("Inbox")}));
    // A mail server marks it read: new/<id> becomes cur/<id>:2,S.
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + id, inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,S")));
    EXPECT_EQ(message.subject(), QStringLiteral("Seen elsewhere"));
    EXPECT_FALSE(message.unread());
    // The move has to start from the place the file has now, and it takes the S flag along.
    ASSERT_TRUE(message.move(folder({QStringLiteral("Sent Items")})).ok());
    EXPECT_EQ(test::filesIn(dir(QStringLiteral("Sent Items")), QStringLiteral("cur")), QStringList{id + QStringLiteral(":2,S")});
}

TEST_F(MaildirStoreTest, NamesSeenInAListingAreCheckedBeforeALookupByIdUsesThem)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString renamed = test::deliver(inbox, test::simpleMessage(QStringLiteral("Renamed")), false, kMonday);
    const QString moved = test::deliver(inbox, test::simpleMessage(QStringLiteral("Moved")), true, kMonday.addSecs(60));
    const QString deleted = test::deliver(inbox, test::simpleMessage(QStringLiteral("Deleted")), true, kMonday.addSecs(120));
    ASSERT_EQ(folder({QStringLiteral("Inbox")}).items().value().count(), 3);

    // After the listing, another program renames one, moves one into another folder and deletes one.
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + renamed, inbox + QStringLiteral("/cur/") + renamed + QStringLiteral(":2,FS")));
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/cur/") + moved + QStringLiteral(":2,S"),
                              dir(QStringLiteral("Clients/cur/")) + moved + QStringLiteral(":2,S")));
    ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/cur/") + deleted + QStringLiteral(":2,S")));

    Result<Message> found = m_session.messageFromId(renamed);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().subject(), QStringLiteral("Renamed"));
    // The rename to cur/ added F and S, so the message counts as read. It did not touch the file's
    // time of last change, so the received time is still Monday.
    EXPECT_FALSE(found.value().unread());
    EXPECT_EQ(found.value().receivedTime(), kMonday);
    found = m_session.messageFromId(moved);
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value().liesIn(folder({QStringLiteral("Clients")})));
    EXPECT_FALSE(found.value().liesIn(folder({QStringLiteral("Inbox")})));
    EXPECT_EQ(found.value().subject(), QStringLiteral("Moved"));
    // This id is in no folder now. The place seen in the listing must not be handed out; the
    // answer is UnknownMessage and not a handle to a missing file.
    found = m_session.messageFromId(deleted);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(mailError(found.error()), MailError::UnknownMessage);

    // A message delivered after the listing is found too.
    const QString later = test::deliver(inbox, test::simpleMessage(QStringLiteral("Later")), false, kMonday.addSecs(180));
    found = m_session.messageFromId(later);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().subject(), QStringLiteral("Later"));
}

TEST_F(MaildirStoreTest, ALinkPutInPlaceOfAListedMessageIsNotTakenForIt)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Real")), true, kMonday);
    ASSERT_EQ(folder({QStringLiteral("Inbox")}).items().value().count(), 1);

    // After the listing, the message's file gives way to a link to a private file, under its name.
    const QString secret = m_temp.filePath(QStringLiteral("private.eml"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::simpleMessage(QStringLiteral("Private")).toBytes());
    file.close();
    const QString named = inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,S");
    ASSERT_TRUE(QFile::remove(named));
    // The link takes the exact name of the listed file, so a check that the name is still there,
    // or one that follows links, would accept it. The lookup has to notice that the entry itself
    // is a link.
    ASSERT_TRUE(QFile::link(secret, named));

    const Result<Message> found = m_session.messageFromId(id);
    ASSERT_FALSE(found.ok()) << found.value().subject().toStdString();
    EXPECT_EQ(mailError(found.error()), MailError::UnknownMessage);
}

TEST_F(MaildirStoreTest, AMessageLiesInTheFolderItWasFoundInOrMovedInto)
{
    const QString id = test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Filed")), true, kMonday);
    Message message = m_session.messageFromId(id).value();
    const Folder inbox = folder({QStringLiteral("Inbox")});
    const Folder clients = folder({QStringLiteral("Clients")});
    EXPECT_TRUE(message.liesIn(inbox));
    EXPECT_FALSE(message.liesIn(clients));
    // Nothing lies in a default Folder, and a default Message lies in no folder; both questions
    // are answered with false.
    EXPECT_FALSE(message.liesIn(Folder()));
    EXPECT_FALSE(Message().liesIn(inbox));
    ASSERT_TRUE(message.move(clients).ok());
    EXPECT_TRUE(message.liesIn(clients));
    EXPECT_FALSE(message.liesIn(inbox));

    // The same folder of another log-on on the same path is another store's.
    Session other;
    ASSERT_TRUE(other.logonPstStore(m_root).ok());
    EXPECT_FALSE(message.liesIn(other.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Clients")).value()));
}

// Sets the times of last change of a folder's new/ and cur/ an hour back, as if nothing had
// arrived since.
void settle(const QString &folderDir)
{
    // An hour is far more than a tick of the clock, so the next change in the folder is sure to
    // give a time that differs from this one.
    const timespec hourAgo {::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    // A delivery or a change of flags adds, removes or renames entries in new/ and cur/, which
    // changes the times of these two directories and not that of the folder above them.
    for (const char *sub : {"/new", "/cur"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folderDir + QLatin1String(sub)).constData(), times, 0), 0);
}

// Sets the time of last change of a folder's new/ a second ahead, as if a delivery came in the
// same moment as the listing that follows, however long the machine takes to get there.
void changeNow(const QString &folderDir)
{
    // time() gives whole seconds, cut off, so the plain value could already lie nearly a second
    // back. With 1 added it is ahead of the clock at the moment it is read.
    const timespec now {::time(nullptr) + 1, 0};
    const timespec times[2] = {now, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folderDir + QStringLiteral("/new")).constData(), times, 0), 0);
}

TEST_F(MaildirStoreTest, ContentsComeFromTheLastListingWhileTheFolderHasNotChanged)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    // Mail 0 and Mail 2 are delivered as read and Mail 1 as unread. A minute lies between
    // deliveries, which makes Mail 2 the newest, 120 seconds after kMonday.
    for (int i = 0; i < 3; ++i)
        test::deliver(inbox, test::simpleMessage(QStringLiteral("Mail %1").arg(i)), i != 1, kMonday.addSecs(60 * i));
    settle(inbox);
    // The local variable has the same name as the fixture's helper and hides it from here on, so
    // the helper is called through this->.
    const Folder folder = this->folder({QStringLiteral("Inbox")});
    // contents() answers on two levels: the Result tells whether the question could be answered,
    // the optional whether a usable state is there. The lambda checks the first and hands on the
    // second, so an empty answer below means "not known" and not "failed".
    const auto contents = [&] {
        Result<std::optional<FolderContents>> c = folder.contents();
        EXPECT_TRUE(c.ok());
        return c.valueOr(std::nullopt);
    };
    // Never listed: only a listing can tell.
    EXPECT_FALSE(contents());
    // Listing the folder is what leaves a state behind for contents(). The settle() before it
    // matters: the times of the folder have to be old enough for the listing to be relied on.
    const Result<Items> listed = folder.items();
    ASSERT_EQ(listed.value().count(), 3);
    std::optional<FolderContents> known = contents();
    ASSERT_TRUE(known);
    EXPECT_EQ(known->count, 3);
    // The newest message is the last one of the listing, item 3 of 3, as the items run from the
    // oldest to the newest.
    EXPECT_EQ(known->newest.entryId(), listed.value().item(3).value().entryId());
    EXPECT_EQ(known->newest.subject(), QStringLiteral("Mail 2"));
    EXPECT_EQ(known->newest.receivedTime(), kMonday.addSecs(120));

    // Another run (another log-on) reads the same state.
    Session later;
    // This log-on has listed nothing itself. It can answer because the listing left the state in
    // the folder as a file, .zym-folder-state.
    ASSERT_TRUE(later.logonPstStore(m_root).ok());
    const Folder again = later.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox")).value();
    const Result<std::optional<FolderContents>> fromLater = again.contents();
    ASSERT_TRUE(fromLater.ok() && fromLater.value());
    EXPECT_EQ(fromLater.value()->newest.entryId(), known->newest.entryId());

    // A delivery changes new/: the state is not used until a listing has seen the folder again,
    // and a listing right after a change is not trusted either, as a further change within the
    // same tick of the clock would not show.
    const QString newest = test::deliver(inbox, test::simpleMessage(QStringLiteral("Mail 3")), false, kMonday.addSecs(180));
    EXPECT_FALSE(contents());
    // new/ now has a time that fits a delivery in this very moment. The listing still finds all
    // four messages but must leave no state that is used. After settle() the same listing does.
    changeNow(inbox);
    ASSERT_EQ(folder.items().value().count(), 4);
    EXPECT_FALSE(contents());
    settle(inbox);
    ASSERT_EQ(folder.items().value().count(), 4);
    known = contents();
    ASSERT_TRUE(known);
    EXPECT_EQ(known->count, 4);
    EXPECT_EQ(known->newest.entryId(), newest);
    EXPECT_TRUE(known->newest.unread());

    // Another program marks a message read (a rename in the folder): listed again.
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + newest, inbox + QStringLiteral("/cur/") + newest + QStringLiteral(":2,S")));
    EXPECT_FALSE(contents());

    // A state that cannot be read is not used.
    settle(inbox);
    ASSERT_EQ(folder.items().value().count(), 4);
    ASSERT_TRUE(contents());
    // The text breaks off after the first line and a number, without the rest that a whole state
    // has. The folder itself is unchanged, so the damaged text is the reason for the refusal.
    m_temp.write(QStringLiteral("mail/alex/Inbox/.zym-folder-state"), "zym-folder-state 1\n12\n");
    EXPECT_FALSE(contents());

    // An empty folder is known to be empty; its state never shows among the folders.
    const QString sent = dir(QStringLiteral("Sent Items"));
    settle(sent);
    const Folder sentItems = this->folder({QStringLiteral("Sent Items")});
    ASSERT_EQ(sentItems.items().value().count(), 0);
    const Result<std::optional<FolderContents>> empty = sentItems.contents();
    // Two answers that must not be mixed up: no value means that the folder has to be listed,
    // while a value with a count of 0 and a null message means that it is known to be empty.
    ASSERT_TRUE(empty.ok() && empty.value());
    EXPECT_EQ(empty.value()->count, 0);
    EXPECT_TRUE(empty.value()->newest.isNull());
    QStringList names;
    for (const Folder &f : m_store.ipmRootFolder().folders().value())
        names << f.name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Clients"), QStringLiteral("Inbox"), QStringLiteral("Sent Items")}));
}

TEST_F(MaildirStoreTest, AFolderStateThatLeadsOutOfTheFolderIsNeitherUsedNorWrittenThrough)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    test::deliver(inbox, test::simpleMessage(QStringLiteral("Mail")), true, kMonday);
    settle(inbox);
    const Folder folder = this->folder({QStringLiteral("Inbox")});
    ASSERT_EQ(folder.items().value().count(), 1);
    const QString statePath = inbox + QStringLiteral("/.zym-folder-state");
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = state.readAll().split('\n');
    state.close();
    // Makes sure that the state as written is usable. The changes below start from it, so a
    // refusal then comes from the change.
    ASSERT_TRUE(folder.contents().value());

    // The newest message named as a way out of the folder.
    QList<QByteArray> outward = lines;
    // The line at index 4 names the newest message in percent-encoded form. The name put there
    // begins with cur/, as a real one does, but "cur/.." is the Inbox again, and two more steps up
    // lead to the folder above the store.
    outward[4] = QByteArray("cur/../../../private.eml").toPercentEncoding();
    m_temp.write(QStringLiteral("mail/alex/Inbox/.zym-folder-state"), outward.join('\n'));
    EXPECT_FALSE(folder.contents().value());

    // The state file given way to a link to a file elsewhere that holds a state.
    const QString elsewhere = m_temp.filePath(QStringLiteral("elsewhere-state"));
    // The linked file holds the whole state that was usable before, so it is the link and not the
    // text that must make contents() give no value.
    const QByteArray planted = lines.join('\n');
    m_temp.write(QStringLiteral("elsewhere-state"), planted);
    ASSERT_TRUE(QFile::remove(statePath));
    ASSERT_TRUE(QFile::link(elsewhere, statePath));
    EXPECT_FALSE(folder.contents().value());
    // This listing writes a new state. It has to put a file of its own in the place of the link;
    // writing through the link would change the file elsewhere, whose text is compared below.
    ASSERT_EQ(folder.items().value().count(), 1);
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), planted);
    EXPECT_FALSE(QFileInfo(statePath).isSymLink());
    EXPECT_TRUE(folder.contents().value());
}

TEST_F(MaildirStoreTest, MessageThatHasGoneReadsEmptyAndSaysWhy)
{
    const QString id = test::deliver(dir(QStringLiteral("Inbox")), test::simpleMessage(QStringLiteral("Vanishing")), false, kMonday);
    Message message = only(folder({QStringLiteral("Inbox")}));
    // The file goes while the handle is held. subject(), body() and attachments() have no way to
    // return an error, so they give empty values, and readStatus() tells a missing message from
    // one that really is empty.
    ASSERT_TRUE(QFile::remove(dir(QStringLiteral("Inbox/new/")) + id));
    EXPECT_EQ(message.subject(), QString());
    EXPECT_EQ(message.body(), QString());
    EXPECT_TRUE(message.attachments().isEmpty());
    const Status status = message.readStatus();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(mailError(status.error()), MailError::UnknownMessage);
    EXPECT_EQ(mailError(message.saveAs(m_temp.filePath(QStringLiteral("x.eml"))).error()), MailError::SaveFailed);
    // save() writes nothing when there is no change, so a flag is set first to make it go to the
    // missing file. The error is SaveFailed, as with saveAs(), where reading gave UnknownMessage.
    message.setFlagRequest(QStringLiteral("FILED"));
    EXPECT_EQ(mailError(message.save().error()), MailError::SaveFailed);
}

TEST_F(MaildirStoreTest, LinksInTheStoreAreNeverFollowed)
{
    QStringList reported;
    MaildirBackend::setLinkReporter([&](const QString &line) { reported << line; });
    // The reporter is set for the whole class and refers to the local list above. The guard takes
    // it away when the test ends, also when a failed ASSERT leaves early; otherwise a later test
    // could call it after the list has gone.
    const auto noReporter = qScopeGuard([] { MaildirBackend::setLinkReporter(nullptr); });

    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Real")), true, kMonday);
    // A private file elsewhere on the disk, linked in as a message, and two folders that lead back
    // to the top of the store.
    const QString secret = m_temp.filePath(QStringLiteral("private.eml"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::simpleMessage(QStringLiteral("Private")).toBytes());
    file.close();
    const QString linkId = QStringLiteral("1700000000.M1P1.linked");
    ASSERT_TRUE(QFile::link(secret, inbox + QStringLiteral("/cur/") + linkId + QStringLiteral(":2,S")));
    // This link and the next make the tree endless for a walk that follows links:
    // Inbox/Loop/Inbox/Loop and so on.
    ASSERT_TRUE(QFile::link(m_root, inbox + QStringLiteral("/Loop")));
    ASSERT_TRUE(QFile::link(m_root, dir(QStringLiteral("Clients/Back"))));

    // only() checks the count too, so the linked file must not be listed beside the real message.
    EXPECT_EQ(only(folder({QStringLiteral("Inbox")})).entryId(), id);
    QStringList names;
    for (const Folder &child : folder({QStringLiteral("Inbox")}).folders().value())
        names << child.name();
    EXPECT_EQ(names, QStringList{QStringLiteral("Hold")});
    EXPECT_FALSE(folder({QStringLiteral("Inbox")}).folder(QStringLiteral("Loop")).ok());

    // A search of the whole store ends, and never finds what lies behind a link.
    const Result<Message> linked = m_session.messageFromId(linkId);
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(mailError(linked.error()), MailError::UnknownMessage);
    // An id that is nowhere makes the search go through the whole store, the case in which a
    // followed loop would not end.
    EXPECT_FALSE(m_session.messageFromId(QStringLiteral("no-such-message")).ok());
    EXPECT_TRUE(m_session.messageFromId(id).ok());

    // Joined into one text, because the test asks that each of the three links is named somewhere,
    // and not in which order or in how many lines.
    const QString all = reported.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(linkId)) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/Inbox/Loop"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/Clients/Back"))) << all.toStdString();
}

TEST_F(MaildirStoreTest, FlagRewriteWhileAnotherProgramRenamesTheMessageLeavesItOnce)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString clients = dir(QStringLiteral("Clients"));
    struct Case {
        const char *name;
        // What the other program does while the new text is being written: the message's name
        // before and after, relative to the store.
        QList<std::pair<QString, QString>> renames;
        QString folder;   // where the message ends
        QString fileName; // its name there
    };
    const QString id = QStringLiteral("1709544600.M1P1.mailhost");
    // The expected flags are the F of the rewrite together with what the other program set last,
    // in alphabetical order: S gives FS, and RS gives FRS. In the third case the message has
    // changed folders, and the new text has to follow it there.
    const QList<Case> cases = {
        {"marked read", {{QStringLiteral("Inbox/new/") + id, QStringLiteral("Inbox/cur/") + id + QStringLiteral(":2,S")}},
         QStringLiteral("Inbox"), id + QStringLiteral(":2,FS")},
        {"marked read, then answered",
         {{QStringLiteral("Inbox/new/") + id, QStringLiteral("Inbox/cur/") + id + QStringLiteral(":2,S")},
          {QStringLiteral("Inbox/cur/") + id + QStringLiteral(":2,S"), QStringLiteral("Inbox/cur/") + id + QStringLiteral(":2,RS")}},
         QStringLiteral("Inbox"), id + QStringLiteral(":2,FRS")},
        {"moved to another folder", {{QStringLiteral("Inbox/new/") + id, QStringLiteral("Clients/cur/") + id + QStringLiteral(":2,S")}},
         QStringLiteral("Clients"), id + QStringLiteral(":2,FS")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and one id, so what the case before left in the two folders
        // has to go first.
        for (const QString &folderDir : {inbox, clients}) {
            for (const QString &sub : {QStringLiteral("new"), QStringLiteral("cur"), QStringLiteral("tmp")})
                for (const QString &name : test::filesIn(folderDir, sub))
                    QFile::remove(folderDir + QLatin1Char('/') + sub + QLatin1Char('/') + name);
        }
        QFile delivered(inbox + QStringLiteral("/new/") + id);
        ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
        delivered.write(test::simpleMessage(QStringLiteral("Busy")).toBytes());
        delivered.close();

        MaildirBackend backend(m_root);
        // Taken while the message lies in new/. The renames below make this place out of date
        // while rewriteHeader() is at work with it.
        MessageLocation where = backend.listMessages({QStringLiteral("Inbox")}).value().first();
        qsizetype step = 0;
        const Status saved = backend.rewriteHeader(
            where,
            [&](const QByteArray &header) {
                // The callback gets the old header, so the old file has been read by the time it
                // runs, and the rename falls between reading and replacing. When rewriteHeader()
                // has to start over, the callback runs again and makes the next rename, as in the
                // second case; with none left it just sets the field.
                if (step < c.renames.size()) {
                    const auto &[from, to] = c.renames.at(step++);
                    EXPECT_TRUE(QFile::rename(m_root + QLatin1Char('/') + from, m_root + QLatin1Char('/') + to));
                }
                return RawHeaders::setField(header, "X-Message-Flag", "FILED");
            },
            QStringLiteral("F"), QString(), nullptr);
        ASSERT_TRUE(saved.ok()) << saved.errorText().toStdString();

        // The three sub-folders of both folders are searched, so a second copy of the message or a
        // file left in tmp/ shows up as an extra entry.
        QStringList everywhere;
        for (const QString &folderDir : {inbox, clients}) {
            for (const QString &sub : {QStringLiteral("new"), QStringLiteral("cur"), QStringLiteral("tmp")})
                for (const QString &name : test::filesIn(folderDir, sub))
                    everywhere << QFileInfo(folderDir).fileName() + QLatin1Char('/') + sub + QLatin1Char('/') + name;
        }
        EXPECT_EQ(everywhere, QStringList{c.folder + QStringLiteral("/cur/") + c.fileName});
        QFile written(dir(c.folder + QStringLiteral("/cur/") + c.fileName));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("X-Message-Flag: FILED"));
        // rewriteHeader() changes the location it was given: the file name is the one the message
        // ends with, sub-folder included, so the caller can go on with it.
        EXPECT_EQ(where.fileName, QStringLiteral("cur/") + c.fileName);
    }
}

// A save that leaves the new text to the system's write-back keeps the old text in the folder's
// tmp/ for the caller to delete after its flush; one that flushes keeps nothing.
TEST_F(MaildirStoreTest, ASaveLeftToWriteBackKeepsTheOldTextUntilTheCallerFlushes)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    for (const bool later : {true, false}) {
        SCOPED_TRACE(later ? "left to write-back" : "flushed");
        // The first round leaves its message in cur/ and the old text in tmp/. Both have to go
        // before the second round delivers under the same name.
        for (const QString &sub : {QStringLiteral("new"), QStringLiteral("cur"), QStringLiteral("tmp")})
            for (const QString &name : test::filesIn(inbox, sub))
                QFile::remove(inbox + QLatin1Char('/') + sub + QLatin1Char('/') + name);
        const QByteArray before = test::simpleMessage(QStringLiteral("Kept")).toBytes();
        QFile delivered(inbox + QStringLiteral("/new/1709544600.M3P3.mailhost"));
        ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
        delivered.write(before);
        delivered.close();

        Message message = only(folder({QStringLiteral("Inbox")}));
        message.setFlagRequest(QStringLiteral("FILED"));
        // The start value is no path in tmp/, so a save that does not set it fails the checks
        // below.
        QString oldText = QStringLiteral("not set");
        // The pointer chooses the kind of save: with one, the path of the old text is stored there
        // and flushing is left to the caller; with nullptr nothing is kept.
        ASSERT_TRUE(message.save(later ? &oldText : nullptr).ok());
        const QStringList names = test::filesIn(inbox, QStringLiteral("cur"));
        ASSERT_EQ(names.size(), 1);
        QFile written(inbox + QStringLiteral("/cur/") + names.first());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("X-Message-Flag: FILED"));
        if (!later) {
            EXPECT_EQ(test::filesIn(inbox, QStringLiteral("tmp")), QStringList());
            continue;
        }
        // oldText holds a full path. Its last part must be the one file in tmp/, and its content
        // the text from before the save, without the flag field.
        EXPECT_EQ(test::filesIn(inbox, QStringLiteral("tmp")), QStringList{QFileInfo(oldText).fileName()});
        EXPECT_EQ(QFileInfo(oldText).path(), inbox + QStringLiteral("/tmp"));
        QFile old(oldText);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), before);
    }
}

TEST_F(MaildirStoreTest, SizesInTheNameFollowTheRewrittenMessage)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString base = QStringLiteral("1709544600.M2P2.mailhost");
    // Lines that end in a bare line feed count twice in the size with CR LF (",W=").
    const QByteArray text = "From: a@example.com\nSubject: Sized\n\nOne line\nTwo lines\n";
    // The text has 55 bytes, 5 of them line feeds, so the name carries ",S=55,W=60". Both numbers
    // are out of date as soon as the flag field is added.
    const QString stale = base + QStringLiteral(",S=%1,W=%2").arg(text.size()).arg(text.size() + text.count('\n'));
    QFile delivered(inbox + QStringLiteral("/cur/") + stale + QStringLiteral(":2,S"));
    ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
    delivered.write(text);
    delivered.close();

    Message message = only(folder({QStringLiteral("Inbox")}));
    // The sizes are no part of the entry id, which ends before ",S=". Otherwise the id would
    // change with each save that changes the text.
    EXPECT_EQ(message.entryId(), base);
    message.setFlagRequest(QStringLiteral("FILED"));
    ASSERT_TRUE(message.save().ok());

    const QStringList names = test::filesIn(inbox, QStringLiteral("cur"));
    ASSERT_EQ(names.size(), 1);
    QFile written(inbox + QStringLiteral("/cur/") + names.first());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The expected sizes are counted from the file as it is now, so the check holds however many
    // bytes the new field takes.
    const QByteArray now = written.readAll();
    EXPECT_TRUE(now.contains("X-Message-Flag: FILED"));
    EXPECT_EQ(names.first(),
              base + QStringLiteral(",S=%1,W=%2:2,FS").arg(now.size()).arg(now.size() + now.count('\n')));
    EXPECT_EQ(message.entryId(), base);
    // The message is found by its entry id, and by the name it had before.
    EXPECT_TRUE(m_session.messageFromId(base).ok());
    // No file has this name any more, so the lookup cannot go by the full name; the old sizes have
    // to be left out of account.
    EXPECT_TRUE(m_session.messageFromId(stale).ok());
}


// The place a lookup by id found a message is where a later backend (the next run) looks first.
// A copy under the same id in "Clients", which a reading of the folders finds first, shows which
// of the two ways a lookup took.
TEST_F(MaildirStoreTest, ALaterLookupGoesStraightToWhereTheLastOneFoundTheMessage)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Unread")), false, kMonday);
    const QString decoy = dir(QStringLiteral("Clients/new/")) + id;
    // Each call makes a new backend and ends with it, so nothing is carried over in memory. What
    // one lookup learns reaches the next through the store on disk.
    const auto lookUp = [&] {
        MaildirBackend backend(m_root);
        Result<MessageLocation> found = backend.findMessage(id);
        EXPECT_TRUE(found.ok()) << found.errorText().toStdString();
        return found.valueOr(MessageLocation());
    };

    // Nothing has looked for this message before, so the folders are read. The copy is put in
    // place after this call, because such a reading would come upon it first.
    EXPECT_EQ(lookUp().folder, QStringList{QStringLiteral("Inbox")});
    ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/new/") + id, decoy));
    MessageLocation found = lookUp();
    EXPECT_EQ(found.folder, QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(found.fileName, QStringLiteral("new/") + id);
    EXPECT_EQ(found.deliveryMsecs, kMonday.toMSecsSinceEpoch());

    // Read in a mail program: the old place is gone, the folders are read, the new place is kept.
    ASSERT_TRUE(QFile::remove(decoy));
    ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/new/") + id, inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,S")));
    EXPECT_EQ(lookUp().fileName, QStringLiteral("cur/") + id + QStringLiteral(":2,S"));
    ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/cur/") + id + QStringLiteral(":2,S"), decoy));
    found = lookUp();
    EXPECT_EQ(found.folder, QStringList{QStringLiteral("Inbox")});
    // The copy lies in new/ and has no flags, so the S also shows that the message in the Inbox
    // was taken.
    EXPECT_EQ(found.flags, QStringLiteral("S"));
}

// A hint that is not whole, or that leads through a link or out of the store, is not followed: the
// folders are read instead and give the message in the Inbox.
TEST_F(MaildirStoreTest, ALookupHintIsOnlyFollowedToAPlainFileInsideTheStore)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Real")), false, kMonday);
    // This folder, mail/new, lies beside the store mail/alex. A hint with ".." as its folder and
    // "new/" with the id as its file leads exactly here, to a real copy of the message, so such a
    // hint would succeed if it were followed.
    const QString elsewhere = m_temp.filePath(QStringLiteral("mail/new"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/new/") + id, elsewhere + QLatin1Char('/') + id));
    ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/new/") + id, dir(QStringLiteral("Sent Items/new/")) + id));
    // The same text under the id with an "x" added, which makes it a message of another entry id.
    // The case of a hint that is kept under the right id but names another message's file needs
    // it.
    ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/new/") + id, dir(QStringLiteral("Sent Items/new/")) + id + QLatin1Char('x')));
    ASSERT_TRUE(QFile::link(dir(QStringLiteral("Sent Items")), dir(QStringLiteral("Linked"))));
    // Both parts of a hint are percent-encoded: the slash becomes %2F and the space %20. A tab or
    // line feed in a name can then not be taken for the ones that divide the hints.
    const QByteArray file = QStringLiteral("new/%1").arg(id).toUtf8().toPercentEncoding();
    const QByteArray sent = QByteArray("Sent Items").toPercentEncoding();

    struct Case {
        const char *name;
        QByteArray text;
        bool inSentItems; // the hint is followed
        QString linkInPlace; // the file at the hint's place becomes a link to this one
    };
    // Format 1 has a folder and a file name on each line; format 2 puts the entry id first. In
    // "new%2F*" the star stands for the entry id that the line begins with. The closing "end"
    // shows that the file is whole. A header with another number is not read.
    const QList<Case> cases = {
        {"a whole hint", "zym-lookup-hints 1\n" + sent + '\t' + file + "\nend\n", true, {}},
        {"cut short", "zym-lookup-hints 1\n" + sent + '\t' + file + "\nClients\t" + file + '\n', false, {}},
        {"another header", "zym-lookup-hints 3\n" + sent + '\t' + file + "\nend\n", false, {}},
        {"a whole sorted hint", "zym-lookup-hints 2\n" + id.toUtf8() + '\t' + sent + "\tnew%2F*\nend\n", true, {}},
        {"a sorted hint with its file name written out",
         "zym-lookup-hints 2\n" + id.toUtf8() + '\t' + sent + '\t' + file + "\nend\n", true, {}},
        {"a sorted hint whose file is of another entry id",
         "zym-lookup-hints 2\n" + id.toUtf8() + '\t' + sent + '\t' + file + "x\nend\n", false, {}},
        {"a sorted hint without its entry id", "zym-lookup-hints 2\n" + sent + '\t' + file + "\nend\n", false, {}},
        {"a folder that is a link", "zym-lookup-hints 1\nLinked\t" + file + "\nend\n", false, {}},
        {"out of the store", "zym-lookup-hints 1\n%2E%2E\t" + file + "\nend\n", false, {}},
        {"a link in the message's place", "zym-lookup-hints 1\n" + sent + '\t' + file + "\nend\n", false,
         elsewhere + QLatin1Char('/') + id},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString placed = dir(QStringLiteral("Sent Items/new/")) + id;
        // The case that needs this stands last in the list, because it removes the plain copy in
        // Sent Items on which the earlier cases rely.
        if (!c.linkInPlace.isEmpty()) {
            ASSERT_TRUE(QFile::remove(placed));
            ASSERT_TRUE(QFile::link(c.linkInPlace, placed));
        }
        QFile hints(dir(QStringLiteral(".zym-lookup-hints")));
        ASSERT_TRUE(hints.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hints.write(c.text);
        hints.close();

        MaildirBackend backend(m_root);
        const Result<MessageLocation> found = backend.findMessage(id);
        // A hint that is refused must not make the lookup fail. Messages of this id lie in both
        // the Inbox and Sent Items, so the folder of the answer tells whether the hint was
        // followed.
        ASSERT_TRUE(found.ok()) << found.errorText().toStdString();
        EXPECT_EQ(found.value().folder,
                  QStringList{c.inSentItems ? QStringLiteral("Sent Items") : QStringLiteral("Inbox")});
    }
}


// Every message a listing found is found by the next backend at the place the listing saw, without
// reading its folder again: a copy of a message under the same entry id, put where a reading of the
// folder would come upon it first, is not taken. A message gone from the folder is forgotten at the
// next listing.
TEST_F(MaildirStoreTest, WhatAListingFoundIsFoundLaterWithoutReadingTheFolder)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    QStringList ids;
    for (int i = 0; i < 1200; ++i)
        ids << test::deliver(inbox, test::simpleMessage(QStringLiteral("Message %1").arg(i)), true, kMonday.addSecs(i));
    {
        // The listing has a block of its own, so its backend is gone before the lookups start.
        // Later backends can know the places from what it left on disk.
        MaildirBackend backend(m_root);
        ASSERT_EQ(backend.listMessages({QStringLiteral("Inbox")}).value().size(), ids.size());
    }
    for (const QString &id : {ids.first(), ids.at(600), ids.last()}) {
        SCOPED_TRACE(id.toStdString());
        // Any flags are accepted after the ":2,", so the real file name comes from the disk.
        // value(0) gives an empty text when nothing fits, which the next line checks.
        const QString listed = QDir(inbox + QStringLiteral("/cur")).entryList({id + QStringLiteral(":2,*")}).value(0);
        ASSERT_FALSE(listed.isEmpty());
        ASSERT_TRUE(QFile::copy(inbox + QStringLiteral("/cur/") + listed, inbox + QStringLiteral("/new/") + id));
        MaildirBackend backend(m_root);
        const Result<MessageLocation> found = backend.findMessage(id);
        ASSERT_TRUE(found.ok()) << found.errorText().toStdString();
        EXPECT_EQ(found.value().fileName, QStringLiteral("cur/") + listed);
        // Removed again, because a listing further down counts the messages in the folder.
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + id));
    }

    // A backend that looks up many messages, and renames one of them: the next backend finds it
    // under its new name.
    const auto placeDecoy = [&](const QString &id) {
        const QString listed = QDir(inbox + QStringLiteral("/cur")).entryList({id + QStringLiteral(":2,*")}).value(0);
        EXPECT_TRUE(QFile::copy(inbox + QStringLiteral("/cur/") + listed, inbox + QStringLiteral("/new/") + id));
        // The name the message really has, as a lookup must give it although the copy in new/ is
        // there.
        return QStringLiteral("cur/") + listed;
    };
    QString renamed;
    {
        const QString expected = placeDecoy(ids.at(1100));
        MaildirBackend backend(m_root);
        // Forty other lookups come first, so the answer for message 1100 has to be right also in a
        // backend that has already looked up many.
        for (int i = 1000; i < 1040; ++i)
            ASSERT_TRUE(backend.findMessage(ids.at(i)).ok());
        Result<MessageLocation> found = backend.findMessage(ids.at(1100));
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found.value().fileName, expected);
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + ids.at(1100)));
    }
    {
        MaildirBackend backend(m_root);
        Result<MessageLocation> found = backend.findMessage(ids.at(700));
        ASSERT_TRUE(found.ok());
        // A copy of its own, because rewriteHeader() changes the location. Its flags go from S to
        // FS, so the file name noted by the listing is out of date, and this backend has to leave
        // the new one for the next.
        MessageLocation where = found.value();
        ASSERT_TRUE(backend.rewriteHeader(
                               where, [](const QByteArray &header) { return RawHeaders::setField(header, "X-Message-Flag", "FILED"); },
                               QStringLiteral("F"), QString(), nullptr)
                        .ok());
        renamed = where.fileName;
    }
    {
        placeDecoy(ids.at(700));
        MaildirBackend backend(m_root);
        Result<MessageLocation> found = backend.findMessage(ids.at(700));
        ASSERT_TRUE(found.ok());
        // With the copy in new/, a reading of the folder would give the bare id. The renamed file
        // in the answer shows that the hint was brought up to date.
        EXPECT_EQ(found.value().fileName, renamed);
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + ids.at(700)));
    }

    // Deleted as another program would do it. The next listing sees 1,199 messages, and the id
    // must then be gone from the hints, while that of its neighbour stays.
    const QString gone = QDir(inbox + QStringLiteral("/cur")).entryList({ids.at(5) + QStringLiteral(":2,*")}).value(0);
    ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/cur/") + gone));
    {
        MaildirBackend backend(m_root);
        ASSERT_EQ(backend.listMessages({QStringLiteral("Inbox")}).value().size(), ids.size() - 1);
    }
    QFile hints(dir(QStringLiteral(".zym-lookup-hints")));
    ASSERT_TRUE(hints.open(QIODevice::ReadOnly));
    const QByteArray text = hints.readAll();
    EXPECT_FALSE(text.contains(ids.at(5).toUtf8()));
    EXPECT_TRUE(text.contains(ids.at(6).toUtf8()));
}

// The hints are kept sorted by entry id, and a lookup reads only the lines its binary search passes:
// with the last line of the file damaged (which makes the file unusable when read whole), the
// first messages are still found where the listing saw them, not at a copy a reading of the folder
// would come upon first. Hints of the first format (unsorted) are followed, then written sorted.
TEST_F(MaildirStoreTest, ALookupFindsItsLineInTheSortedHintsWithoutReadingThemWhole)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    QStringList ids;
    // The times run backwards, one second less for each message. The listing, oldest first,
    // therefore starts with the message made last, and its order cannot pass for the order of the
    // ids.
    for (int i = 0; i < 600; ++i)
        ids << test::deliver(inbox, test::simpleMessage(QStringLiteral("Message %1").arg(i)), true, kMonday.addSecs(-i));
    {
        MaildirBackend backend(m_root);
        ASSERT_EQ(backend.listMessages({QStringLiteral("Inbox")}).value().size(), ids.size());
    }
    const QString hintsPath = dir(QStringLiteral(".zym-lookup-hints"));
    const auto readHints = [&] {
        QFile file(hintsPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const auto writeHints = [&](const QByteArray &text) {
        QFile file(hintsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    QList<QByteArray> lines = readHints().split('\n');
    // The 600 hints and three more pieces: the header, the closing "end", and the empty piece that
    // split() gives after the last line feed.
    ASSERT_EQ(lines.size(), ids.size() + 3);
    EXPECT_EQ(lines.first(), "zym-lookup-hints 2");
    QList<QByteArray> keys;
    // A line begins with the entry id, up to the first tab. These keys have to be in order, or a
    // binary search would look in the wrong half.
    for (qsizetype i = 1; i <= ids.size(); ++i)
        keys << lines.at(i).left(lines.at(i).indexOf('\t'));
    EXPECT_TRUE(std::is_sorted(keys.cbegin(), keys.cend()));
    QStringList sortedIds = ids;
    // Compared as UTF-8 bytes, as the keys in the file are. QString's own comparison goes by
    // UTF-16 units, which can give another order outside ASCII.
    std::sort(sortedIds.begin(), sortedIds.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });

    // A copy in new/ under the same entry id: a reading of the folder takes it first.
    const auto placeDecoy = [&](const QString &id) {
        const QString listed = QDir(inbox + QStringLiteral("/cur")).entryList({id + QStringLiteral(":2,*")}).value(0);
        EXPECT_TRUE(QFile::copy(inbox + QStringLiteral("/cur/") + listed, inbox + QStringLiteral("/new/") + id));
        return QStringLiteral("cur/") + listed;
    };
    const auto expectFoundAt = [&](const QString &id, const QString &fileName) {
        MaildirBackend backend(m_root);
        const Result<MessageLocation> found = backend.findMessage(id);
        ASSERT_TRUE(found.ok()) << found.errorText().toStdString();
        EXPECT_EQ(found.value().fileName, fileName);
    };
    QByteArray damaged = readHints();
    // The text ends in a line feed, "end" and another line feed, five bytes in all. A search
    // backwards from size() - 6 thus starts inside the last hint and finds the line feed before
    // it, so lastLine is where the last hint begins.
    const qsizetype lastLine = damaged.lastIndexOf('\n', damaged.size() - 6) + 1;
    // Two tabs in front give the last hint an empty key and more parts than a hint has.
    damaged.insert(lastLine, "\t\t");
    writeHints(damaged);
    // The three lowest ids stand at the front of the file, far away from the damaged line at its
    // end.
    for (const QString &id : {sortedIds.at(0), sortedIds.at(1), sortedIds.at(2)}) {
        SCOPED_TRACE(id.toStdString());
        const QString expected = placeDecoy(id);
        expectFoundAt(id, expected);
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + id));
    }

    // The first format: lines of folder and file name in no order.
    QByteArray unsorted = "zym-lookup-hints 1\n";
    // Goes through the ids from the last to the first and takes each file name as it is in cur/
    // now, so the hints are right although nothing has put their lines in order.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const QString listed = QDir(inbox + QStringLiteral("/cur")).entryList({*it + QStringLiteral(":2,*")}).value(0);
        unsorted += "Inbox\t" + QStringLiteral("cur/%1").arg(listed).toUtf8().toPercentEncoding() + '\n';
    }
    writeHints(unsorted + "end\n");
    for (const QString &id : {ids.at(0), ids.at(300), ids.last()}) {
        SCOPED_TRACE(id.toStdString());
        const QString expected = placeDecoy(id);
        expectFoundAt(id, expected);
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + id));
    }
    lines = readHints().split('\n');
    ASSERT_EQ(lines.size(), ids.size() + 3);
    EXPECT_EQ(lines.first(), "zym-lookup-hints 2");
    for (qsizetype i = 1; i <= ids.size(); ++i)
        EXPECT_EQ(lines.at(i).left(lines.at(i).indexOf('\t')), sortedIds.at(i - 1).toUtf8());
    // The first and the last id try the two ends of the search in the file just rewritten, and the
    // third one a place inside it.
    for (const QString &id : {sortedIds.first(), sortedIds.at(123), sortedIds.last()}) {
        SCOPED_TRACE(id.toStdString());
        const QString expected = placeDecoy(id);
        expectFoundAt(id, expected);
        ASSERT_TRUE(QFile::remove(inbox + QStringLiteral("/new/") + id));
    }
}

// A run that renames, moves and misses a few hinted messages writes their changes into the sorted
// hints and leaves every other line as it was.
TEST_F(MaildirStoreTest, ChangesToAFewHintsAreMergedIntoTheSortedHints)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    QStringList ids;
    for (int i = 0; i < 300; ++i)
        ids << test::deliver(inbox, test::simpleMessage(QStringLiteral("Message %1").arg(i)), true, kMonday.addSecs(-i));
    {
        MaildirBackend backend(m_root);
        ASSERT_EQ(backend.listMessages({QStringLiteral("Inbox")}).value().size(), ids.size());
        // The target for the move below, made here so that it is there before the hints are read
        // for comparison.
        ASSERT_TRUE(backend.addFolder({QStringLiteral("Inbox")}, QStringLiteral("Done")).ok());
    }
    const QString hintsPath = dir(QStringLiteral(".zym-lookup-hints"));
    // Takes off the header, then from the end the empty piece after the last line feed and after
    // it the "end". What is left is one line for each hint.
    const auto hintLines = [&] {
        QFile file(hintsPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        EXPECT_EQ(lines.takeFirst(), "zym-lookup-hints 2");
        EXPECT_EQ(lines.takeLast(), "");
        EXPECT_EQ(lines.takeLast(), "end");
        return lines;
    };
    const QList<QByteArray> before = hintLines();
    ASSERT_EQ(before.size(), ids.size());
    // The changes fall on the first line, one inside, one in the middle and the last line.
    const auto idOfLine = [](const QByteArray &line) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(line.indexOf('\t'))));
    };
    const QString renamed = ids.at(7);
    const QString renamedLast = idOfLine(before.last());
    const QString moved = ids.at(150);
    const QString gone = idOfLine(before.first());
    // renamed is chosen by its place in the order of delivery, gone and renamedLast by their place
    // in the file. These checks make sure that it is neither of the two.
    ASSERT_NE(renamed, renamedLast);
    ASSERT_NE(renamed, gone);
    QString renamedName;
    {
        MaildirBackend backend(m_root);
        for (const QString &id : {renamed, renamedLast}) {
            Result<MessageLocation> where = backend.findMessage(id);
            ASSERT_TRUE(where.ok()) << where.errorText().toStdString();
            // The callback gives the header back unchanged. It is the added F that renames the
            // file, from ":2,S" to ":2,FS".
            ASSERT_TRUE(backend.rewriteHeader(where.value(), [](const QByteArray &h) { return h; }, QStringLiteral("F"), QString(), nullptr).ok());
            if (id == renamed)
                renamedName = where.value().fileName;
        }
        Result<MessageLocation> other = backend.findMessage(moved);
        ASSERT_TRUE(other.ok());
        // The backend is the source and the target store at once; the message goes from the Inbox
        // into its sub-folder Done.
        ASSERT_TRUE(backend.moveMessage(other.value(), backend, {QStringLiteral("Inbox"), QStringLiteral("Done")}).ok());
        // Looked up first to learn the file name, then deleted on disk and asked for again, so
        // that the same backend finds out that its hint leads nowhere.
        Result<MessageLocation> last = backend.findMessage(gone);
        ASSERT_TRUE(last.ok());
        ASSERT_TRUE(QFile::remove(inbox + QLatin1Char('/') + last.value().fileName));
        EXPECT_FALSE(backend.findMessage(gone).ok());
    }
    const QList<QByteArray> after = hintLines();
    EXPECT_TRUE(std::is_sorted(after.cbegin(), after.cend()));
    QList<QByteArray> expected;
    for (const QByteArray &line : before) {
        const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(line.indexOf('\t'))));
        // Neither the moved nor the deleted message is expected to have a hint after the run,
        // which leaves 298 of the 300 lines.
        if (id == moved || id == gone)
            continue;
        expected << line;
    }
    ASSERT_EQ(after.size(), expected.size());
    // Both lists can be walked in step: the renamed messages keep their ids, and with them their
    // places in the sorted file.
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(after.at(i).left(after.at(i).indexOf('\t'))));
        // "%2C" is the encoded comma before the flags, so the lines of the two renamed messages
        // must end in ",FS". The other lines must be the same bytes as before.
        if (id == renamed || id == renamedLast)
            EXPECT_TRUE(after.at(i).endsWith("%2CFS")) << after.at(i).toStdString();
        else
            EXPECT_EQ(after.at(i), expected.at(i));
    }
    // A backend that took no part in the changes has to give the new name for the renamed message.
    MaildirBackend backend(m_root);
    const Result<MessageLocation> found = backend.findMessage(renamed);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().fileName, renamedName);
}

// A program killed between writing the hints and renaming them leaves its copy beside them; the
// next save clears copies an hour old, and leaves a newer one, which another program may be writing.
TEST_F(MaildirStoreTest, ASaveOfTheLookupHintsClearsCopiesAKilledProgramLeft)
{
    const QString inbox = dir(QStringLiteral("Inbox"));
    const QString id = test::deliver(inbox, test::simpleMessage(QStringLiteral("Unread")), false, kMonday);
    // The name is that of the hints file with a dot and a unique name after it. The seconds in
    // both names lie long past, so they cannot tell the old copy from the newer one; the file's
    // time of last change, set below, does.
    const QString old = m_root + QStringLiteral("/.zym-lookup-hints.1700000000.M1P1Q1.host");
    const QString recent = m_root + QStringLiteral("/.zym-lookup-hints.1700000001.M1P1Q2.host");
    for (const QString &path : {old, recent}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zym-lookup-hints 1\n");
    }
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // 7,200 seconds are two hours, twice the age from which a copy is cleared.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
    {
        // The lookup finds the message by reading the folders, so there is a hint to save. The
        // block ends the backend's life before the files are looked at.
        MaildirBackend backend(m_root);
        ASSERT_TRUE(backend.findMessage(id).ok());
    }
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/.zym-lookup-hints")));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(recent));
    // QDir::Hidden is needed because the names begin with a dot. One entry left also means that
    // this save did not leave a copy of its own behind.
    const QStringList left = QDir(m_root).entryList({QStringLiteral(".zym-lookup-hints.*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QFileInfo(recent).fileName()});
}

} // namespace
} // namespace zym::mail
