// TreeFixture: the CRM rows, written through the office builder and from outside.
#include "tests/filer/lists/TreeFixture.h"

#include "filer/core/Globals.h"

namespace zym::test {

// Fills a fresh office with the small CRM that the tree tests count on, after the base set-up has
// run. Groups, companies, contacts, jobs and staff groups are added through the office builder,
// and each id is checked because later rows and the tests refer to rows by number. Direct SQL then
// adds a second group, the deactivated and completed states and the job without a company. Last,
// the supplier and prospect group ids are put into the globals shared with the code under test. A
// new row belongs at the end of its kind, or the ids after it shift.
void TreeFixture::SetUp()
{
    FilerWorkFixture::SetUp();
    gsImgFolder = QStringLiteral("Folder");
    gsImgNode = gsImgFolder;

    // ASSERT leaves only this lambda, so SetUp goes on after a wrong id, but the failure is
    // recorded with the builder's error text.
    const auto must = [](const Result<qint64> &made, qint64 expected) {
        ASSERT_TRUE(made) << made.errorText().toStdString();
        ASSERT_EQ(made.value(), expected);
    };
    must(m_office.addGroup(QStringLiteral("Client"), 1), 1);
    must(m_office.addGroup(QStringLiteral("Supplier"), 2), 2);
    must(m_office.addGroup(QStringLiteral("Prospect"), 3), 3);
    // Companies 1 and 2 share a name and differ in their second text, so code that tells companies
    // apart by name would mix them up.
    must(m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 1, QString()), 1);
    must(m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme 2"), 1, QString()), 2);
    must(m_office.addCompany(QStringLiteral("Bolt Supplies"), QStringLiteral("Bolt"), 2, QString()), 3);
    must(m_office.addCompany(QStringLiteral("Dormant Co"), QStringLiteral("Dormant"), 1, QString()), 4);
    must(m_office.addCompany(QStringLiteral("Peak Prospects"), QStringLiteral("Peak"), 3, QString()), 5);
    must(m_office.addCompany(QStringLiteral("O'Brien & Sons"), QStringLiteral("OBrien"), 2, QString()), 6);
    // Contact 1 belongs to company 5 and contact 2 to company 1, so a contact id used as a company
    // id leads to the wrong company.
    must(m_office.addContact(5, QStringLiteral("Ann"), QStringLiteral("Adams"), QStringLiteral("ann@peak.test")), 1);
    must(m_office.addContact(1, QStringLiteral("Bob"), QStringLiteral("Brown"), QStringLiteral("bob@acme.test")), 2);
    must(m_office.addContact(2, QStringLiteral("Cat"), QStringLiteral("Cole"), QStringLiteral("cat@acme2.test")), 3);
    must(m_office.addContact(5, QStringLiteral("Dan"), QStringLiteral("Dean"), QStringLiteral("dan@peak.test")), 4);
    must(m_office.addContact(5, QStringLiteral("Eve"), QStringLiteral("Evans"), QString()), 5);
    must(m_office.addJob(QStringLiteral("100"), QStringLiteral("New Wing"), 1), 1);
    must(m_office.addJob(QStringLiteral("101"), QStringLiteral("Roof"), 2), 2);
    must(m_office.addJob(QStringLiteral("102"), QStringLiteral("Old Hall"), 1), 3);
    must(m_office.addJob(QString(), QStringLiteral("Sketch"), 1), 4);
    must(m_office.addJob(QStringLiteral("103"), QStringLiteral("Roof"), 3), 5);
    // Added with company 0; the update further down turns that into NULL.
    must(m_office.addJob(QStringLiteral("104"), QStringLiteral("Loose"), 0), 6);
    must(m_office.addJob(QStringLiteral("105"), QStringLiteral("Dormant job"), 4), 7);
    must(m_office.addStaffGroup(QStringLiteral("Admin"), QString()), 1);
    must(m_office.addStaffGroup(QStringLiteral("Architecture"), QStringLiteral("ARC")), 2);
    must(m_office.addStaffGroup(QStringLiteral("Engineering"), QStringLiteral("ENG")), 3);

    const QString main = layout().mainFile();
    // Bolt was added in group 2, so this row puts it in two groups at once.
    runIn(main, QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID) VALUES (3, 1)"));
    runIn(main, QStringLiteral("UPDATE Company SET DeactivatedYN = 1 WHERE CompanyID = 4"));
    runIn(main, QStringLiteral("UPDATE CompanyContact SET DeactivatedYN = 1 WHERE CompanyContactID = 4"));
    runIn(main, QStringLiteral("UPDATE Job SET JobStatusID = 3 WHERE JobID = 3"));
    runIn(main, QStringLiteral("UPDATE Job SET CompanyID = NULL WHERE JobID = 6"));

    // These must match the ids the groups were given above.
    gnGroupID_Supplier = 2;
    gnGroupID_Prospect = 3;
}

QString TreeFixture::lines(std::initializer_list<const char *> texts)
{
    QStringList all;
    for (const char *text : texts)
        all << QString::fromUtf8(text);
    // There is no line break after the last text, and an empty list gives an empty string.
    return all.join(QLatin1Char('\n'));
}

QStringList TreeFixture::takeErrors()
{
    // Copied before the reset, which clears the record that shown() reads.
    const QStringList errors = shown(UiCallKind::Error);
    m_ui.reset();
    return errors;
}

} // namespace zym::test
