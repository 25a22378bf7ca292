// Tests of the Param table access: types from names, reading, adding once and writing values of every kind.
#include "common/ParamStore.h"

#include "common/ValueHelpers.h"
#include "tests/common/DataFixture.h"

namespace zym::test {
namespace {

// Checks how rows of the Param table are typed, added, read and written, working on a test
// database. The ParamStore functions are handed the database from mainData(), while the table is
// prepared and inspected with plain SQL beside them. A row has to be added by appendIfMissing
// before writeValue can fill it, since a write never makes one. The user and time stamped on a new
// row come from audit(), which fixes both so that they can be compared.
class ParamStoreTest : public DataFixture {
protected:
    Database &mainData()
    {
        // A failed opening ends the program, because the method must return a reference and a
        // fatal GoogleTest assertion works only in functions returning void.
        Result<Database *> opened = m_registry.handle(DatabaseKind::Main);
        if (!opened)
            std::abort();
        return *opened.value();
    }
    AuditRules audit() const
    {
        AuditRules rules;
        rules.userIdNo = [] { return qint64(6); };
        rules.clock = [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); };
        return rules;
    }
    qint64 rowsNamed(const QString &name)
    {
        return valueIn(DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name}).toLongLong();
    }
};

TEST_F(ParamStoreTest, TheTypeComesFromTheNameAndDateWins)
{
    struct Case {
        const char *name;
        int type;
        int precision;
    };
    // "Date" anywhere in the name decides first, so DateOfStartID gets 8 despite its ending. After
    // that only the ending counts: ID gives 4 and YN gives 1. CompanyID_Internal has its ID in the
    // middle and falls through to 10 with precision 255.
    const Case cases[] = {
        {"CompanyID", 4, 0},
        {"FileToJobYN", 1, 0},
        {"ActivateStaffGroupYN", 1, 0},
        {"ImportDateTime_LastCheck", 8, 0},
        {"EmailActionLink_StartDate", 8, 0},
        {"DateOfStartID", 8, 0},
        {"LastDateYN", 8, 0},
        {"updatedateYN", 1, 0},     // "date" in small letters is no date
        {"CompanyID_Internal", 10, 255},
        {"DocPathJob", 10, 255},
        {"CompanyId", 10, 255},     // case counts
        {"", 10, 255},
    };
    for (const Case &c : cases) {
        const auto [type, precision] = ParamStore::typeFromName(QString::fromLatin1(c.name));
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(precision, c.precision) << c.name;
    }
}

TEST_F(ParamStoreTest, ANameWithoutARowReadsAsNoneAndIsAddedOnceTypedAndStamped)
{
    // The result has two layers: the outer one tells whether the read worked, the inner one
    // whether the name has a row. A row with a Null value is a third case, checked at the end of
    // this test.
    EXPECT_FALSE(ParamStore::read(mainData(), QStringLiteral("FileToJobYN")).value().has_value());
    EXPECT_TRUE(ParamStore::appendIfMissing(mainData(), QStringLiteral("FileToJobYN"), audit()).value());
    // False is no failure here: it says that the name, compared without case, already has its row.
    EXPECT_FALSE(ParamStore::appendIfMissing(mainData(), QStringLiteral("filetojobyn"), audit()).value());
    EXPECT_EQ(rowsNamed(QStringLiteral("FileToJobYN")), 1);

    Database own = openOwn(DatabaseKind::Main);
    const QVariantMap row = own.query(QStringLiteral("SELECT * FROM Param")).value().first();
    EXPECT_EQ(row.value("ParamDataTypeID").toInt(), 1);
    EXPECT_EQ(row.value("ParamDataTypePrecision").toInt(), 0);
    // toInt() gives 0 for Null as well, so this check is what shows that a real 0 was stored.
    EXPECT_FALSE(row.value("ParamDataTypePrecision").isNull());
    EXPECT_TRUE(row.value("ParamValue").isNull());
    EXPECT_EQ(row.value("OwnCompanyID").toInt(), 0);
    EXPECT_EQ(row.value("CreatedByUserID").toInt(), 6);
    EXPECT_EQ(row.value("CreatedTS"), QVariant(QStringLiteral("2024-01-02 03:04:05")));

    const std::optional<QVariant> value = ParamStore::read(mainData(), QStringLiteral("FILETOJOBYN")).value();
    // Asserted because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(isNullValue(*value));
}

TEST_F(ParamStoreTest, AnEmptyNameIsNeverAdded)
{
    // An empty name counts as nothing to add, not as an error: the result still holds a value, and
    // that value is false.
    EXPECT_FALSE(ParamStore::appendIfMissing(mainData(), QString(), audit()).value());
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM Param")).toLongLong(), 0);
}

TEST_F(ParamStoreTest, ValuesOfEveryKindAreStoredAsTextAndReadBack)
{
    struct Case {
        QVariant value;
        QString stored;
    };
    const Case cases[] = {
        {-1, QStringLiteral("-1")},
        {0, QStringLiteral("0")},
        {true, QStringLiteral("True")},
        {false, QStringLiteral("False")},
        {QStringLiteral("It's \"quoted\"; -- not SQL"), QStringLiteral("It's \"quoted\"; -- not SQL")},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1)), QStringLiteral("2024-02-29 23:59:01")},
        {nullValue(), QStringLiteral("")},
        {QVariant(), QStringLiteral("")},
    };
    // The quotes in the name and the "--" in one value show that both reach the table as data and
    // never as part of the statement.
    const QString name = QStringLiteral("O'Neil's \"odd\" setting");
    ASSERT_TRUE(ParamStore::appendIfMissing(mainData(), name, audit()).value());
    // Every case overwrites the same row, so a value left from the case before would show up: the
    // null after the date must read as empty text, not as the date.
    for (const Case &c : cases) {
        Result<qint64> changed = ParamStore::writeValue(mainData(), name, c.value);
        ASSERT_TRUE(changed) << changed.errorText().toStdString();
        // The result is the number of rows changed.
        EXPECT_EQ(changed.value(), 1);
        const std::optional<QVariant> read = ParamStore::read(mainData(), name).value();
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->toString(), c.stored) << c.stored.toStdString();
        EXPECT_FALSE(read->isNull()) << "an empty value is stored as an empty text, not as Null";
    }
}

TEST_F(ParamStoreTest, WritingANameWithoutARowChangesNothing)
{
    // Zero rows changed is a success, so a caller who needs the value stored must look at the
    // count and not only at the result's state.
    EXPECT_EQ(ParamStore::writeValue(mainData(), QStringLiteral("Missing"), 5).value(), 0);
    EXPECT_EQ(rowsNamed(QStringLiteral("Missing")), 0);
}

TEST_F(ParamStoreTest, AMemoSettingIsReadFromItsMemoField)
{
    // Type 12 makes the read take ParamValueMemo, even though ParamValue is filled too.
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO Param (ParamName, ParamValue, ParamValueMemo, ParamDataTypeID) "
                                             "VALUES ('Notes', 'short', 'the long text', 12)"));
    EXPECT_EQ(ParamStore::read(mainData(), QStringLiteral("Notes")).value()->toString(), QStringLiteral("the long text"));
    // The write leaves ParamValueMemo as it was, so the read after it still gives the long text.
    ASSERT_TRUE(ParamStore::writeValue(mainData(), QStringLiteral("Notes"), QStringLiteral("new")));
    EXPECT_EQ(ParamStore::read(mainData(), QStringLiteral("Notes")).value()->toString(), QStringLiteral("the long text"));
}

TEST_F(ParamStoreTest, WithoutAParamTableEveryStepFails)
{
    // A missing table is a failure of the result itself, unlike a missing row, which reads as no
    // value and writes as 0 rows changed.
    runIn(DatabaseKind::Main, QStringLiteral("DROP TABLE Param"));
    EXPECT_FALSE(ParamStore::read(mainData(), QStringLiteral("X")));
    EXPECT_FALSE(ParamStore::appendIfMissing(mainData(), QStringLiteral("X"), audit()));
    EXPECT_FALSE(ParamStore::writeValue(mainData(), QStringLiteral("X"), 1));
}

} // namespace
} // namespace zym::test
