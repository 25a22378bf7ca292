// Tests of the filer's data files: paths from the settings, the cached handles, the work database, clearing and compacting it.
#include "filer/core/DataFiles.h"

#include "filer/core/FilerStartUp.h"

#include "filer/core/Globals.h"
#include "filer/core/SqlExecute.h"
#include "tests/filer/core/FilerDataFixture.h"

#include "common/ZymAgentIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace zym::test {
namespace {

// Drives the filer's database getters against real files that the fixture lays out, and reads what
// the user would have seen from the calls recorded in m_ui. The getters share handles cached in
// filerDataFiles(), so a test that swaps, removes or damages a file has to do so before the getter
// opens it, or close the handle first with the reset flag. The work database takes a path of its
// own: it is made from a template when absent, emptied by zClear_yyTables and rewritten by
// zCompact_TempDB. Results are mostly read back by path through valueIn rather than through the
// handle under test.
class FilerDataFiles : public FilerDataFixture {};

TEST_F(FilerDataFiles, PathsComeFromTheDataLinkSection)
{
    struct Case {
        const char *key;
        const char *value;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        QString (*getter)();
        const char *expected;
    };
    // The rows fix how path and name are joined. An empty DataFilePath still gets a slash
    // ("/CrmData.db"), and one ending in a slash gets no second ("/srv/" gives "/srv/Data.db",
    // where the empty action name falls back to Data.db). An empty ZymDataPath gets no slash at
    // all, prmGetf_DataFilePath_2 returns the setting untouched, and the template name is TEMP put
    // directly before TempFileName.
    const Case cases[] = {
        {"DataFilePath", "/srv/data", [] { return prmGetf_DataFileRef(); }, "/srv/data/CrmData.db"},
        {"DataFilePath", "", [] { return prmGetf_DataFileRef(); }, "/CrmData.db"},
        {"DataFilePath", "", [] { return prmGetf_ActionDataFileRef(); }, "/Data_Action.db"},
        {"DataFilePath", "", [] { return prmGetf_DataFilePath_2(); }, ""},
        {"DataFilePath", "/srv/data/", [] { return prmGetf_DataFilePath_2(); }, "/srv/data/"},
        {"DataFileName_Action", "", [] { return prmGetf_ActionDataFileRef(); }, "/srv/Data.db"},
        {"ZymDataPath", "", [] { return prmGetf_EmailDataFileRef(); }, "ZymData.db"},
        {"ZymDataPath", "/srv/mail", [] { return prmGetf_EmailDataFileRef(); }, "/srv/mail/ZymData.db"},
        {"TempFileName", "Work.db", [] { return prmGetf_TempTemplateFileName(); }, "TEMPWork.db"},
    };
    for (const Case &c : cases) {
        // The two defaults are written again for each row because settings persist between rows.
        // The row's own value has to come last, since its key may be one of these two and would
        // otherwise be overwritten.
        setIni(ini::kDataLink, QStringLiteral("DataFilePath"), QStringLiteral("/srv/"));
        setIni(ini::kDataLink, QStringLiteral("DataFileName_Action"), QStringLiteral("Data_Action.db"));
        setIni(ini::kDataLink, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(c.getter(), QString::fromLatin1(c.expected)) << c.key << "=" << c.value;
    }
}

TEST_F(FilerDataFiles, EachHandleIsOpenedOnceAndSharedAndMailboxDBIsEmailDB)
{
    zym::Database *main = CurrentDB();
    ASSERT_NE(main, nullptr);
    // The first argument of CurrentDB does not reopen anything: the same pointer comes back. The
    // reset flag is its second argument.
    EXPECT_EQ(CurrentDB(true), main);
    EXPECT_EQ(CurrentDB(), main);
    EXPECT_EQ(main->path(), layout().mainFile());
    ASSERT_NE(EmailDB(), nullptr);
    EXPECT_EQ(MailboxDB(), EmailDB());
    EXPECT_EQ(ActionDB()->path(), layout().actionFile());
    EXPECT_TRUE(m_ui.calls().empty());
}

// The flag's position differs: it is the first argument of EmailDB and ActionDB, but the second of
// CurrentDB and TempDB. A call with the flag returns null even though it succeeds, so its result
// must not be taken for a handle.
TEST_F(FilerDataFiles, TheResetFlagClosesTheHandleAndTheNextCallOpensTheFileAgain)
{
    ASSERT_NE(EmailDB(), nullptr);
    EXPECT_EQ(EmailDB(true), nullptr);
    // cached() looks at the handle without opening it. Asking EmailDB() here would open the file
    // again and hide whether the reset had closed it.
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Email), nullptr);
    // MailboxDB shares the e-mail handle, so calling it is enough to open the e-mail file again
    // after the reset.
    EXPECT_NE(MailboxDB(), nullptr);
    ASSERT_NE(CurrentDB(), nullptr);
    EXPECT_EQ(CurrentDB(false, true), nullptr);
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Main), nullptr);
    EXPECT_EQ(TempDB(false, true), nullptr);
    EXPECT_EQ(ActionDB(true), nullptr);
}

TEST_F(FilerDataFiles, AMissingWorkDatabaseIsMadeFromItsTemplateWhichStaysAsItWas)
{
    ASSERT_FALSE(QFileInfo::exists(workFile()));
    // Read inside a lambda so that the QFile is closed again before TempDB needs the template.
    const QByteArray templateBefore = [this] {
        QFile f(workTemplate());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->path(), workFile());
    EXPECT_TRUE(m_ui.calls().empty());
    // Writing through the new handle is what proves the copy is separate: had TempDB opened the
    // template itself, this row would change the bytes compared below.
    ASSERT_TRUE(work->execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('x')")));
    QFile after(workTemplate());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), templateBefore);
}

// Without the work database and its template there is nothing to make it from: one message names
// both and says what to do, and no handle and no file come of it.
TEST_F(FilerDataFiles, WithoutWorkDatabaseAndTemplateOneMessageSaysSoAndThereIsNoHandle)
{
    ASSERT_TRUE(QFile::remove(workTemplate()));
    EXPECT_EQ(TempDB(), nullptr);
    // Comparing the whole list checks the wording and also that exactly one error was shown.
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("The work database ") + workFile() + QStringLiteral(" is missing, and its template ") +
                          workTemplate() + QStringLiteral(" is not there to make it from. Copy the template into ") +
                          QFileInfo(workTemplate()).absolutePath() +
                          QStringLiteral(" from the program's installation (or install the program again), then start it "
                                         "again.")});
    EXPECT_TRUE(shown(UiCallKind::Message).isEmpty()) << shown(UiCallKind::Message).join(QLatin1Char('\n')).toStdString();
    // SQLite by default creates a file that it is asked to open and does not find, so a careless
    // attempt would leave an empty work file behind.
    EXPECT_FALSE(QFileInfo::exists(workFile()));
    resetFilerProgramEnded();
}

// A work file that can neither be used nor replaced, nor made from its template, is reported once
// while the program runs, however often the program reaches for it: each use after the report
// finds no handle without a word. Once it is set right the next use opens it.
TEST_F(FilerDataFiles, AWorkFileThatCannotBeHadIsReportedOnceNotAtEveryUse)
{
    // The file must hold something: SQLite accepts a file of zero length as an empty database,
    // whereas these 42 bytes repeated 40 times, 1680 in all, lack its header and are refused.
    const QByteArray damaged = QByteArray("no database, only what a broken copy left\n").repeated(40);
    // Taken before the loop because the first case deletes the template and has to write it back
    // from memory.
    const QByteArray templateBytes = contentOf(workTemplate());
    // Each case pairs the damage with its remedy. The functions return void because the ASSERT
    // macros can only be used in functions without a result.
    const struct {
        const char *what;
        std::function<void()> spoil;
        std::function<void()> setRight;
    } cases[] = {
        {"damaged, its template gone",
         [&] {
             QFile file(workFile());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(file.write(damaged), damaged.size());
             file.close();
             ASSERT_TRUE(QFile::remove(workTemplate()));
         },
         [&] {
             // Only the template comes back here; the damaged work file stays where it is. The
             // TempDB call that follows therefore has to replace that file from the template, not
             // merely find a good one.
             QFile file(workTemplate());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_EQ(file.write(templateBytes), templateBytes.size());
         }},
        {"a folder by its name", [&] { ASSERT_TRUE(QDir().mkdir(workFile())); },
         [&] { ASSERT_TRUE(QDir().rmdir(workFile())); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters. The handle left open by the previous case is closed first, so that
        // the next TempDB must go to the disk. The old file is then removed, without which mkdir
        // could not put a folder under its name, and the recorded calls are cleared last so that
        // the counts below belong to this case alone.
        EXPECT_EQ(TempDB(false, true), nullptr);
        QFile::remove(workFile());
        c.spoil();
        m_ui.reset();

        // Four uses with one error between them: the first reports, and the other three return
        // null silently.
        for (int use = 1; use <= 4; ++use)
            EXPECT_EQ(TempDB(), nullptr) << "use " << use;

        const QStringList errors = shown(UiCallKind::Error);
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("The work database ") + workFile())) << errors.value(0).toStdString();
        EXPECT_TRUE(shown(UiCallKind::Message).isEmpty()) << shown(UiCallKind::Message).join(QLatin1Char('\n')).toStdString();
        resetFilerProgramEnded();

        c.setRight();
        Database *work = TempDB();
        ASSERT_NE(work, nullptr);
        // Opening alone would not show that the tables are there; a successful query on
        // yyEmail_List shows that the file has the template's content.
        EXPECT_TRUE(work->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail_List")).ok());
        // Still the one error from before, so the recovery itself adds none.
        EXPECT_EQ(shown(UiCallKind::Error).size(), errors.size());
    }
}

// The two kinds of report differ. EmailDB and ActionDB show an ordinary message ending in the
// getter's name, while CurrentDB shows an error with the path alone. None of the three files may
// have been opened before it is removed, as a cached handle would be returned without looking for
// the file.
TEST_F(FilerDataFiles, AMissingDataFileIsReportedInTheWordsOfItsHandle)
{
    ASSERT_TRUE(QFile::remove(layout().emailFile()));
    ASSERT_TRUE(QFile::remove(layout().actionFile()));
    EXPECT_EQ(EmailDB(), nullptr);
    EXPECT_EQ(ActionDB(), nullptr);
    const QStringList boxes = shown(UiCallKind::Message);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("Could not find file ") + layout().emailFile() + QStringLiteral(" EmailDB()"));
    EXPECT_EQ(boxes[1], QStringLiteral("Could not find file ") + layout().actionFile() + QStringLiteral(" ActionDB()"));
    EXPECT_FALSE(QFileInfo::exists(layout().emailFile()));

    ASSERT_TRUE(QFile::remove(layout().mainFile()));
    EXPECT_EQ(CurrentDB(), nullptr);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Could not find file ") + layout().mainFile()});
}

TEST_F(FilerDataFiles, ALockedMainFileFailsToOpenWithoutAMessage)
{
    // A second connection holds an exclusive transaction, so the file exists and is sound but
    // cannot be read by anyone else until the ROLLBACK.
    Result<Database> other = Database::open(layout().mainFile());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other.value().execute(QStringLiteral("BEGIN EXCLUSIVE")));
    DataFileRules rules;
    rules.path = [this](DatabaseKind kind) {
        return kind == DatabaseKind::Main ? layout().mainFile() : QString();
    };
    // SQLite waits this long for a lock before giving up; 50 ms keeps the expected failure quick.
    rules.options.busyTimeoutMs = 50;
    filerDataFiles().setRules(rules);
    EXPECT_EQ(CurrentDB(), nullptr);
    EXPECT_TRUE(m_ui.calls().empty());
    // As no message is shown, lastOpenError is where a caller can learn why the handle is null.
    EXPECT_EQ(dbErrorKind(filerDataFiles().lastOpenError(DatabaseKind::Main)), DbErrorKind::FileLocked);
    ASSERT_TRUE(other.value().execute(QStringLiteral("ROLLBACK")));
    // A failed open is not remembered as final: once the lock is gone, the next call tries again
    // and succeeds.
    EXPECT_NE(CurrentDB(), nullptr);
}

TEST_F(FilerDataFiles, ClearingTheWorkTablesEmptiesThoseBeginningYyExceptTheFavouritesCache)
{
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    // YYUpper is there to check letter case. SQLite's LIKE ignores case for ASCII letters, so a
    // plain LIKE 'yy%' would pick it up as well.
    for (const char *sql : {"INSERT INTO yyEmailFolder (EmailFolderID) VALUES (1)",
                            "INSERT INTO yyEmailFolderEmail (EmailFolderID, EmailID) VALUES (1, 2)",
                            "INSERT INTO yyEmail_List (EmailID) VALUES (3)",
                            "INSERT INTO yyFile (FolderName) VALUES ('a')",
                            "CREATE TABLE YYUpper (x)", "INSERT INTO YYUpper VALUES (1)"})
        ASSERT_TRUE(work->execute(QString::fromLatin1(sql)));
    zClear_yyTables();
    // Three tables are emptied. yyEmailFolder keeps its row as the favourites cache, YYUpper
    // because its prefix is in capitals, and the yx tables because they hold the fixed direction
    // and status rows, 2 and 3 of them.
    const std::pair<const char *, qint64> expected[] = {
        {"yyEmailFolder", 1}, {"yyEmailFolderEmail", 0}, {"yyEmail_List", 0}, {"yyFile", 0},
        {"YYUpper", 1},       {"yxInOut", 2},            {"yxFiledStatus", 3}};
    for (const auto &[table, rows] : expected)
        EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong(), rows)
            << table;
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerDataFiles, CompactionKeepsTheDataLeavesTheTemplateCleanAndClosesTheWorkDatabase)
{
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(work->execute(QStringLiteral("INSERT INTO yyEmailFolder (EmailFolderID, CompanyName) VALUES (4, 'Kept Ltd')")));
    // 2000 rows of 300 characters put about 600,000 bytes into the file. Deleting them afterwards
    // only marks their pages as free, which gives the compaction something to give back.
    ASSERT_TRUE(work->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO yyFile (FolderName) SELECT printf('%0300d', i) FROM n")));
    zClear_yyTables();
    // Measured after the clearing, so that a smaller size later can only come from the compaction
    // and not from the deletion.
    const qint64 before = QFileInfo(workFile()).size();

    zCompact_TempDB(false);
    // The handle is closed by the compaction, so the pointer in work must not be used from here
    // on.
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Work), nullptr);
    EXPECT_LT(QFileInfo(workFile()).size(), before);
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT CompanyName FROM yyEmailFolder")), QVariant(QStringLiteral("Kept Ltd")));
    EXPECT_EQ(valueIn(workTemplate(), QStringLiteral("SELECT COUNT(*) FROM yyEmailFolder")).toLongLong(), 0);
    EXPECT_EQ(valueIn(workTemplate(), QStringLiteral("SELECT COUNT(*) FROM yyFile")).toLongLong(), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
    EXPECT_EQ(shown(UiCallKind::StatusShow), QStringList{QStringLiteral("Compacting local tables...")});
    EXPECT_FALSE(m_ui.statusVisible());

    // The next use opens the compacted file, and a statement from another handle reaches it.
    EXPECT_EQ(DB_Email_Execute(QStringLiteral("UPDATE work.yyEmailFolder SET JobNo = 'J1'")), 1);
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT JobNo FROM yyEmailFolder")), QVariant(QStringLiteral("J1")));
    EXPECT_NE(TempDB(), nullptr);
}

TEST_F(FilerDataFiles, CompactionAsksFirstWhenToldAndDoesNothingOnNo)
{
    ASSERT_NE(TempDB(), nullptr);
    // The answer has to be queued before the call, since the question is put and answered inside
    // it.
    m_ui.queueConfirm(false);
    zCompact_TempDB(true);
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Compact Temp File (") + workFile() + QStringLiteral("). "));
    // A compaction that runs closes this handle, so finding it still cached shows that the refusal
    // came before any work was done.
    EXPECT_NE(filerDataFiles().cached(DatabaseKind::Work), nullptr);
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(FilerDataFiles, ACompactionThatFailsIsReportedAndLeavesTheWorkDatabaseInPlace)
{
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(work->execute(QStringLiteral("INSERT INTO yyEmailFolder (CompanyName) VALUES ('Kept Ltd')")));
    // Something in the way of the compacted copy.
    ASSERT_TRUE(QDir().mkpath(workFile() + QStringLiteral(".compact/in-the-way")));
    zCompact_TempDB(false);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT CompanyName FROM yyEmailFolder")), QVariant(QStringLiteral("Kept Ltd")));
    // The status display has to be taken down on the failing path too, or it would stay on the
    // screen after the error.
    EXPECT_FALSE(m_ui.statusVisible());
}

} // namespace
} // namespace zym::test
