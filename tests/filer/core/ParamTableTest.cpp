// Tests of Get_Param, Set_Param and Param_Append on a real main data file: rows added by name, awkward names and values.
#include "filer/core/ParamTable.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerDataFixture.h"

#include "common/ValueHelpers.h"

#include <QFile>

namespace zym::test {
namespace {

// Checks the settings kept as rows of the Param table: reading, writing, the rows added on first
// use, and what is reported when the file or the table is gone. The tests go through Get_Param and
// Set_Param, then look at the table directly with the two helpers, which shows what was really
// stored apart from how it is read back. A name gets one row whatever its case, and that row's
// data type decides whether the value comes from ParamValue or from the memo field.
class FilerParamTable : public FilerDataFixture {
protected:
    qint64 rows(const QString &name)
    {
        return valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name}).toLongLong();
    }
    // Reads ParamValue past Get_Param, so a test can tell the stored text from what the getter
    // makes of it.
    QVariant stored(const QString &name)
    {
        return valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
    }
};

TEST_F(FilerParamTable, ReadingANameWithoutARowAddsOneTypedRowAndGivesNull)
{
    // The user has to exist before the first read, because the row which that read adds is stamped
    // with the user's number.
    const qint64 user = addLoggedOnUser();
    const QVariant first = Get_Param(QStringLiteral("ImportDateTime_LastCheckYN"));
    EXPECT_TRUE(isNullValue(first)) << first.toString().toStdString();
    EXPECT_EQ(rows(QStringLiteral("ImportDateTime_LastCheckYN")), 1);
    // The second read finds the row the first one added. It still gives null, as no value has been
    // set, and the count stays at 1.
    EXPECT_TRUE(isNullValue(Get_Param(QStringLiteral("ImportDateTime_LastCheckYN"))));
    EXPECT_EQ(rows(QStringLiteral("ImportDateTime_LastCheckYN")), 1);

    // A separate connection to the same file, so the row is seen as it was written and not through
    // the filer's own handle.
    Result<Database> own = Database::open(layout().mainFile());
    ASSERT_TRUE(own);
    const QVariantMap row = own.value()
                                .query(QStringLiteral("SELECT * FROM Param WHERE ParamName = 'ImportDateTime_LastCheckYN'"))
                                .value()
                                .first();
    // The type follows from the spelling of the name: this one gives 8, while "filetojobyn" in a
    // later test gives 10.
    EXPECT_EQ(row.value("ParamDataTypeID").toInt(), 8);
    EXPECT_EQ(row.value("ParamDataTypePrecision").toInt(), 0);
    EXPECT_EQ(row.value("CreatedByUserID").toLongLong(), user);
    EXPECT_EQ(row.value("LastUpdatedBYUserID").toLongLong(), user);
    EXPECT_FALSE(row.value("CreatedTS").toString().isEmpty());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerParamTable, AnEmptyNameAddsNoRowAndReadsAsNull)
{
    EXPECT_TRUE(isNullValue(Get_Param(QString(), 1, 1)));
    // Counts the whole table, so a row added under an empty or any other name would show.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param")).toLongLong(), 0);
}

TEST_F(FilerParamTable, AwkwardNamesAndValuesGoInAndComeBackAsTheyAre)
{
    const std::pair<QString, QVariant> cases[] = {
        {QStringLiteral("O'Neil's \"setting\""), QStringLiteral("It's \"done\"; DROP TABLE Param; --")},
        {QStringLiteral("DocPathJob"), QStringLiteral("/srv/jobs/O'Brien & Co/")},
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("injected?")},
        {QStringLiteral("Ünïcødé Name"), QStringLiteral("välue ✓")},
    };
    for (const auto &[name, value] : cases) {
        // Set_Param gives 0 when the value was stored. It also adds the row, since none of these
        // names exists yet.
        EXPECT_EQ(Set_Param(name, value), 0);
        EXPECT_EQ(Get_Param(name), value) << name.toStdString();
        EXPECT_EQ(rows(name), 1) << name.toStdString();
    }
    // Four names make four rows. The count also proves that the table outlived the value with DROP
    // TABLE in it, and that no odd name matched another's row.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param")).toLongLong(), 4);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerParamTable, NamesMatchWithoutRegardToCase)
{
    // The number -1 is stored as text and read back as the text "-1" under the other spelling.
    Set_Param(QStringLiteral("filetojobyn"), -1);
    EXPECT_EQ(Get_Param(QStringLiteral("FileToJobYN")), QVariant(QStringLiteral("-1")));
    // A third spelling changes the same row from "-1" to "0" instead of adding a second, so the
    // count below is 1.
    Set_Param(QStringLiteral("FILETOJOBYN"), 0);
    EXPECT_EQ(Get_Param(QStringLiteral("FileToJobYN")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param")).toLongLong(), 1);
    // The row keeps the spelling of its first use, and its type came from that spelling: the
    // name tests are case-sensitive, so this one is text.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT ParamName || '/' || ParamDataTypeID FROM Param")),
              QVariant(QStringLiteral("filetojobyn/10")));
}

TEST_F(FilerParamTable, ValuesAreStoredAsTheTextOfTheirKind)
{
    const std::pair<QVariant, QString> cases[] = {
        {-1, QStringLiteral("-1")},
        {qint64(1234567), QStringLiteral("1234567")},
        {true, QStringLiteral("True")},
        {QDate(2024, 7, 1), QStringLiteral("2024-07-01")},
        {nullValue(), QStringLiteral("")},
    };
    for (const auto &[value, text] : cases) {
        // The cases share one name, so each value overwrites the one before. Null comes last and
        // has to replace "2024-07-01" with an empty text, not merely leave a fresh row empty.
        Set_Param(QStringLiteral("HostedExchangeYN"), value);
        EXPECT_EQ(stored(QStringLiteral("HostedExchangeYN")), QVariant(text)) << text.toStdString();
        // Written and read back without any refresh.
        EXPECT_EQ(Get_Param(QStringLiteral("HostedExchangeYN")).toString(), text);
    }
}

TEST_F(FilerParamTable, TheSettingsGettersReadTheFlagsAsStored)
{
    // The flag getters read 0 as off and -1 as on, so flags have to be set as numbers.
    Set_Param(QStringLiteral("FileToJobYN"), 0);
    EXPECT_FALSE(prmGetf_FileToJobYN());
    Set_Param(QStringLiteral("FileToJobYN"), -1);
    EXPECT_TRUE(prmGetf_FileToJobYN());
    // A Boolean is stored as "True", which the number-form getters read as off.
    Set_Param(QStringLiteral("FileToCRMYN"), true);
    EXPECT_FALSE(prmGetf_FileToCRMYN());
    Set_Param(QStringLiteral("FileToCRMYN"), -1);
    EXPECT_TRUE(prmGetf_FileToCRMYN());
}

TEST_F(FilerParamTable, AMemoSettingIsReadFromItsMemoFieldAndSetParamDoesNotChangeIt)
{
    // The row is inserted by hand with different texts in the two value fields, so the result
    // tells which one was read. With type 12 it is the memo.
    runIn(layout().mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue, ParamValueMemo, ParamDataTypeID) "
                                              "VALUES ('HelpText', 'short', 'the long help', 12)"));
    EXPECT_EQ(Get_Param(QStringLiteral("HelpText")), QVariant(QStringLiteral("the long help")));
    Set_Param(QStringLiteral("HelpText"), QStringLiteral("new"));
    EXPECT_EQ(Get_Param(QStringLiteral("HelpText")), QVariant(QStringLiteral("the long help")));
    // Set_Param wrote to ParamValue, which a memo row is not read from; hence the unchanged result
    // above.
    EXPECT_EQ(stored(QStringLiteral("HelpText")), QVariant(QStringLiteral("new")));
}

TEST_F(FilerParamTable, SetParamFindsTheMainFileWhenTheGlobalIsEmpty)
{
    gsDataFile.clear();
    Set_Param(QStringLiteral("DocPathJob"), QStringLiteral("/jobs/"));
    // Set_Param worked out the path by itself and left it in the global, where later calls find
    // it.
    EXPECT_EQ(gsDataFile, layout().mainFile());
    EXPECT_EQ(stored(QStringLiteral("DocPathJob")), QVariant(QStringLiteral("/jobs/")));
}

TEST_F(FilerParamTable, WithoutTheMainFileAReadIsReportedAndEmpty)
{
    ASSERT_TRUE(QFile::remove(layout().mainFile()));
    const QVariant value = Get_Param(QStringLiteral("DocPathJob"));
    EXPECT_TRUE(isEmptyValue(value));
    const QString missing = QStringLiteral("Could not find file ") + layout().mainFile();
    // One failed read gives two reports in this order: the missing file, then the same text again
    // with Get_Param's name in front.
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{missing, QStringLiteral("Fn: Get_Param(). ") + missing}));
}

TEST_F(FilerParamTable, WithoutAParamTableNothingIsStoredAndTheReadIsEmpty)
{
    runIn(layout().mainFile(), QStringLiteral("DROP TABLE Param"));
    Set_Param(QStringLiteral("DocPathJob"), QStringLiteral("/jobs/"));
    const QStringList errors = shown(UiCallKind::Error);
    // Stops the test here on an empty list, since first() must not be called on one.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.first(), QStringLiteral("DB_Execute:- no such table: Param"));
    // Looked for anywhere in the list, because a failed Set_Param makes more than one report and
    // only the first has its place fixed.
    EXPECT_TRUE(errors.contains(QStringLiteral("Table: Param.  no such table: Param")));
    // Clears the reports of the write, so that the list below holds those of the read alone.
    m_ui.reset();
    EXPECT_TRUE(isEmptyValue(Get_Param(QStringLiteral("DocPathJob"))));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Fn: Get_Param(). no such table: Param")});
}

} // namespace
} // namespace zym::test
