// The record dialogs on a screen of 800 by 600 (the offscreen platform set to that size): each opens
// within the screen, and every button of it is on the screen.
#include "filer/core/Globals.h"
#include "filer/records/ui/frmCoCo_Edit.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmEmail_Edit.h"
#include "filer/records/ui/frmEmail_Extra.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "filer/records/ui/frmMailboxGroup_Edit.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"
#include "filer/records/ui/frmzmtStaffGroup_Edit.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zym::test {
namespace {

// Adds a company, a contact and an e-mail and makes them the current records, so that dialogs
// reading those globals have something to show.
class SmallScreen : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        const qint64 company = m_office.addCompany(QStringLiteral("Acme"), QString(), 0, QString()).value();
        const qint64 contact =
            m_office.addContact(company, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@acme.test")).value();
        gnCurEmailID = static_cast<qint32>(addEmail({.contactId = contact, .subject = QStringLiteral("Quay works"),
                                                     .address = QStringLiteral("kim@acme.test"),
                                                     .uniqueId = QStringLiteral("entry-1")}));
        gnCurCompanyID = static_cast<qint32>(company);
        gnCurCompanyContactID = static_cast<qint32>(contact);
    }
};

TEST_F(SmallScreen, EveryRecordDialogOpensWithinTheScreenWithAllItsButtonsOnIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Stops the test on another screen size, since on a larger one the checks below could pass
    // without proving anything about 800 by 600.
    ASSERT_EQ(screen.size(), QSize(800, 600)) << "the test's screen is set by its platform configuration";
    // Holds functions that make the dialogs, not the dialogs themselves, so each is built in its
    // own turn and is gone before the next.
    const std::vector<std::pair<const char *, std::function<QDialog *()>>> dialogs{
        {"frmEmail_Edit", [] { return new frmEmail_Edit; }},
        {"frmCompany_Edit", [] { return new frmCompany_Edit; }},
        {"frmCoCo_Edit", [] { return new frmCoCo_Edit; }},
        {"frmJob_Edit", [] { return new frmJob_Edit; }},
        {"frmGroup_Edit", [] { return new frmGroup_Edit; }},
        {"frmEmail_Extra", [] { return new frmEmail_Extra; }},
        {"frmMailbox_Edit", [] { return new frmMailbox_Edit; }},
        {"frmMailboxGroup_Edit", [] { return new frmMailboxGroup_Edit; }},
        {"frmUser_Edit", [] { return new frmUser_Edit; }},
        {"frmzmtStaffGroup_Edit", [] { return new frmzmtStaffGroup_Edit; }},
    };
    for (const auto &[name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        // Lets the pending show and layout events run, so that the positions read below are the
        // final ones.
        QApplication::processEvents();
        // The frame geometry counts the window's title bar and borders too, where the platform
        // gives it any.
        EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
            << name << " opens at " << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        // Searches all levels of children, and takes in check boxes and radio buttons as well as
        // push buttons.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            // Leaves out buttons that are hidden themselves or lie in a hidden part of the dialog,
            // as nobody could click them.
            if (!button->isVisibleTo(dialog.get()))
                continue;
            // A button's own position is relative to its parent, so it is turned into screen
            // coordinates first. On a screen starting at 0,0, a button 30 high whose top is at 580
            // ends at 609, past the last row, 599, and fails.
            const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(screen.contains(shown)) << name << ": " << button->objectName().toStdString();
        }
        dialog->close();
    }
}

} // namespace
} // namespace zym::test
