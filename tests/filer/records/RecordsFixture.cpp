// RecordsFixture: the stand-ins put in place and taken away, and looking at the main file from outside.
#include "tests/filer/records/RecordsFixture.h"

#include "filer/core/Globals.h"

namespace zym::test {

void ScriptedDialogs::show(RecordDialog dialog, bool modal)
{
    const QString how = modal ? QStringLiteral("modal") : QStringLiteral("modeless");
    switch (dialog) {
    case RecordDialog::Company:
        calls << QStringLiteral("company(%1, mode %2, %3)").arg(gnCurCompanyID).arg(gnEditMode).arg(how);
        if (company)
            company();
        return;
    case RecordDialog::Contact:
        calls << QStringLiteral("contact(%1, %2)").arg(gnCurCompanyContactID).arg(how);
        if (contact)
            contact();
        return;
    case RecordDialog::Job:
        calls << QStringLiteral("job(%1, mode %2)").arg(gnCurJobID).arg(gnEditMode);
        if (job)
            job();
        return;
    case RecordDialog::Group:
        calls << QStringLiteral("group(%1)").arg(gnEditGroupID);
        if (group)
            group();
        return;
    case RecordDialog::EmailExtra:
        calls << QStringLiteral("extra");
        if (extra)
            extra();
        return;
    // Other dialogs have no script but still leave an entry, so an unexpected one shows up in
    // calls.
    default:
        calls << QStringLiteral("other");
        return;
    }
}

void RecordsFixture::SetUp()
{
    FilerWorkFixture::SetUp();
    m_user = addLoggedOnUser();
    // Level 1 has administrator rights in the dialog tests; tests of lower rights set their own
    // level. Edit mode 2 is also what a dialog is expected to leave after a save.
    gnUserLevelID = 1;
    gnEditMode = 2;
    m_previousScreen = FilingScreenLink::setCurrent(&m_screen);
    m_previousDialogs = RecordDialogs::setCurrent(&m_dialogs);
    m_previousOpener = DesktopOpener::setCurrent(&m_opener);
}

void RecordsFixture::TearDown()
{
    DesktopOpener::setCurrent(m_previousOpener);
    RecordDialogs::setCurrent(m_previousDialogs);
    FilingScreenLink::setCurrent(m_previousScreen);
    FilerWorkFixture::TearDown();
}

QVariant RecordsFixture::mainValue(const QString &sql, const QVariantList &binds) const
{
    return valueIn(layout().mainFile(), sql, binds);
}

qint64 RecordsFixture::mainCount(const QString &sql, const QVariantList &binds) const
{
    return mainValue(sql, binds).toLongLong();
}

void RecordsFixture::runInMain(const QString &sql, const QVariantList &binds) const { runIn(layout().mainFile(), sql, binds); }

void RecordsFixture::setParam(const QString &name, const QVariant &value)
{
    // Removing the old row first is what lets an invalid value mean no row at all.
    runInMain(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
    if (value.isValid()) {
        // A failed ASSERT leaves only this function; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(m_office.setParam(name, value).ok());
    }
}

void RecordsFixture::addListLine(qint64 emailId, const QString &contactName, const QString &address)
{
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, ContactName, ContactEmailAddress) VALUES (?, ?, ?)"),
              {emailId, contactName, address});
}

} // namespace zym::test
