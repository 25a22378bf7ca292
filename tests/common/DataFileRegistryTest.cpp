// Tests of the data-file registry: cached handles, the attached files under their schema names, release and compaction.
#include "common/DataFileRegistry.h"

#include "common/DataSchemas.h"
#include "platform/db/Transaction.h"
#include "tests/common/DataFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::test {
namespace {

// Runs the registry against real SQLite files in a temporary folder: cached handles, the other
// files attached under the names crm, email, action and work, and then release and compaction.
// Cases change m_paths or the files on disk, act through a handle, and often read the result back
// from the file concerned with valueIn(), so a row that went to the wrong file shows up. Releasing
// or compacting a file drops its cached handle, so cases call handle() again afterwards instead of
// keeping the old reference.
class DataFileRegistryTest : public DataFixture {
protected:
    Database &handle(DatabaseKind kind)
    {
        // A reference cannot express failure, so a file that does not open ends the whole test
        // program here. Cases that expect a failure call m_registry.handle() themselves.
        Result<Database *> opened = m_registry.handle(kind);
        if (!opened) {
            ADD_FAILURE() << opened.errorText().toStdString();
            std::abort();
        }
        return *opened.value();
    }

    // A second work file, elsewhere, with one row in yyFile that tells it apart.
    QString otherWorkFile()
    {
        const QString path = appFolder() + QStringLiteral("other/") + defaultFileName(DatabaseKind::Work);
        QDir().mkpath(appFolder() + QStringLiteral("other"));
        // makeFile() and runIn() are given a kind, not a path, so the work entry points at the new
        // file while they run. It is put back before returning: the caller decides when the
        // registry gets to see the new path.
        const QString kept = m_paths.value(DatabaseKind::Work);
        m_paths[DatabaseKind::Work] = path;
        makeFile(DatabaseKind::Work);
        runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('other')"));
        m_paths[DatabaseKind::Work] = kept;
        return path;
    }
};

TEST_F(DataFileRegistryTest, AHandleIsOpenedOnFirstUseAndSharedAfterwards)
{
    // cached() just looks and opens nothing, so it gives null until handle() has been called for
    // that kind.
    EXPECT_EQ(m_registry.cached(DatabaseKind::Main), nullptr);
    Database *first = &handle(DatabaseKind::Main);
    Database *second = &handle(DatabaseKind::Main);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Main), first);
    EXPECT_EQ(first->path(), filePath(DatabaseKind::Main));
    EXPECT_NE(&handle(DatabaseKind::Email), first);
}

TEST_F(DataFileRegistryTest, EveryHandleReachesTheOtherFilesUnderTheirFixedNamesButNotItsOwn)
{
    // One table of each file, and what the schema put in it.
    const std::pair<DatabaseKind, QString> tables[] = {
        {DatabaseKind::Main, QStringLiteral("crm.zmtUserLevel")},  // 4 levels
        {DatabaseKind::Email, QStringLiteral("email.zmtMailbox")}, // empty
        {DatabaseKind::Action, QStringLiteral("action.Action")},   // empty
        {DatabaseKind::Work, QStringLiteral("work.yxInOut")},      // In and Out
    };
    // A count of 0 still proves something: a table that cannot be found gives an error, not a
    // zero.
    const QMap<DatabaseKind, qint64> rows{
        {DatabaseKind::Main, 4}, {DatabaseKind::Email, 0}, {DatabaseKind::Action, 0}, {DatabaseKind::Work, 2}};
    for (DatabaseKind own : kAllDatabaseKinds) {
        Database &db = handle(own);
        for (const auto &[kind, table] : tables) {
            Result<QVariant> count = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table);
            // In SQLite a connection's own file has the schema name "main". The Main handle
            // therefore does not know "crm", while the other three names must work on it.
            if (kind == own) {
                EXPECT_FALSE(count) << "a handle names its own tables plainly: " << table.toStdString();
            } else {
                ASSERT_TRUE(count) << table.toStdString() << ": " << count.errorText().toStdString();
                EXPECT_EQ(count.value().toLongLong(), rows.value(kind)) << table.toStdString();
            }
        }
    }
}

TEST_F(DataFileRegistryTest, AStatementOnOneHandleWritesTheTableOfAnotherFile)
{
    // The doubled quotes are SQL escapes, so the stored text is: Quote for 'Harbour' works. The
    // copy must arrive with the same single quotes.
    runIn(DatabaseKind::Email,
          QStringLiteral("INSERT INTO Email (EmailID, EmailSubject) VALUES (5, 'Quote for ''Harbour'' works')"));
    // Plain Email is the handle's own table, while work.yyEmail_List lies in the attached file.
    // The value returned is the number of rows written, here 1.
    Result<qint64> copied = handle(DatabaseKind::Email)
                                .execute(QStringLiteral("INSERT INTO work.yyEmail_List (EmailID, EmailSubject) "
                                                        "SELECT EmailID, EmailSubject FROM Email"));
    ASSERT_TRUE(copied) << copied.errorText().toStdString();
    EXPECT_EQ(copied.value(), 1);
    // Read through the work file under its plain table name, which shows that the row reached that
    // file and not a table of the email file.
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT EmailSubject FROM yyEmail_List WHERE EmailID = 5")),
              QVariant(QStringLiteral("Quote for 'Harbour' works")));
}

// The schema names of the files a handle has attached, in the order it attached them.
QStringList attachedNames(Database &db)
{
    QStringList names;
    Result<QList<QVariantMap>> files = db.query(QStringLiteral("PRAGMA database_list"));
    for (const QVariantMap &file : files.valueOr({})) {
        if (file.value(QStringLiteral("name")).toString() != QStringLiteral("main"))
            names << file.value(QStringLiteral("name")).toString();
    }
    return names;
}

TEST_F(DataFileRegistryTest, AHandleAttachesAnotherFileOnlyOnceAStatementNeedsIt)
{
    // This row gives the later counts something to find: FolderName = 'inbox' matches once.
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('inbox')"));
    struct Case {
        const char *what;
        DatabaseKind handle;
        QString sql;
        QVariantMap named; // values by name go through Qt's driver, by position through SQLite's own
        QStringList attached;
    };
    const QVariantMap inbox{{QStringLiteral("folder"), QStringLiteral("inbox")}};
    // The order matters. The first two cases share the cached Main handle, and a file once
    // attached stays attached, so the case that expects none has to run before the one that
    // attaches work.
    const Case cases[] = {
        {"its own table", DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM Param"), {}, {}},
        {"another file by its schema name", DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM work.yyFile"), {},
         {QStringLiteral("work")}},
        {"two files in one statement, values by name", DatabaseKind::Email,
         QStringLiteral("SELECT (SELECT COUNT(*) FROM crm.Param) + (SELECT COUNT(*) FROM action.Action) "
                        "+ COUNT(*) FROM work.yyFile WHERE FolderName = :folder"),
         inbox, {QStringLiteral("crm"), QStringLiteral("action"), QStringLiteral("work")}},
        {"two files in one statement, values by position", DatabaseKind::Action,
         QStringLiteral("SELECT (SELECT COUNT(*) FROM crm.Param) + COUNT(*) FROM email.zmtMailbox"), {},
         {QStringLiteral("crm"), QStringLiteral("email")}},
    };
    for (const Case &c : cases) {
        Database &db = handle(c.handle);
        Result<QVariant> count = c.named.isEmpty() ? db.queryValue(c.sql) : db.queryValue(c.sql, c.named);
        EXPECT_TRUE(count) << c.what << ": " << count.errorText().toStdString();
        // Both lists are sorted because the case fixes which files are attached, not the order in
        // which that happens.
        QStringList attached = attachedNames(db);
        attached.sort();
        QStringList expected = c.attached;
        expected.sort();
        EXPECT_EQ(attached, expected) << c.what;
    }
    EXPECT_EQ(handle(DatabaseKind::Main).queryValue(QStringLiteral("SELECT COUNT(*) FROM work.yyFile")).valueOr({}).toInt(), 1);

    // A table named plainly that the handle's own file lacks is looked for in every other file.
    Database &action = handle(DatabaseKind::Action);
    // The Action handle already has crm and email from the last case above. Looking for yyFile
    // brings in work as well, which makes the 3 names checked below.
    Result<QVariant> plain = action.queryValue(QStringLiteral("SELECT COUNT(*) FROM yyFile"));
    ASSERT_TRUE(plain) << plain.errorText().toStdString();
    EXPECT_EQ(plain.value().toInt(), 1);
    EXPECT_EQ(attachedNames(action).size(), 3);
    // A table that no file has stays an error.
    EXPECT_FALSE(action.queryValue(QStringLiteral("SELECT COUNT(*) FROM NoSuchTable")));
    // A valid schema name does not help when its file lacks the table: the statement must still
    // come back as an error.
    EXPECT_FALSE(handle(DatabaseKind::Work).queryValue(QStringLiteral("SELECT COUNT(*) FROM email.NoSuchTable")));
}

TEST_F(DataFileRegistryTest, AFileAttachedInsideATransactionIsWrittenAndUndoneWithIt)
{
    Database &email = handle(DatabaseKind::Email);
    // The first round writes id 1 to both files and rolls back, the second writes id 2 and
    // commits. Both files must end with "2": a rollback that missed one of them would leave "1,2"
    // there, and a lost commit would leave no id at all.
    for (const bool keep : {false, true}) {
        ASSERT_TRUE(email.execute(QStringLiteral("BEGIN DEFERRED")));
        ASSERT_TRUE(email.execute(QStringLiteral("INSERT INTO Email (EmailID) VALUES (?)"), {keep ? 2 : 1}));
        // In the first round this is the first statement to need the action file, so it is
        // attached while the transaction is already open.
        Result<qint64> written =
            email.execute(QStringLiteral("INSERT INTO action.Action (ActionID) VALUES (?)"), {keep ? 2 : 1});
        ASSERT_TRUE(written) << written.errorText().toStdString();
        ASSERT_TRUE(email.execute(keep ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")));
    }
    EXPECT_EQ(valueIn(DatabaseKind::Action, QStringLiteral("SELECT group_concat(ActionID) FROM Action")), QVariant(QStringLiteral("2")));
    EXPECT_EQ(valueIn(DatabaseKind::Email, QStringLiteral("SELECT group_concat(EmailID) FROM Email")), QVariant(QStringLiteral("2")));
}

TEST_F(DataFileRegistryTest, ATransactionThatLocksEveryFileHasEveryFileAttached)
{
    {
        // The block ends the transaction before the script below writes to the work and email
        // files, which the transaction also covered.
        Database &main = handle(DatabaseKind::Main);
        Transaction txn(main);
        ASSERT_TRUE(txn.started());
        // No statement has named another file yet, so the 3 attached files come from starting the
        // transaction.
        EXPECT_EQ(attachedNames(main).size(), 3);
    }
    // A script cannot be run again from its failing statement: it sees every file from the start.
    Database &action = handle(DatabaseKind::Action);
    // This handle has run nothing before, so both schema names must be known without an earlier
    // statement having attached them.
    Status script = action.executeScript(QStringLiteral("DELETE FROM work.yyFile; DELETE FROM email.Email"));
    EXPECT_TRUE(script) << script.errorText().toStdString();
}

TEST_F(DataFileRegistryTest, AFileAHandleNeededIsAttachedAgainAfterItWasReleasedBeforeAKeptStatementRunsAgain)
{
    // The same text is used for both runs on purpose: a statement kept from the first run must not
    // go on reading the released file.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM work.yyFile");
    ASSERT_TRUE(handle(DatabaseKind::Main).queryValue(count));
    m_paths[DatabaseKind::Work] = otherWorkFile();
    m_registry.release(DatabaseKind::Work);
    Result<QVariant> again = handle(DatabaseKind::Main).queryValue(count);
    ASSERT_TRUE(again) << again.errorText().toStdString();
    // The first work file has no rows in yyFile and the other has one, so 1 can only come from the
    // new file.
    EXPECT_EQ(again.value().toInt(), 1);
}

TEST_F(DataFileRegistryTest, AFileLeftWithAnUnfinishedTransactionIsPutBackWhenAnyHandleOpens)
{
    // A writer killed inside its transaction: its rows were written, its journal was never emptied.
    const QByteArray action = QFile::encodeName(filePath(DatabaseKind::Action));
    const pid_t writer = fork();
    ASSERT_NE(writer, -1);
    if (writer == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(action.constData(), &db);
        // With a cache of one page SQLite cannot hold the change in memory. 2000 rows of 500
        // characters are about 1 MB, so changed pages go to the database file, and the old ones to
        // the journal, before any commit.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 2000) INSERT INTO Action (OutlookMsgUniqueID) SELECT printf('%0500d', i) FROM n;",
                     nullptr, nullptr, nullptr);
        // Leaves without closing db, which would roll the transaction back, and without returning
        // into the test runner as a second copy of it.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    // Makes sure the setup worked. Without a filled journal there would be nothing to put back,
    // and the checks below would pass without testing anything.
    ASSERT_GT(QFileInfo(filePath(DatabaseKind::Action) + QStringLiteral("-journal")).size(), 0);

    // A handle that needs nothing of the action file still puts it back.
    ASSERT_TRUE(handle(DatabaseKind::Main).queryValue(QStringLiteral("SELECT COUNT(*) FROM Param")));
    sqlite3 *reader = nullptr;
    // A read-only connection cannot roll back a leftover journal itself. That it can read a row at
    // all shows that the Main handle had already done so, and the count of 0 shows that none of
    // the 2000 rows stayed.
    ASSERT_EQ(sqlite3_open_v2(action.constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT COUNT(*) FROM Action", -1, &count, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(count), SQLITE_ROW) << sqlite3_errmsg(reader);
    EXPECT_EQ(sqlite3_column_int(count, 0), 0);
    sqlite3_finalize(count);
    sqlite3_close(reader);
}

TEST_F(DataFileRegistryTest, AFileMissingWhenTheHandleOpensIsAttachedOnceItIsThere)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Action)));
    // The missing file does not stop the Main handle from opening; it is the statement naming
    // action that fails.
    Database &db = handle(DatabaseKind::Main);
    EXPECT_FALSE(db.queryValue(QStringLiteral("SELECT COUNT(*) FROM action.Action")));
    // Attaching never makes an empty file in its place.
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Action)));

    makeFile(DatabaseKind::Action);
    // The earlier failure must not be remembered against the file: the next statement that needs
    // it tries to attach it again.
    Result<QVariant> count = handle(DatabaseKind::Main).queryValue(QStringLiteral("SELECT COUNT(*) FROM action.Action"));
    EXPECT_TRUE(count) << count.errorText().toStdString();
}

TEST_F(DataFileRegistryTest, AFileThatCannotBeOpenedIsAnErrorThatIsRememberedAndTheNextUseTriesAgain)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Main)));
    // Called on the registry directly, because the fixture's handle() would end the program on
    // this failure.
    Result<Database *> failed = m_registry.handle(DatabaseKind::Main);
    ASSERT_FALSE(failed);
    EXPECT_EQ(dbErrorKind(failed.error()), DbErrorKind::CannotOpen);
    // The remembered text has to name the path, so that whoever reads it later can tell which file
    // was meant.
    EXPECT_TRUE(m_registry.lastOpenError(DatabaseKind::Main).text.contains(filePath(DatabaseKind::Main)))
        << m_registry.lastOpenError(DatabaseKind::Main).text.toStdString();
    // SQLite's default way of opening creates a missing file. Here that would hide the loss behind
    // an empty database.
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Main)));

    makeFile(DatabaseKind::Main);
    EXPECT_TRUE(m_registry.handle(DatabaseKind::Main));
    // A successful open also clears the remembered error, so lastOpenError() does not report a
    // problem that is over.
    EXPECT_TRUE(m_registry.lastOpenError(DatabaseKind::Main).text.isEmpty());
}

TEST_F(DataFileRegistryTest, AFileWithoutAPathIsAnErrorNamingTheFile)
{
    // With no path to show, the message names the kind of file instead.
    m_paths[DatabaseKind::Work] = QString();
    Result<Database *> failed = m_registry.handle(DatabaseKind::Work);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.errorText(), QStringLiteral("No work database is set"));
}

TEST_F(DataFileRegistryTest, ReleasingAFileClosesItsHandleAndTheOtherHandlesAttachItAgainFromTheNewPath)
{
    Database &email = handle(DatabaseKind::Email);
    // Makes the email handle attach the old work file, and the next line opens the work handle
    // too, so the release has both an attachment and a cached handle to deal with.
    ASSERT_TRUE(email.queryValue(QStringLiteral("SELECT COUNT(*) FROM work.yyFile")));
    handle(DatabaseKind::Work);

    // The path changes before the release, so whatever opens or attaches the file next finds the
    // new one.
    m_paths[DatabaseKind::Work] = otherWorkFile();
    m_registry.release(DatabaseKind::Work);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Work), nullptr);
    // The same object as before: releasing the work file must not close the handles of other
    // files, since callers may hold references to them.
    EXPECT_EQ(m_registry.cached(DatabaseKind::Email), &email);

    Result<QVariant> rows = handle(DatabaseKind::Email).queryValue(QStringLiteral("SELECT FolderName FROM work.yyFile"));
    ASSERT_TRUE(rows) << rows.errorText().toStdString();
    // Only the second work file holds a row named 'other', so this value tells the two files
    // apart.
    EXPECT_EQ(rows.value(), QVariant(QStringLiteral("other")));
    EXPECT_EQ(handle(DatabaseKind::Work).path(), m_paths.value(DatabaseKind::Work));
}

TEST_F(DataFileRegistryTest, AFileReleasedWhileAnotherHandleIsInsideATransactionIsSwappedAtThatHandlesNextUse)
{
    Database &email = handle(DatabaseKind::Email);
    {
        Transaction txn(email);
        ASSERT_TRUE(txn.started());
        m_paths[DatabaseKind::Work] = otherWorkFile();
        // The email handle is in the middle of a transaction that covers the work file, so the
        // file cannot be swapped under it now. The release has to be remembered until the
        // transaction is over.
        m_registry.release(DatabaseKind::Work);
        // Still the old file while the transaction lasts.
        EXPECT_EQ(email.queryValue(QStringLiteral("SELECT COUNT(*) FROM work.yyFile")).value().toLongLong(), 0);
        ASSERT_TRUE(txn.commit());
    }
    // The transaction has ended, so this call to handle() is where the postponed swap becomes
    // visible.
    Result<QVariant> rows = handle(DatabaseKind::Email).queryValue(QStringLiteral("SELECT FolderName FROM work.yyFile"));
    ASSERT_TRUE(rows) << rows.errorText().toStdString();
    EXPECT_EQ(rows.value(), QVariant(QStringLiteral("other")));
}

TEST_F(DataFileRegistryTest, TheProgramPreparesAFileRightBeforeItIsOpened)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Work)));
    QStringList prepared;
    DataFileRules rules;
    // These rules take the place of the ones set before, so the path lookup has to be given again
    // along with beforeOpen.
    rules.path = [this](DatabaseKind kind) { return m_paths.value(kind); };
    rules.beforeOpen = [this, &prepared](DatabaseKind kind, const QString &path) {
        prepared << path;
        // The work file was removed above, so opening it succeeds only if this callback runs first
        // and makes it. That is how the case proves the order.
        if (kind == DatabaseKind::Work)
            makeFile(kind);
    };
    m_registry.setRules(rules);
    EXPECT_TRUE(m_registry.handle(DatabaseKind::Work));
    EXPECT_EQ(prepared, QStringList{filePath(DatabaseKind::Work)});
    // Attaching the file to other handles prepares nothing.
    handle(DatabaseKind::Email);
    // One entry for opening work and one for opening email. A call made for an attached file would
    // push the count above 2.
    EXPECT_EQ(prepared.size(), 2);
    EXPECT_EQ(prepared.last(), filePath(DatabaseKind::Email));
}

TEST_F(DataFileRegistryTest, ASeparateHandleIsNewEachTimeNotCachedAndAttachedLikeTheCachedOne)
{
    Database *cached = &handle(DatabaseKind::Main);
    // The caller owns this handle through the unique_ptr and closes it by letting it go. The
    // registry's cached handle for the same file stays as it was.
    Result<std::unique_ptr<Database>> separate = m_registry.openSeparate(DatabaseKind::Main);
    ASSERT_TRUE(separate) << separate.errorText().toStdString();
    EXPECT_NE(separate.value().get(), cached);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Main), cached);
    EXPECT_TRUE(separate.value()->queryValue(QStringLiteral("SELECT COUNT(*) FROM email.zmtMailbox")));
}

TEST_F(DataFileRegistryTest, CompactionKeepsTheDataInASmallerFileAndLeavesTheHandleClosed)
{
    Database &work = handle(DatabaseKind::Work);
    // Fills the file with 3000 rows of a little over 200 characters each, well over half a
    // megabyte. Deleting all but the first three leaves the space inside the file as free pages,
    // because SQLite does not normally shrink a file on DELETE.
    ASSERT_TRUE(work.execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO yyFile (FolderName, FolderName_Part1) SELECT 'Folder ' || i, printf('%0200d', i) FROM n")));
    ASSERT_TRUE(work.execute(QStringLiteral("DELETE FROM yyFile WHERE rowid > 3")));
    // Measured after the delete, so a smaller size later is due to the compaction and not to the
    // missing rows.
    const qint64 before = QFileInfo(filePath(DatabaseKind::Work)).size();

    const Status compacted = m_registry.compact(DatabaseKind::Work);
    ASSERT_TRUE(compacted) << compacted.errorText().toStdString();
    // The reference work must not be used from here on, because its handle has been closed. The
    // valueIn() calls below go through the file kind instead.
    EXPECT_EQ(m_registry.cached(DatabaseKind::Work), nullptr);
    EXPECT_LT(QFileInfo(filePath(DatabaseKind::Work)).size(), before);
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work) + QStringLiteral(".compact")));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")),
              QVariant(QStringLiteral("Folder 1|Folder 2|Folder 3")));
    // The two rows that the schema put in yxInOut must survive as well: the compacted file has to
    // hold the other tables, not just the one changed here.
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT COUNT(*) FROM yxInOut")).toLongLong(), 2);
}

TEST_F(DataFileRegistryTest, AHandleThatHadTheCompactedFileAttachedSeesTheNewFile)
{
    Database &email = handle(DatabaseKind::Email);
    // Writing through the email handle attaches the work file to it, so the compaction happens
    // while another connection knows that file.
    ASSERT_TRUE(email.execute(QStringLiteral("INSERT INTO work.yyFile (FolderName) VALUES ('kept')")));
    ASSERT_TRUE(m_registry.compact(DatabaseKind::Work));
    // If the email handle still held the file from before the compaction, 'after' would be written
    // there and be missing from the list read below.
    ASSERT_TRUE(handle(DatabaseKind::Email).execute(QStringLiteral("INSERT INTO work.yyFile (FolderName) VALUES ('after')")));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")),
              QVariant(QStringLiteral("kept|after")));
}

TEST_F(DataFileRegistryTest, CompactionThatCannotBeginLeavesTheFileAsItWas)
{
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('precious')"));
    // A folder in the way of the compacted copy: nothing can be written there.
    const QString inTheWay = filePath(DatabaseKind::Work) + QStringLiteral(".compact");
    // The inner folder keeps the obstacle from being empty, so it cannot be cleared away like a
    // leftover file or an empty folder.
    ASSERT_TRUE(QDir().mkpath(inTheWay + QStringLiteral("/inside")));
    // The whole file is kept byte by byte, a stricter check than comparing rows: a failed
    // compaction may not touch the original at all.
    const QByteArray original = m_tmp.read(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work));

    const Status compacted = m_registry.compact(DatabaseKind::Work);
    EXPECT_FALSE(compacted);
    EXPECT_EQ(m_tmp.read(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work)), original);
    // The file must also be usable again through the fixture after the failure, not merely
    // unchanged on disk.
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT FolderName FROM yyFile")), QVariant(QStringLiteral("precious")));
}

TEST_F(DataFileRegistryTest, ACompactedCopyLeftFromAnInterruptedRunIsReplaced)
{
    const QString leftOver = filePath(DatabaseKind::Work) + QStringLiteral(".compact");
    // This text is not a SQLite database, so a copy cannot be written into it as it stands.
    // Compaction has to get rid of it first, otherwise one interrupted run would block the later
    // ones.
    m_tmp.write(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work) + QStringLiteral(".compact"), "half a file");
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('kept')"));
    ASSERT_TRUE(m_registry.compact(DatabaseKind::Work));
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT FolderName FROM yyFile")), QVariant(QStringLiteral("kept")));
}

TEST_F(DataFileRegistryTest, CompactingAMissingFileFailsAndMakesNoFile)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Work)));
    // The failure must leave nothing behind: neither an empty database under the file's own name,
    // which would look like a valid file with no data, nor a started copy beside it.
    EXPECT_FALSE(m_registry.compact(DatabaseKind::Work));
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work)));
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work) + QStringLiteral(".compact")));
}

} // namespace
} // namespace zym::test
