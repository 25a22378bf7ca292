// Tests of the company and contact routines: finding or adding a company with its group rows, contacts made from an e-mail's sender, the new-company rules.
#include "filer/records/CompanyMethods.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/RecordsFixture.h"

namespace zym::test {
namespace {

// Runs the company and contact routines on the fixture's data files and reads the rows back with
// SQL to see what was stored. The routines also report through globals such as gnEditMode,
// gnCurCompanyID and gfCancelledYN, so several tests set a global to the opposite value first and
// check it afterwards. Messages and dialogs are recorded by m_ui and m_dialogs; a lambda put in
// m_dialogs.company plays the user and answers by setting a global. The name rules need no data
// and run as plain tests without the fixture.
class CompanyRoutines : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_suppliers = m_office.addGroup(QStringLiteral("Supplier"), 20).value();
        // The path is written straight into the group's row, so a new company of this group has a
        // value to take over as its DocBasePath.
        runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = ? WHERE GroupID = ?"),
                  {documents() + QStringLiteral("Suppliers"), m_suppliers});
    }

    qint64 m_suppliers = 0;
};

TEST_F(CompanyRoutines, ANewCompanyGetsItsGroupRowsAndPathTogether)
{
    // An add has to leave mode 1 in place; the second call further down finds the same company and
    // has to turn it to 2.
    gnEditMode = 1;
    // The apostrophe would end a quoted SQL string early, so reading the name back whole shows
    // that it reaches the table as a value.
    const qint32 id = Company_FindOrAdd(static_cast<qint32>(m_suppliers), QStringLiteral("O'Brien & Sons"));
    ASSERT_NE(id, 0);
    EXPECT_EQ(gnCurCompanyID, id);
    EXPECT_EQ(gnEditMode, 1);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {id}).toString(),
              QStringLiteral("O'Brien & Sons"));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT DocBasePath FROM Company WHERE CompanyID = ?"), {id}).toString(),
              documents() + QStringLiteral("Suppliers"));
    EXPECT_EQ(mainCount(QStringLiteral("SELECT GroupID_Primary FROM Company WHERE CompanyID = ?"), {id}), m_suppliers);
    // isNull() tells a folder name that was not set from one stored as an empty text; a new
    // company must have the former.
    EXPECT_TRUE(mainValue(QStringLiteral("SELECT CompanyFolderName FROM Company WHERE CompanyID = ?"), {id}).isNull());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT CreatedByUserID FROM Company WHERE CompanyID = ?"), {id}), m_user);
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ? AND GroupID = ?"),
                        {id, m_suppliers}),
              1);

    // The same name in other letters is the same company, now edited.
    EXPECT_EQ(Company_FindOrAdd(static_cast<qint32>(m_suppliers), QStringLiteral("o'brien & SONS")), id);
    EXPECT_EQ(gnEditMode, 2);
    // The count covers the whole table, so a second row under the other spelling would show here
    // even if the call had returned the first id.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Company")), 1);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CompanyRoutines, ACompanyWithoutGroupHasNoGroupRowValueAndNoPath)
{
    // Group 0 means no group. The company is still made, and it still gets one CompanyGroup row,
    // whose GroupID is null.
    const qint32 id = Company_FindOrAdd(0, QStringLiteral("Loose Ends"));
    ASSERT_NE(id, 0);
    EXPECT_TRUE(mainValue(QStringLiteral("SELECT GroupID FROM CompanyGroup WHERE CompanyID = ?"), {id}).isNull());
    // Needed beside the null check above: the count proves that the row exists and that the null
    // is its value, not the lack of a row.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {id}), 1);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT DocBasePath FROM Company WHERE CompanyID = ?"), {id}).toString(), QString());
}

TEST_F(CompanyRoutines, AFailedGroupRowLeavesNoCompanyBehind)
{
    // SQLite refuses each insert into CompanyGroup from here on, while Company itself stays
    // writable. The company and its group row must therefore stand or fall together: the call
    // returns 0, and the count of companies is 0 as well.
    runInMain(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CompanyGroup BEGIN SELECT RAISE(ABORT, 'no groups'); END"));
    EXPECT_EQ(Company_FindOrAdd(static_cast<qint32>(m_suppliers), QStringLiteral("Half Made")), 0);
    EXPECT_EQ(gnCurCompanyID, 0);
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Company")), 0);
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    // Only the start of the message is checked, the part that names the table, so the wording of
    // the database's own error may vary.
    EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(QStringLiteral("Table: CompanyGroup.  ")));
}

TEST_F(CompanyRoutines, ContactsFromAnEmailsSender)
{
    // Two companies, because the known contact belongs to Other while every call below passes
    // Acme. Only so can the test tell the contact's own company from the one passed in.
    const qint64 acme = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), 0, QString()).value();
    const qint64 other = m_office.addCompany(QStringLiteral("Other"), QStringLiteral("Other"), 0, QString()).value();
    const qint64 known = m_office.addContact(other, QStringLiteral("Kim"), QStringLiteral("Known"),
                                             QStringLiteral("kim@other.test")).value();
    // This contact has no address. The last case has none either and must still add a contact, so
    // an empty address may not count as a match.
    m_office.addContact(acme, QStringLiteral("No"), QStringLiteral("Address"), QString()).value();
    // One sender as it stands in the e-mail list. With existing set, the address is already known
    // and no row may be added; first and last are the names the contact must have afterwards.
    struct Case {
        const char *name;
        QString sender;
        QString address;
        bool existing;
        QString first;
        QString last;
    };
    // A new contact's name is split at the first blank: "Mary Ann O'Neill" gives "Mary" and "Ann
    // O'Neill". A single word becomes the last name. A blank in first place leaves the first name
    // empty and the rest, "Bob Smith", as the last name. Commas and double quotes are kept, so
    // "Smith, Jo" gives "Smith," and "Jo". A known address is matched without regard to case or
    // outer blanks.
    const Case cases[] = {
        {"a known address, other case and blanks", QStringLiteral("Kim Known"), QStringLiteral(" KIM@other.test "), true,
         QStringLiteral("Kim"), QStringLiteral("Known")},
        {"three words and an apostrophe", QStringLiteral("Mary Ann O'Neill"), QStringLiteral("mary@acme.test"), false,
         QStringLiteral("Mary"), QStringLiteral("Ann O'Neill")},
        {"one word", QStringLiteral("Reception"), QStringLiteral("desk@acme.test"), false, QString(),
         QStringLiteral("Reception")},
        {"a leading blank", QStringLiteral(" Bob Smith"), QStringLiteral("bob@acme.test"), false, QString(),
         QStringLiteral("Bob Smith")},
        {"last name first", QStringLiteral("Smith, Jo"), QStringLiteral("jo@acme.test"), false, QStringLiteral("Smith,"),
         QStringLiteral("Jo")},
        {"no address at all", QStringLiteral("\"Quoted\" Name"), QString(), false, QStringLiteral("\"Quoted\""),
         QStringLiteral("Name")},
    };
    // Raised before use, so the cases run on e-mails 101 to 106 and each has a list line of its
    // own.
    qint64 emailId = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++emailId;
        addListLine(emailId, c.sender, c.address);
        // Set to 1 in each turn, so that the 2 expected below comes from this call, whether the
        // contact was found or added.
        gnEditMode = 1;
        // Counted anew in each turn, as the contacts pile up: two at the start, still two after
        // the known address, then one more with each of the other five cases.
        const qint64 before = mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyContact"));
        const qint32 contact = Contact_AddFromEmail(static_cast<qint32>(emailId), static_cast<qint32>(acme));
        ASSERT_NE(contact, 0);
        EXPECT_EQ(gnCurCompanyContactID, contact);
        EXPECT_EQ(gnEditMode, 2);
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyContact")), before + (c.existing ? 0 : 1));
        if (c.existing) {
            EXPECT_EQ(contact, known);
            // A contact found keeps its own company.
            EXPECT_EQ(mainCount(QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {contact}),
                      other);
        } else {
            // The address is stored as given. In the case without one, toString() yields an empty
            // text for a null as well, so either form passes.
            EXPECT_EQ(mainValue(QStringLiteral("SELECT Email FROM CompanyContact WHERE CompanyContactID = ?"), {contact})
                          .toString(),
                      c.address);
            EXPECT_EQ(mainCount(QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {contact}),
                      acme);
        }
        EXPECT_EQ(mainValue(QStringLiteral("SELECT FirstName FROM CompanyContact WHERE CompanyContactID = ?"), {contact})
                      .toString(),
                  c.first);
        EXPECT_EQ(mainValue(QStringLiteral("SELECT LastName FROM CompanyContact WHERE CompanyContactID = ?"), {contact})
                      .toString(),
                  c.last);
        // The e-mail's work-list line carries the contact and the company passed in, marked changed.
        EXPECT_EQ(listField(emailId, QStringLiteral("CompanyContactID")).toLongLong(), contact);
        EXPECT_EQ(listField(emailId, QStringLiteral("CompanyID")).toLongLong(), acme);
        EXPECT_EQ(listField(emailId, QStringLiteral("fUpdatedYN")).toInt(), 1);
        // Each case ends with a different contact, so exactly one list line may hold it; a second
        // would mean that another e-mail's line was changed too.
        EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmailFolder WHERE CompanyContactID = ?"),
                          {contact})
                      .toInt(),
                  1);
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(CompanyRoutines, AContactThatCannotBeMadeCancels)
{
    // Inserts into CompanyContact fail from here on, which makes the call take its failure path:
    // it returns 0, sets gfCancelledYN and shows one error.
    runInMain(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CompanyContact BEGIN SELECT RAISE(ABORT, 'full'); END"));
    addListLine(7, QStringLiteral("Ann Other"), QStringLiteral("ann@other.test"));
    // Cleared first, so that the true checked below can only come from the failed call.
    gfCancelledYN = false;
    EXPECT_EQ(Contact_AddFromEmail(7, 0), 0);
    EXPECT_TRUE(gfCancelledYN);
    EXPECT_EQ(gnEditMode, 2);
    // The list line was added without a contact and must stay so: a failed add may not leave an id
    // behind in it.
    EXPECT_TRUE(listField(7, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(CompanyRoutines, AContactsFieldIsSetAsTextOrNumber)
{
    const qint64 acme = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), 0, QString()).value();
    const qint64 contact = m_office.addContact(0, QStringLiteral("Di"), QStringLiteral("Arcy"), QStringLiteral("di@x.test")).value();
    // The last argument says whether the value is text: false for the number here, true for the
    // name on the next line. That name holds both kinds of quote, and both must arrive unchanged.
    Contact_SetField(static_cast<qint32>(contact), QStringLiteral("CompanyID"), acme, false);
    Contact_SetField(static_cast<qint32>(contact), QStringLiteral("LastName"), QStringLiteral("D'Arcy \"Jr\""), true);
    EXPECT_EQ(mainCount(QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {contact}), acme);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT LastName FROM CompanyContact WHERE CompanyContactID = ?"), {contact}).toString(),
              QStringLiteral("D'Arcy \"Jr\""));
    // Setting a field also records the user who changed the contact, though the caller passes no
    // user.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT LastUpdatedBYUserID FROM CompanyContact WHERE CompanyContactID = ?"), {contact}),
              m_user);
    // A field name is never taken from outside as SQL.
    Contact_SetField(static_cast<qint32>(contact), QStringLiteral("LastName = 'x', FirstName"), QStringLiteral("y"), true);
    // Pasted into an UPDATE, that field name would set LastName to 'x' and FirstName to 'y'.
    // FirstName still being "Di", together with a single error, shows that the call was refused
    // and reported.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT FirstName FROM CompanyContact WHERE CompanyContactID = ?"), {contact}).toString(),
              QStringLiteral("Di"));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST(CompanyNames, NameProposedForANewCompany)
{
    // A fixed time makes the proposed name predictable: 9 March 2024, 08:05 becomes 090324_0805,
    // day first and with two digits for each part.
    const QDateTime now(QDate(2024, 3, 9), QTime(8, 5));
    // A single quote at either end is dropped, even when its partner is missing, while one inside
    // the name stays, as in O'Brien. When nothing is left, as with an empty contact or just two
    // quotes, the name is the placeholder with the time stamp.
    const struct {
        QString contact;
        QString name;
    } cases[] = {
        {QStringLiteral("'Jo Bloggs'"), QStringLiteral("Jo Bloggs")},
        {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
        {QStringLiteral("'Quoted"), QStringLiteral("Quoted")},
        {QString(), QStringLiteral("<CompanyName>_090324_0805")},
        {QStringLiteral("''"), QStringLiteral("<CompanyName>_090324_0805")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Getx_NewCompanyName(c.contact, now), c.name) << c.contact.toStdString();
}

TEST(CompanyNames, NameFromAnEmailAddress)
{
    // The name is the text between the @ and the next dot, its first letter made a capital, so
    // mail.acme.com gives "Mail", not "Acme". Without a dot, or with nothing before it, the result
    // is empty. Without an @ the text is read from its start, and a dot in first place does not
    // end it: ".acme.com" gives ".acme".
    const struct {
        QString address;
        QString name;
    } cases[] = {
        {QStringLiteral("jo@acme.co.uk"), QStringLiteral("Acme")},
        {QStringLiteral("jo@mail.acme.com"), QStringLiteral("Mail")},
        {QStringLiteral("jo@localhost"), QString()},
        {QStringLiteral("jo@.com"), QString()},
        {QStringLiteral("acme.com"), QStringLiteral("Acme")},
        {QStringLiteral(".acme.com"), QStringLiteral(".acme")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Getx_CompanyNameFromEmail(c.address), c.name) << c.address.toStdString();
}

TEST_F(CompanyRoutines, NewCompanyNodesJoinTheirGroups)
{
    const qint64 client = m_office.addGroup(QStringLiteral("Client"), 10).value();
    const qint64 prospect = m_office.addGroup(QStringLiteral("Prospect"), 30).value();
    // NewCompany goes to the supplier group just as NewSupplier does. A key that has "New" only
    // further in, such as Com12NewJob, or not at all, gives 0, which means no group.
    const struct {
        QString key;
        qint64 group;
    } cases[] = {
        {QStringLiteral("NewClient"), client},       {QStringLiteral("NewProspect"), prospect},
        {QStringLiteral("NewSupplier"), m_suppliers}, {QStringLiteral("NewCompany"), m_suppliers},
        {QStringLiteral("Com12NewJob"), 0},          {QStringLiteral("Com12"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Getf_NewCompanyGroupID(c.key), c.group) << c.key.toStdString();
}

TEST_F(CompanyRoutines, ACompanyMadeFromANewCompanyNode)
{
    // The user saves the dialog under another name.
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("Jo Bloggs Ltd"); };
    // The row is added first, under the contact's name without its quotes, and the dialog is then
    // opened on it. The name the dialog leaves in gsEditCompanyName goes to the check passed as
    // last argument, which answers true when the tree already shows that name.
    NewCompany made = Company_AddFromNode(static_cast<qint32>(m_suppliers), QStringLiteral("'Jo Bloggs'"),
                                          [](const QString &name, qint32) { return name == QLatin1String("Taken"); });
    EXPECT_TRUE(made.kept);
    EXPECT_EQ(made.name, QStringLiteral("Jo Bloggs Ltd"));
    EXPECT_EQ(m_dialogs.calls, QStringList{QStringLiteral("company(%1, mode 1, modal)").arg(made.companyId)});
    // The lambda changes only the global and not the table, so the row keeps the name it was added
    // with while made.name holds the one from the dialog.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {made.companyId}).toString(),
              QStringLiteral("Jo Bloggs"));
    // The dialog was opened in mode 1, as its recorded call shows; afterwards the mode must be 2,
    // with the new company as the current one.
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_EQ(gnCurCompanyID, made.companyId);

    // A name the tree shows already: reported, not kept, the row stays.
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("Taken"); };
    made = Company_AddFromNode(static_cast<qint32>(m_suppliers), QStringLiteral("Someone"),
                               [](const QString &name, qint32) { return name == QLatin1String("Taken"); });
    EXPECT_FALSE(made.kept);
    EXPECT_TRUE(gfNewRecordDiscardedYN);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Company already exists! New Record cancelled!")});
    // companyId is filled in even when kept is false, so a caller can still reach the row that
    // stays behind.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Company WHERE CompanyID = ?"), {made.companyId}), 1);

    // A dialog left with Cancel keeps nothing and says nothing.
    m_dialogs.company = [] { gfNewRecordDiscardedYN = true; };
    // No name check is passed here: a cancelled dialog must work without one.
    made = Company_AddFromNode(static_cast<qint32>(m_suppliers), QStringLiteral("Gone"), nullptr);
    EXPECT_FALSE(made.kept);
    // The single error is the one from the case before, as m_ui is not reset in between; the
    // cancel itself adds none.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

} // namespace
} // namespace zym::test
