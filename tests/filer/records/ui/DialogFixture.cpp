// DialogFixture: the real dialogs driven by scripts, and the user's focus moves.
#include "tests/filer/records/ui/DialogFixture.h"

#include "filer/core/Globals.h"
#include "filer/records/ui/frmCoCo_Edit.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmEmail_Extra.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"

#include <QApplication>
#include <QFocusEvent>

namespace zym::test {

namespace {

// Lets code under test open real record dialogs without a user to close them. DialogFixture::SetUp
// installs m_driven as the current RecordDialogs, whose show notes each request in calls and, for
// the kinds it knows, builds the dialog here. The dialog is shown without blocking, handed to the
// test's script if there is one, and closed if the script left it open. The remaining helpers
// imitate focus moves and read combo boxes.
template <typename Dialog>
void drive(const std::function<void(QDialog &)> &script)
{
    Dialog dialog;
    dialog.show();
    if (script)
        script(dialog);
    if (dialog.isVisible())
        dialog.close();
}

} // namespace

// The request is noted before the dialog is built, so the text holds the globals as the caller
// left them, after beforeOpening has run. Company 12 in mode 2 gives "company(12, mode 2, modal)".
// The modal flag goes into the text alone.
void DrivenDialogs::show(RecordDialog dialog, bool modal)
{
    const QString how = modal ? QStringLiteral("modal") : QStringLiteral("modeless");
    if (beforeOpening)
        beforeOpening();
    switch (dialog) {
    case RecordDialog::Company:
        calls << QStringLiteral("company(%1, mode %2, %3)").arg(gnCurCompanyID).arg(gnEditMode).arg(how);
        drive<frmCompany_Edit>(company);
        return;
    case RecordDialog::Contact:
        calls << QStringLiteral("contact(%1, %2)").arg(gnCurCompanyContactID).arg(how);
        drive<frmCoCo_Edit>(contact);
        return;
    case RecordDialog::Job:
        calls << QStringLiteral("job(%1, mode %2)").arg(gnCurJobID).arg(gnEditMode);
        drive<frmJob_Edit>(job);
        return;
    case RecordDialog::Group:
        calls << QStringLiteral("group(%1)").arg(gnEditGroupID);
        drive<frmGroup_Edit>(group);
        return;
    case RecordDialog::EmailExtra:
        calls << QStringLiteral("extra");
        drive<frmEmail_Extra>(extra);
        return;
    case RecordDialog::User:
        calls << QStringLiteral("user(%1, %2)").arg(gnEditUserIDNo).arg(how);
        drive<frmUser_Edit>(user);
        return;
    default:
        calls << QStringLiteral("other");
        return;
    }
}

void DialogFixture::SetUp()
{
    RecordsFixture::SetUp();
    RecordDialogs::setCurrent(&m_driven);
}

// These four values are the ones expectOpenWithTheScreenAsItWas checks, so change both together.
void DialogFixture::showTheEmailsNotAllocated()
{
    gnListMode = 1;
    gnSelFiledStatusID = 3;
    gnFilter_CompanyID = 0;
    gnFilter_JobID = 0;
}

// A failed ASSERT leaves this helper but not the calling test. The message needs only to begin
// with the given text.
void DialogFixture::expectOpenWithTheScreenAsItWas(const QWidget &dialog, const QString &said)
{
    EXPECT_TRUE(dialog.isVisible());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().startsWith(said)) << errors.first().toStdString();
    EXPECT_TRUE(m_screen.calls.isEmpty()) << m_screen.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gnSelFiledStatusID, 3);
    EXPECT_EQ(gnFilter_CompanyID, 0);
    EXPECT_EQ(gnFilter_JobID, 0);
}

// sendEvent delivers at once, so the control's handlers have run when this returns, whether or not
// the window is active.
void DialogFixture::enter(QWidget *control)
{
    QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(control, &event);
}

void DialogFixture::leave(QWidget *control)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &event);
}

// Entering comes first because a list may be filled on focus. A text not found gives index -1,
// which clears the selection.
void DialogFixture::choose(QComboBox *combo, const QString &text)
{
    enter(combo);
    combo->setCurrentIndex(combo->findText(text));
    leave(combo);
}

QStringList DialogFixture::entries(const QComboBox *combo)
{
    QStringList found;
    for (int i = 0; i < combo->count(); ++i)
        found << QStringLiteral("%1=%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return found;
}

QString DialogFixture::selected(const QComboBox *combo) { return combo->currentIndex() < 0 ? QString() : combo->currentText(); }

} // namespace zym::test
