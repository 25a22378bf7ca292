// Tests of the allocation check: its question, the contacts it fills and its report.
#include "filer/options/OptionsActions.h"

#include "tests/filer/core/FilerWorkFixture.h"

namespace zym::test {
namespace {

class FilerCheckAndSet : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        FilerWorkFixture::SetUp();
        const qint64 acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
        m_ann = m_office.addContact(acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
        m_email = addEmail({.filedStatus = 1, .address = QStringLiteral("ann@acme.test")});
    }
    qint64 m_ann = 0;
    qint64 m_email = 0;
};

TEST_F(FilerCheckAndSet, AskedFirstItStopsOnNo)
{
    m_ui.queueConfirm(false);
    zCheckAndSetAllocations(true);
    EXPECT_EQ(shown(UiCallKind::Confirm), (QStringList{QStringLiteral("Check allocations for Ready To File emails, and set "
                                                                      "Company or Contact ID as necessary")}));
    EXPECT_TRUE(emailField(m_email, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FilerCheckAndSet, WithoutAskingItFillsTheContactsAndReportsTheCount)
{
    zCheckAndSetAllocations(false);
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    EXPECT_EQ(emailField(m_email, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("*** Check and Set Completed ***   Records Updated: 1")}));
}

} // namespace
} // namespace zym::test
