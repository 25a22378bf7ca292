// Tests of the agent's Param access: reading with its retries, adding typed rows, and writing that never loses a value.
#include "agent/core/AgentParams.h"

#include "common/ValueHelpers.h"
#include "tests/agent/core/AgentFixture.h"

#include <QFile>
#include <QtEndian>

namespace zym::test {
namespace {

// Reads and writes settings through the agent's Param calls, then looks behind them with plain SQL
// and at the database file's header. Reading a missing name adds its row, either at once or,
// inside a ParamAddsTogether, when the outermost scope closes. A value given to Set_Param_Held
// waits for the next write, a read of its name or Param_WriteHeld. Counting commits before and
// after a step shows whether writes were joined, so the order in which the counts are taken
// matters.
class AgentParams : public AgentFixture {
protected:
    // Gives an empty map when there is no such row, from which every column reads as 0 or empty
    // text; tests that must tell a missing row from an empty value also ask rows().
    QVariantMap row(const QString &name)
    {
        Result<QList<QVariantMap>> rows = mainDb().query(QStringLiteral("SELECT * FROM Param WHERE ParamName = ?"), {name});
        EXPECT_TRUE(rows.ok());
        return rows.ok() && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    }
    int rows(const QString &name)
    {
        return mainValue(QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name}).toInt();
    }
    // The main file's change counter: one more for every commit that wrote to it.
    quint32 commits()
    {
        QFile file(layout().mainFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // SQLite keeps the counter big-endian in bytes 24 to 27 of the file, so 28 bytes are
        // enough. In WAL mode it does not rise with each commit, so these counts need a rollback
        // journal.
        const QByteArray header = file.read(28);
        return header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0;
    }
    // Reads the column directly, because Get_Param would first write a held value and so hide
    // whether it was still waiting.
    QString stored(const QString &name) { return row(name).value(QStringLiteral("ParamValue")).toString(); }
};

TEST_F(AgentParams, AMissingNameIsAddedTypedAndReadsAsNull)
{
    struct Case {
        const char *name;
        int type;
        int precision;
    };
    // The type follows from the name: YN at the end gives 1, ID at the end gives 4, and other
    // names give 10 with precision 255. A Date anywhere in the name gives 8 and goes before YN, as
    // LastDateYN shows; UserIDNo does not end in ID and so gets 10.
    const Case cases[] = {
        {"FolderNameX", 10, 255}, {"OwnCompanyID", 4, 0}, {"AutoFileYN", 1, 0},
        {"ImportDateTime_LastCheck", 8, 0}, {"UserIDNo", 10, 255}, {"LastDateYN", 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_TRUE(isNullValue(Get_Param(name)));
        EXPECT_EQ(rows(name), 1);
        EXPECT_EQ(row(name).value(QStringLiteral("ParamDataTypeID")).toInt(), c.type);
        EXPECT_EQ(row(name).value(QStringLiteral("ParamDataTypePrecision")).toInt(), c.precision);
        // The second read finds the row that the first one added: still Null, and no second row.
        EXPECT_TRUE(isNullValue(Get_Param(name)));
        EXPECT_EQ(rows(name), 1);
    }
    EXPECT_EQ(uiCallCount(), 0);
}

// Names read for the first time while a ParamAddsTogether is open read as Null at once and get
// their rows, typed, in one commit when the outermost scope closes; a value written meanwhile is
// kept.
TEST_F(AgentParams, NamesReadInsideAScopeAreAddedInOneCommitAtItsEnd)
{
    Set_Param(QStringLiteral("KnownYN"), QStringLiteral("True"));
    // Taken after KnownYN is stored, so that its commit is not counted.
    const quint32 before = commits();
    quint32 beforeEnd = 0;
    {
        ParamAddsTogether together;
        // FirstMissingYN is read twice while it has no row; it must still end up with a single
        // row.
        for (const char *name : {"FirstMissingYN", "SecondMissingID", "ThirdMissingDate", "FirstMissingYN"})
            EXPECT_TRUE(isNullValue(Get_Param(QString::fromLatin1(name)))) << name;
        EXPECT_EQ(valueText(Get_Param(QStringLiteral("KnownYN"))), QStringLiteral("True"));
        {
            ParamAddsTogether inner;
            EXPECT_TRUE(isNullValue(Get_Param(QStringLiteral("FourthMissing"))));
        }
        // Closing the inner scope writes nothing: its name passes to the outer scope and waits
        // with the others.
        EXPECT_EQ(commits(), before);
        EXPECT_EQ(rows(QStringLiteral("FirstMissingYN")), 0);
        EXPECT_EQ(rows(QStringLiteral("FourthMissing")), 0);
        // Written inside the scope, a name read before gets its row and value at once.
        Set_Param(QStringLiteral("ThirdMissingDate"), QStringLiteral("2026-12-14 09:00:00"));
        EXPECT_EQ(stored(QStringLiteral("ThirdMissingDate")), QStringLiteral("2026-12-14 09:00:00"));
        // Taken after the write inside the scope, so the one commit expected next is that of the
        // closing scope alone.
        beforeEnd = commits();
    }
    // Three names were still waiting: FirstMissingYN, SecondMissingID and FourthMissing.
    // ThirdMissingDate already has its row, and adding it again would double it or lose its value.
    EXPECT_EQ(commits(), beforeEnd + 1);
    const struct {
        const char *name;
        int type;
    } added[] = {{"FirstMissingYN", 1}, {"SecondMissingID", 4}, {"ThirdMissingDate", 8}, {"FourthMissing", 10}};
    for (const auto &a : added) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(rows(QString::fromLatin1(a.name)), 1);
        EXPECT_EQ(row(QString::fromLatin1(a.name)).value(QStringLiteral("ParamDataTypeID")).toInt(), a.type);
    }
    EXPECT_EQ(stored(QStringLiteral("ThirdMissingDate")), QStringLiteral("2026-12-14 09:00:00"));
    // A scope whose names all have rows writes nothing.
    {
        ParamAddsTogether together;
        // This name has a row without a value. It reads as Null just like a missing name, but must
        // not be queued for adding.
        EXPECT_TRUE(isNullValue(Get_Param(QStringLiteral("SecondMissingID"))));
    }
    EXPECT_EQ(commits(), beforeEnd + 1);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentParams, ANameThatCannotBeAddedCostsThreeLookups)
{
    // The trigger makes every insert into Param fail while reads still work, so each lookup finds
    // no row and fails to add one.
    mainExec(QStringLiteral("CREATE TRIGGER no_params BEFORE INSERT ON Param BEGIN SELECT RAISE(ABORT, 'locked by policy'); END"));
    EXPECT_TRUE(isEmptyValue(Get_Param(QStringLiteral("NewSetting"))));
    const QStringList errors = shown(UiCallKind::Error);
    // One error for each attempt: the retries end after three, and Get_Param then returns an empty
    // value instead of trying on.
    ASSERT_EQ(errors.size(), 3);
    for (const QString &error : errors)
        EXPECT_TRUE(error.startsWith(QStringLiteral("Table: Param.  ")) && error.contains(QStringLiteral("locked by policy")))
            << error.toStdString();
}

TEST_F(AgentParams, ValuesAreReadAsStored)
{
    ASSERT_TRUE(office().setParam(QStringLiteral("DocPathJob"), QStringLiteral("/srv/jobs")).ok());
    // Both value columns are filled here, and Get_Param must return the memo text rather than the
    // short one.
    mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue, ParamValueMemo, ParamDataTypeID) VALUES ('Notes', 'short', 'the long text', 12)"));
    EXPECT_EQ(Get_Param(QStringLiteral("DocPathJob")), QVariant(QStringLiteral("/srv/jobs")));
    EXPECT_EQ(Get_Param(QStringLiteral("docpathjob")), QVariant(QStringLiteral("/srv/jobs"))); // names compare without case
    EXPECT_EQ(Get_Param(QStringLiteral("Notes")), QVariant(QStringLiteral("the long text")));
}

TEST_F(AgentParams, SetParamStoresAlsoANameWithoutARow)
{
    struct Case {
        const char *name;
        QVariant value;
        QString stored;
    };
    // The quote and the SQL words must be stored as plain text, the number 150 becomes the text
    // "150", and a null value gives a row that reads as empty text.
    const Case cases[] = {
        {"OutlookFolder_Inbox_Junk", QStringLiteral("Junk E-mail"), QStringLiteral("Junk E-mail")},
        {"ActionNote", QStringLiteral("Action'; DROP TABLE Param; --"), QStringLiteral("Action'; DROP TABLE Param; --")},
        {"RowLimitID", 150, QStringLiteral("150")},
        {"EmptyValue", QVariant(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        Set_Param(name, c.value);
        EXPECT_EQ(rows(name), 1);
        EXPECT_EQ(row(name).value(QStringLiteral("ParamValue")).toString(), c.stored);
        EXPECT_EQ(valueText(Get_Param(name)), c.stored);
    }
    // A second write changes the value of the one row.
    Set_Param(QStringLiteral("RowLimitID"), 200);
    EXPECT_EQ(rows(QStringLiteral("RowLimitID")), 1);
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("RowLimitID"))), QStringLiteral("200"));

    // An empty name is ignored without a message, and no row is added for it.
    Set_Param(QString(), QStringLiteral("x"));
    EXPECT_EQ(rows(QString()), 0);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentParams, AValueWrittenByAnotherProgramIsSeenAtOnce)
{
    Set_Param(QStringLiteral("ImportDateTime_LastCheck"), QStringLiteral("2026-12-01 08:00:00"));
    // Changes the row without going through Set_Param, so Get_Param passes only if it reads the
    // table again instead of answering with the value written before.
    mainExec(QStringLiteral("UPDATE Param SET ParamValue = '2026-12-14 09:00:00' WHERE ParamName = 'ImportDateTime_LastCheck'"));
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("ImportDateTime_LastCheck"))), QStringLiteral("2026-12-14 09:00:00"));
}

TEST_F(AgentParams, AHeldValueIsStoredInTheCommitOfTheNextWrite)
{
    const QString check = QStringLiteral("ImportDateTime_LastCheck");
    const QString last = QStringLiteral("ImportDateTime_Last");
    // Both rows exist, as in an office that has run before.
    Set_Param(check, QStringLiteral("2026-12-01 08:00:00"));
    Set_Param(last, QStringLiteral("2026-12-01 08:00:01"));

    // Counted once both rows exist, so adding a row cannot be mistaken for the commit that stores
    // the values.
    const quint32 before = commits();
    Set_Param_Held(check, QStringLiteral("2026-12-14 09:00:00"));
    EXPECT_EQ(commits(), before);
    EXPECT_EQ(stored(check), QStringLiteral("2026-12-01 08:00:00"));
    Set_Param(last, QStringLiteral("2026-12-14 09:00:05"));
    // One commit carries both values: the held one goes along with the write of the other name.
    EXPECT_EQ(commits(), before + 1);
    EXPECT_EQ(stored(check), QStringLiteral("2026-12-14 09:00:00"));
    EXPECT_EQ(stored(last), QStringLiteral("2026-12-14 09:00:05"));
    // Nothing is left held to be written again.
    Param_WriteHeld();
    // With nothing held, Param_WriteHeld makes no commit.
    EXPECT_EQ(commits(), before + 1);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentParams, AHeldValueIsNeverLost)
{
    // Written when its step ends without a further write; written before its name is read; and
    // a name without a row gets one.
    const QString name = QStringLiteral("ImportDateTime_LastCheck");
    // The name has no row yet, so Param_WriteHeld has to add one and not merely update.
    Set_Param_Held(name, QStringLiteral("2026-12-14 09:00:00"));
    Param_WriteHeld();
    EXPECT_EQ(rows(name), 1);
    EXPECT_EQ(stored(name), QStringLiteral("2026-12-14 09:00:00"));

    Set_Param_Held(name, QStringLiteral("2026-12-14 10:00:00"));
    EXPECT_EQ(valueText(Get_Param(name)), QStringLiteral("2026-12-14 10:00:00"));
    // Shows that the read above really wrote the held value to the table and did not just answer
    // from memory.
    EXPECT_EQ(stored(name), QStringLiteral("2026-12-14 10:00:00"));

    EXPECT_EQ(uiCallCount(), 0);
}

} // namespace
} // namespace zym::test
