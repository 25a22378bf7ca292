// Tests of the data-file registry: cached handles, the attached files under their schema names, release and compaction.
#include "common/DataFileRegistry.h"

#include "common/DataSchemas.h"
#include "platform/db/Transaction.h"
#include "tests/common/DataFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym::test {
namespace {

class DataFileRegistryTest : public DataFixture {
protected:
    Database &handle(DatabaseKind kind)
    {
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
    const QMap<DatabaseKind, qint64> rows{
        {DatabaseKind::Main, 4}, {DatabaseKind::Email, 0}, {DatabaseKind::Action, 0}, {DatabaseKind::Work, 2}};
    for (DatabaseKind own : kAllDatabaseKinds) {
        Database &db = handle(own);
        for (const auto &[kind, table] : tables) {
            Result<QVariant> count = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table);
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
    runIn(DatabaseKind::Email,
          QStringLiteral("INSERT INTO Email (EmailID, EmailSubject) VALUES (5, 'Quote for ''Harbour'' works')"));
    Result<qint64> copied = handle(DatabaseKind::Email)
                                .execute(QStringLiteral("INSERT INTO work.yyEmail_List (EmailID, EmailSubject) "
                                                        "SELECT EmailID, EmailSubject FROM Email"));
    ASSERT_TRUE(copied) << copied.errorText().toStdString();
    EXPECT_EQ(copied.value(), 1);
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT EmailSubject FROM yyEmail_List WHERE EmailID = 5")),
              QVariant(QStringLiteral("Quote for 'Harbour' works")));
}

TEST_F(DataFileRegistryTest, AFileMissingWhenTheHandleOpensIsAttachedOnceItIsThere)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Action)));
    Database &db = handle(DatabaseKind::Main);
    EXPECT_FALSE(db.queryValue(QStringLiteral("SELECT COUNT(*) FROM action.Action")));
    // Attaching never makes an empty file in its place.
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Action)));

    makeFile(DatabaseKind::Action);
    Result<QVariant> count = handle(DatabaseKind::Main).queryValue(QStringLiteral("SELECT COUNT(*) FROM action.Action"));
    EXPECT_TRUE(count) << count.errorText().toStdString();
}

TEST_F(DataFileRegistryTest, AFileThatCannotBeOpenedIsAnErrorThatIsRememberedAndTheNextUseTriesAgain)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Main)));
    Result<Database *> failed = m_registry.handle(DatabaseKind::Main);
    ASSERT_FALSE(failed);
    EXPECT_EQ(dbErrorKind(failed.error()), DbErrorKind::CannotOpen);
    EXPECT_TRUE(m_registry.lastOpenError(DatabaseKind::Main).text.contains(filePath(DatabaseKind::Main)))
        << m_registry.lastOpenError(DatabaseKind::Main).text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Main)));

    makeFile(DatabaseKind::Main);
    EXPECT_TRUE(m_registry.handle(DatabaseKind::Main));
    EXPECT_TRUE(m_registry.lastOpenError(DatabaseKind::Main).text.isEmpty());
}

TEST_F(DataFileRegistryTest, AFileWithoutAPathIsAnErrorNamingTheFile)
{
    m_paths[DatabaseKind::Work] = QString();
    Result<Database *> failed = m_registry.handle(DatabaseKind::Work);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.errorText(), QStringLiteral("No work database is set"));
}

TEST_F(DataFileRegistryTest, ReleasingAFileClosesItsHandleAndTheOtherHandlesAttachItAgainFromTheNewPath)
{
    Database &email = handle(DatabaseKind::Email);
    ASSERT_TRUE(email.queryValue(QStringLiteral("SELECT COUNT(*) FROM work.yyFile")));
    handle(DatabaseKind::Work);

    m_paths[DatabaseKind::Work] = otherWorkFile();
    m_registry.release(DatabaseKind::Work);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Work), nullptr);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Email), &email);

    Result<QVariant> rows = handle(DatabaseKind::Email).queryValue(QStringLiteral("SELECT FolderName FROM work.yyFile"));
    ASSERT_TRUE(rows) << rows.errorText().toStdString();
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
        m_registry.release(DatabaseKind::Work);
        // Still the old file while the transaction lasts.
        EXPECT_EQ(email.queryValue(QStringLiteral("SELECT COUNT(*) FROM work.yyFile")).value().toLongLong(), 0);
        ASSERT_TRUE(txn.commit());
    }
    Result<QVariant> rows = handle(DatabaseKind::Email).queryValue(QStringLiteral("SELECT FolderName FROM work.yyFile"));
    ASSERT_TRUE(rows) << rows.errorText().toStdString();
    EXPECT_EQ(rows.value(), QVariant(QStringLiteral("other")));
}

TEST_F(DataFileRegistryTest, TheProgramPreparesAFileRightBeforeItIsOpened)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Work)));
    QStringList prepared;
    DataFileRules rules;
    rules.path = [this](DatabaseKind kind) { return m_paths.value(kind); };
    rules.beforeOpen = [this, &prepared](DatabaseKind kind, const QString &path) {
        prepared << path;
        if (kind == DatabaseKind::Work)
            makeFile(kind);
    };
    m_registry.setRules(rules);
    EXPECT_TRUE(m_registry.handle(DatabaseKind::Work));
    EXPECT_EQ(prepared, QStringList{filePath(DatabaseKind::Work)});
    // Attaching the file to other handles prepares nothing.
    handle(DatabaseKind::Email);
    EXPECT_EQ(prepared.size(), 2);
    EXPECT_EQ(prepared.last(), filePath(DatabaseKind::Email));
}

TEST_F(DataFileRegistryTest, ASeparateHandleIsNewEachTimeNotCachedAndAttachedLikeTheCachedOne)
{
    Database *cached = &handle(DatabaseKind::Main);
    Result<std::unique_ptr<Database>> separate = m_registry.openSeparate(DatabaseKind::Main);
    ASSERT_TRUE(separate) << separate.errorText().toStdString();
    EXPECT_NE(separate.value().get(), cached);
    EXPECT_EQ(m_registry.cached(DatabaseKind::Main), cached);
    EXPECT_TRUE(separate.value()->queryValue(QStringLiteral("SELECT COUNT(*) FROM email.zmtMailbox")));
}

TEST_F(DataFileRegistryTest, CompactionKeepsTheDataInASmallerFileAndLeavesTheHandleClosed)
{
    Database &work = handle(DatabaseKind::Work);
    ASSERT_TRUE(work.execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO yyFile (FolderName, FolderName_Part1) SELECT 'Folder ' || i, printf('%0200d', i) FROM n")));
    ASSERT_TRUE(work.execute(QStringLiteral("DELETE FROM yyFile WHERE rowid > 3")));
    const qint64 before = QFileInfo(filePath(DatabaseKind::Work)).size();

    const Status compacted = m_registry.compact(DatabaseKind::Work);
    ASSERT_TRUE(compacted) << compacted.errorText().toStdString();
    EXPECT_EQ(m_registry.cached(DatabaseKind::Work), nullptr);
    EXPECT_LT(QFileInfo(filePath(DatabaseKind::Work)).size(), before);
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work) + QStringLiteral(".compact")));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")),
              QVariant(QStringLiteral("Folder 1|Folder 2|Folder 3")));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT COUNT(*) FROM yxInOut")).toLongLong(), 2);
}

TEST_F(DataFileRegistryTest, AHandleThatHadTheCompactedFileAttachedSeesTheNewFile)
{
    Database &email = handle(DatabaseKind::Email);
    ASSERT_TRUE(email.execute(QStringLiteral("INSERT INTO work.yyFile (FolderName) VALUES ('kept')")));
    ASSERT_TRUE(m_registry.compact(DatabaseKind::Work));
    ASSERT_TRUE(handle(DatabaseKind::Email).execute(QStringLiteral("INSERT INTO work.yyFile (FolderName) VALUES ('after')")));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")),
              QVariant(QStringLiteral("kept|after")));
}

TEST_F(DataFileRegistryTest, CompactionThatCannotBeginLeavesTheFileAsItWas)
{
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('precious')"));
    // A folder in the way of the compacted copy: nothing can be written there.
    const QString inTheWay = filePath(DatabaseKind::Work) + QStringLiteral(".compact");
    ASSERT_TRUE(QDir().mkpath(inTheWay + QStringLiteral("/inside")));
    const QByteArray original = m_tmp.read(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work));

    const Status compacted = m_registry.compact(DatabaseKind::Work);
    EXPECT_FALSE(compacted);
    EXPECT_EQ(m_tmp.read(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work)), original);
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT FolderName FROM yyFile")), QVariant(QStringLiteral("precious")));
}

TEST_F(DataFileRegistryTest, ACompactedCopyLeftFromAnInterruptedRunIsReplaced)
{
    const QString leftOver = filePath(DatabaseKind::Work) + QStringLiteral(".compact");
    m_tmp.write(QStringLiteral("data/") + defaultFileName(DatabaseKind::Work) + QStringLiteral(".compact"), "half a file");
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('kept')"));
    ASSERT_TRUE(m_registry.compact(DatabaseKind::Work));
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT FolderName FROM yyFile")), QVariant(QStringLiteral("kept")));
}

TEST_F(DataFileRegistryTest, CompactingAMissingFileFailsAndMakesNoFile)
{
    ASSERT_TRUE(QFile::remove(filePath(DatabaseKind::Work)));
    EXPECT_FALSE(m_registry.compact(DatabaseKind::Work));
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work)));
    EXPECT_FALSE(QFileInfo::exists(filePath(DatabaseKind::Work) + QStringLiteral(".compact")));
}

} // namespace
} // namespace zym::test
