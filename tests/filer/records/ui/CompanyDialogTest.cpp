// Tests of the company dialog and the life cycle every record dialog shares: loading, Save, Cancel, the close box, Escape, the mode-1 delete.
#include "filer/records/ui/frmCompany_Edit.h"

#include "filer/core/Globals.h"
#include "filer/records/CompanyMethods.h"
#include "common/GroupSwitches.h"
#include "filer/records/ui/FormBinding.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>

namespace zym::test {
namespace {

// Drives the company dialog through its boxes and buttons and checks the rows, the global flags
// and the calls made to the main screen. The fixture has a listed group with a document path, a
// group kept out of the list, and one company whose ID is put in gnCurCompanyID, from which a new
// dialog takes its record. Dialogs answer their callers through globals such as gfCancelledYN and
// gsEditCompanyName, so tests set these beforehand where an old value could pass for a result.
// Nested dialogs and confirmations are scripted in advance, so answers must be queued before the
// click that uses them.
class CompanyDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_clients = m_office.addGroup(QStringLiteral("Client"), 10).value();
        m_hidden = m_office.addGroup(QStringLiteral("Retired"), 90).value();
        // With SystemYN at 0 the group still exists and can be a company's primary group, but the
        // dialog's group list leaves it out.
        runInMain(QStringLiteral("UPDATE zmtGroup SET SystemYN = 0 WHERE GroupID = ?"), {m_hidden});
        // The path has no trailing slash. Tests below expect it as the company's path and as the
        // root under which the company's folder is opened.
        runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = ? WHERE GroupID = ?"),
                  {documents() + QStringLiteral("Clients"), m_clients});
        // The stored address differs from those typed or listed in the tests, so it is clear which
        // one ended up in the row.
        m_acme = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme Folder"), m_clients,
                                     QStringLiteral("stored@acme.test")).value();
        gnCurCompanyID = static_cast<qint32>(m_acme);
    }
    // Reads from the fixture's company only; tests that add another company query it by its own
    // ID.
    QVariant field(const QString &name) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM Company WHERE CompanyID = ?").arg(name), {m_acme});
    }

    qint64 m_clients = 0;
    qint64 m_hidden = 0;
    qint64 m_acme = 0;
};

TEST_F(CompanyDialog, OpensOnItsCompanySavesAndHandsTheNameBack)
{
    // The list mode comes back as the argument of zBuildTreeSOURCE(4) below, which shows that Save
    // rebuilds the tree for the list in use.
    gnListMode = 4;
    frmCompany_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Company Record"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->text(), QStringLiteral("Acme"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyFolderName"))->text(), QStringLiteral("Acme Folder"));
    // Each entry is compared as text and ID together, and the hidden group must be missing from
    // the list.
    EXPECT_EQ(entries(combo(dialog, QStringLiteral("cboGroupID_Primary"))), QStringList{QStringLiteral("Client=%1").arg(m_clients)});
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboGroupID_Primary"))), QStringLiteral("Client"));
    // No e-mail is current: the address box and its label are hidden and Company.Email is left alone.
    EXPECT_TRUE(edit(dialog, QStringLiteral("txtEmail"))->isHidden());
    EXPECT_TRUE(control<QLabel>(dialog, QStringLiteral("lblEmail"))->isHidden());
    EXPECT_TRUE(control<QPushButton>(dialog, QStringLiteral("cmdSetCoNameFromEmail"))->isHidden());
    EXPECT_FALSE(gfCancelledYN);

    // The ampersand and the apostrophe must survive both the SQL and the name handed back in the
    // global.
    edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("Acme & O'Brien"));
    // setText works on a hidden box too, so this proves that Save skips the address while no
    // e-mail is current, rather than merely finding it unchanged.
    edit(dialog, QStringLiteral("txtEmail"))->setText(QStringLiteral("typed@acme.test"));
    click(dialog, QStringLiteral("cmdSave"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(gfCancelledYN);
    EXPECT_EQ(gsEditCompanyName, QStringLiteral("Acme & O'Brien"));
    EXPECT_EQ(field(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme & O'Brien"));
    EXPECT_EQ(field(QStringLiteral("Email")).toString(), QStringLiteral("stored@acme.test"));
    // The exact list fixes the order as well: the tree is rebuilt first, then the list selection
    // is cleared.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(4)"), QStringLiteral("clearListSelection")}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(CompanyDialog, TheWaysOfClosing)
{
    const struct {
        const char *name;
        // Mode 2 is an existing company and mode 1 one just added. Only Cancel in mode 1 deletes
        // the row; in mode 2 it drops the edits and keeps the company.
        qint32 mode;
        std::function<void(frmCompany_Edit &)> close;
        bool saved;
        bool deleted;
    } cases[] = {
        {"Save", 2, [](frmCompany_Edit &d) { d.cmdSave_Click(); }, true, false},
        {"the close box", 2, [](frmCompany_Edit &d) { d.close(); }, true, false},
        {"Cancel of an existing company", 2, [](frmCompany_Edit &d) { d.cmdCancel_Click(); }, false, false},
        {"Escape", 2,
         [](frmCompany_Edit &d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // sendEvent delivers the key at once, so the dialog has already reacted when the call
             // returns and can be checked straight away.
             QApplication::sendEvent(&d, &escape);
         },
         false, false},
        {"Cancel of a company just added", 1, [](frmCompany_Edit &d) { d.cmdCancel_Click(); }, false, true},
        {"Save of a company just added", 1, [](frmCompany_Edit &d) { d.cmdSave_Click(); }, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gnEditMode = c.mode;
        // The case name makes each company name different, so Company_FindOrAdd adds a row every
        // time and does not find one left by an earlier case.
        gnCurCompanyID = Company_FindOrAdd(static_cast<qint32>(m_clients), QStringLiteral("New Co %1").arg(c.name));
        const qint32 id = gnCurCompanyID;
        // Cleared so that a true found afterwards was set by this dialog and not by the case
        // before.
        gfNewRecordDiscardedYN = false;
        // A marker value: after a cancelled dialog it must still be there, since only a save hands
        // a name back.
        gsEditCompanyName = QStringLiteral("before");
        {
            frmCompany_Edit dialog;
            dialog.show();
            edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("Edited"));
            c.close(dialog);
            EXPECT_FALSE(dialog.isVisible());
        }
        EXPECT_EQ(gfCancelledYN, !c.saved);
        // Despite its name, the flag is expected after every cancelled case, including those in
        // mode 2 where the record itself stays.
        EXPECT_EQ(gfNewRecordDiscardedYN, !c.saved);
        EXPECT_EQ(gsEditCompanyName, c.saved ? QStringLiteral("Edited") : QStringLiteral("before"));
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Company WHERE CompanyID = ?"), {id}), c.deleted ? 0 : 1);
        // The group row has to go with the company; otherwise a deleted company would leave a row
        // pointing at nothing.
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {id}), c.deleted ? 0 : 1);
        // A deleted company has no name to read, so the name is compared only where the row
        // remains.
        if (!c.deleted) {
            EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {id}).toString(),
                      c.saved ? QStringLiteral("Edited") : QStringLiteral("New Co %1").arg(c.name));
        }
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(CompanyDialog, AGroupDialogCancelledInsideDoesNotCancelTheCompany)
{
    // Mode 1 raises the stakes: if the group dialog's Cancel were taken for the company's, the new
    // company would be deleted.
    gnEditMode = 1;
    gnCurCompanyID = Company_FindOrAdd(static_cast<qint32>(m_clients), QStringLiteral("Brand New"));
    const qint32 id = gnCurCompanyID;
    // Set before the click, because the group dialog opens and is answered inside the click on
    // cmdEdit_Co.
    m_driven.group = [](QDialog &group) { static_cast<frmGroup_Edit &>(group).cmdCancel_Click(); };
    {
        frmCompany_Edit dialog;
        dialog.show();
        click(dialog, QStringLiteral("cmdEdit_Co"));
        EXPECT_EQ(m_driven.calls, QStringList{QStringLiteral("group(%1)").arg(m_clients)});
        EXPECT_TRUE(gfCancelledYN); // the group dialog's answer
        edit(dialog, QStringLiteral("txtCompanyFolderName"))->setText(QStringLiteral("Brand New Folder"));
        // Closing has to set gfCancelledYN afresh, as the shared flag still holds true from the
        // group dialog.
        dialog.close();
    }
    // Closed with its close box, the company dialog saved; the company is kept with its group.
    EXPECT_FALSE(gfCancelledYN);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyFolderName FROM Company WHERE CompanyID = ?"), {id}).toString(),
              QStringLiteral("Brand New Folder"));
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {id}), 1);
}

TEST_F(CompanyDialog, TheInternalCompanysNameIsLocked)
{
    const struct {
        QString name;
        bool locked;
    } cases[] = {{QStringLiteral("Internal"), true}, {QStringLiteral("internal"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        runInMain(QStringLiteral("UPDATE Company SET CompanyName = ? WHERE CompanyID = ?"), {c.name, m_acme});
        frmCompany_Edit dialog;
        dialog.show();
        EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->isEnabled(), !c.locked);
        // Disabling a box stops the user but not setText, so the text does change here and Save
        // itself must keep the locked name out of the row.
        edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("Renamed"));
        edit(dialog, QStringLiteral("txtDocBasePath"))->setText(QStringLiteral("/srv/internal"));
        click(dialog, QStringLiteral("cmdSave"));
        EXPECT_EQ(field(QStringLiteral("CompanyName")).toString(), c.locked ? c.name : QStringLiteral("Renamed"));
        // The lock covers the name alone; the path typed in the same dialog is saved in both
        // cases.
        EXPECT_EQ(field(QStringLiteral("DocBasePath")).toString(), QStringLiteral("/srv/internal"));
    }
}

TEST_F(CompanyDialog, TheCurrentEmailsAddress)
{
    // The list line and gnCurEmailID share the ID 31, which is how the dialog finds the address to
    // show.
    addListLine(31, QStringLiteral("Jo"), QStringLiteral("jo@mail.acme.test"));
    gnCurEmailID = 31;
    frmCompany_Edit dialog;
    dialog.show();
    QLineEdit *address = edit(dialog, QStringLiteral("txtEmail"));
    EXPECT_FALSE(address->isHidden());
    EXPECT_EQ(address->text(), QStringLiteral("jo@mail.acme.test"));
    click(dialog, QStringLiteral("cmdSetCoNameFromEmail"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->text(), QStringLiteral("Mail"));
    address->setText(QStringLiteral("jo@localhost"));
    click(dialog, QStringLiteral("cmdSetCoNameFromEmail"));
    // "localhost" has no dot and yields no name, so the name set by the previous click stays.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->text(), QStringLiteral("Mail"));
    dialog.close();
    // With an e-mail current, the address box is visible and its text is written to the company,
    // unlike in the first test.
    EXPECT_EQ(field(QStringLiteral("Email")).toString(), QStringLiteral("jo@localhost"));
}

TEST_F(CompanyDialog, AGroupOutsideTheListKeepsTheStoredGroup)
{
    runInMain(QStringLiteral("UPDATE Company SET GroupID_Primary = ? WHERE CompanyID = ?"), {m_hidden, m_acme});
    frmCompany_Edit dialog;
    dialog.show();
    // The stored group is not among the entries, so nothing is selected although the company does
    // have a group.
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboGroupID_Primary"))), QString());
    click(dialog, QStringLiteral("cmdEdit_Co"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Company ID selected!")});
    // The edit button stops at its message; no group dialog may open without a selected group.
    EXPECT_TRUE(m_driven.calls.isEmpty());
    click(dialog, QStringLiteral("cmdSave"));
    // An empty selection must not be written back as "no group", or merely opening and saving such
    // a company would lose its group.
    EXPECT_EQ(field(QStringLiteral("GroupID_Primary")).toLongLong(), m_hidden);
}

// A group chosen in the record of a company saved before changes its group rows as it changes its
// GroupID_Primary, as the record of a company just added does: the company leaves the group it had
// for the one chosen, keeps its other groups, and the start's working out of primary groups (from
// the group rows) leaves the group chosen. A group left as it was, or a save refused as another
// workstation changed the company's group meanwhile, changes neither.
TEST_F(CompanyDialog, AGroupChosenInTheRecordChangesTheCompanysGroupRowsToo)
{
    const qint64 suppliers = m_office.addGroup(QStringLiteral("Supplier"), 20).value();
    const qint64 prospects = m_office.addGroup(QStringLiteral("Prospect"), 30).value();
    // Gives the company's group IDs in ascending order, joined by commas. Without rows
    // group_concat returns NULL, which becomes an empty string.
    const auto groupRows = [this] {
        return mainValue(QStringLiteral("SELECT group_concat(GroupID) FROM (SELECT GroupID FROM CompanyGroup "
                                        "WHERE CompanyID = ? ORDER BY GroupID)"),
                         {m_acme})
            .toString();
    };
    // Joins the IDs in the order given, without sorting, so the cases must list them in ascending
    // order to match groupRows.
    const auto ids = [](std::initializer_list<qint64> groups) {
        QStringList text;
        for (const qint64 group : groups)
            text << QString::number(group);
        return text.join(QLatin1Char(','));
    };
    enum class Then { Save, ChangedElsewhere };
    const struct {
        const char *what;
        QList<qint64> rowsBefore; // the company's group rows; its primary group is Client
        const char *chosen;       // nullptr: the group left as it was
        Then then;
        qint64 primaryAfter;
        QString rowsAfter;
    } cases[] = {
        {"in its group alone", {m_clients}, "Supplier", Then::Save, suppliers, ids({suppliers})},
        {"in the chosen group already", {m_clients, suppliers}, "Supplier", Then::Save, suppliers, ids({suppliers})},
        {"in another group too", {m_clients, prospects}, "Supplier", Then::Save, suppliers, ids({suppliers, prospects})},
        {"without a group row", {}, "Supplier", Then::Save, suppliers, ids({suppliers})},
        {"the group left as it was", {m_clients}, nullptr, Then::Save, m_clients, ids({m_clients})},
        {"its group changed elsewhere meanwhile", {m_clients}, "Supplier", Then::ChangedElsewhere, prospects,
         ids({m_clients})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        // The rows are built anew for each case, as the one before may have replaced them.
        runInMain(QStringLiteral("DELETE FROM CompanyGroup WHERE CompanyID = ?"), {m_acme});
        for (const qint64 group : c.rowsBefore)
            runInMain(QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID) VALUES (?, ?)"), {m_acme, group});
        runInMain(QStringLiteral("UPDATE Company SET GroupID_Primary = ? WHERE CompanyID = ?"), {m_clients, m_acme});
        gnCurCompanyID = static_cast<qint32>(m_acme);
        gnEditMode = 2;
        {
            frmCompany_Edit dialog;
            dialog.show();
            if (c.chosen)
                choose(combo(dialog, QStringLiteral("cboGroupID_Primary")), QLatin1String(c.chosen));
            // The write falls between opening and saving, so the dialog still holds the old state
            // of the row. User 7 stands in for the other workstation.
            if (c.then == Then::ChangedElsewhere)
                runInMain(QStringLiteral("UPDATE Company SET GroupID_Primary = ?, LastUpdatedBYUserID = 7 WHERE CompanyID = ?"),
                          {prospects, m_acme});
            click(dialog, QStringLiteral("cmdSave"));
            if (c.then == Then::ChangedElsewhere) {
                EXPECT_TRUE(dialog.isVisible());
                // An ASSERT, because first() on an empty list is not allowed.
                ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
                EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(
                    QStringLiteral("Not saved, as someone else changed it after this window opened it:")))
                    << shown(UiCallKind::Error).first().toStdString();
                // A refused save leaves the dialog open. It is left by Cancel, since the close box
                // would try to save once more.
                click(dialog, QStringLiteral("cmdCancel"));
            } else {
                EXPECT_FALSE(dialog.isVisible());
                EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
            }
        }
        EXPECT_EQ(field(QStringLiteral("GroupID_Primary")).toLongLong(), c.primaryAfter);
        EXPECT_EQ(groupRows(), c.rowsAfter);
        // Recomputing is checked only where the chosen group's row is the only one. With several
        // rows the result would depend on how Update_PrimaryGroupID picks among them.
        if (c.then == Then::Save && c.rowsAfter == ids({c.primaryAfter})) {
            Update_PrimaryGroupID(0);
            EXPECT_EQ(field(QStringLiteral("GroupID_Primary")).toLongLong(), c.primaryAfter);
        }
    }
}

TEST_F(CompanyDialog, FolderNameAndPathFollowNameAndGroup)
{
    // Both fields must be empty at the start, because an empty folder name or path is filled in
    // without asking.
    runInMain(QStringLiteral("UPDATE Company SET CompanyFolderName = NULL, DocBasePath = NULL WHERE CompanyID = ?"), {m_acme});
    frmCompany_Edit dialog;
    dialog.show();
    QLineEdit *folder = edit(dialog, QStringLiteral("txtCompanyFolderName"));
    QLineEdit *path = edit(dialog, QStringLiteral("txtDocBasePath"));
    QComboBox *group = combo(dialog, QStringLiteral("cboGroupID_Primary"));

    leave(edit(dialog, QStringLiteral("txtCompanyName")));
    EXPECT_EQ(folder->text(), QStringLiteral("Acme"));
    edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("Acme Two"));
    leave(edit(dialog, QStringLiteral("txtCompanyName")));
    EXPECT_EQ(folder->text(), QStringLiteral("Acme")); // a folder name there is never changed

    leave(group);
    // The path filled in is the group's root alone; the company's folder name is not appended to
    // it.
    EXPECT_EQ(path->text(), documents() + QStringLiteral("Clients"));
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    path->setText(QStringLiteral("/somewhere"));
    // The answers are used in the order queued: the first time the box is left the overwrite is
    // declined, the second time it is accepted.
    m_ui.queueConfirm(false);
    m_ui.queueConfirm(true);
    leave(group);
    EXPECT_EQ(path->text(), QStringLiteral("/somewhere"));
    leave(group);
    EXPECT_EQ(path->text(), documents() + QStringLiteral("Clients"));
    EXPECT_EQ(shown(UiCallKind::Confirm),
              QStringList(2, QStringLiteral("Overwrite path with ") + documents() + QStringLiteral("Clients")));
}

TEST_F(CompanyDialog, BrowseOpensTheCompanysFolder)
{
    // Without a path of its own, the company falls back on its group's root.
    runInMain(QStringLiteral("UPDATE Company SET DocBasePath = NULL WHERE CompanyID = ?"), {m_acme});
    frmCompany_Edit dialog;
    dialog.show();
    click(dialog, QStringLiteral("lblBrowsePath"));
    // The group's root is made; the company's folder below it is opened.
    EXPECT_TRUE(QDir(documents() + QStringLiteral("Clients")).exists());
    // The opened folder is the group's root plus the company's folder name, with a slash at the
    // end.
    EXPECT_EQ(m_opener.opened(), QStringList{documents() + QStringLiteral("Clients/Acme Folder/")});
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(CompanyDialog, DeleteRefusesWhileContactsRemainAndElseDeletesAndCloses)
{
    gnListMode = 4;
    const qint64 contact = m_office.addContact(m_acme, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.test")).value();
    frmCompany_Edit dialog;
    dialog.show();
    // Three clicks follow: one declined, one confirmed but refused because of the contact, and one
    // confirmed after the contact is gone.
    m_ui.queueConfirm(false);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_TRUE(dialog.isVisible());
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_TRUE(dialog.isVisible());
    // One message in all: declining says nothing, and only the second click reaches the check for
    // contacts.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The company cannot be deleted: it still has 1 contact.")});

    runInMain(QStringLiteral("DELETE FROM CompanyContact WHERE CompanyContactID = ?"), {contact});
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_FALSE(dialog.isVisible());
    // The question comes before the check for contacts, so it is also asked for the deletion that
    // is then refused.
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList(3, QStringLiteral("Delete Company")));
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Company")), 0);
    // Neither of the first two clicks may touch the screen; only the deletion that succeeds
    // rebuilds the tree and clears the selection.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(4)"), QStringLiteral("clearListSelection")}));
}

TEST_F(CompanyDialog, TheListButtons)
{
    gnFilter_AgeDays = 30;
    {
        frmCompany_Edit dialog;
        // Cleared between construction and show(). The dialog must have kept its company's ID from
        // construction, and the list button puts that ID back into the global, as checked below.
        gnCurCompanyID = 0; // another dialog moved on meanwhile
        dialog.show();
        edit(dialog, QStringLiteral("txtCompanyFolderName"))->setText(QStringLiteral("Saved First"));
        click(dialog, QStringLiteral("cmdContactList"));
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(field(QStringLiteral("CompanyFolderName")).toString(), QStringLiteral("Saved First"));
    EXPECT_EQ(gnCurCompanyID, m_acme);
    EXPECT_EQ(gnListMode, 5);
    EXPECT_EQ(gsSortField, QStringLiteral("Email"));
    // The age filter goes back to the screen with its value of 30, and the search text is emptied
    // before the contact tree is built.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("setAgeDaysFiled(30)"), QStringLiteral("setSearchText()"),
                                           QStringLiteral("zBuildTreeSOURCE(5)")}));

    // Emptied so that the last call checked below belongs to the e-mail list.
    m_screen.calls.clear();
    {
        frmCompany_Edit dialog;
        dialog.show();
        click(dialog, QStringLiteral("cmdEmailList"));
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gnFilter_CompanyID, m_acme);
    EXPECT_EQ(m_screen.calls.last(), QStringLiteral("zSetLabels"));
    // Leaving by a list button counts as a save, so the caller must not see a cancelled dialog.
    EXPECT_FALSE(gfCancelledYN);
}

// A list button saves the record as Save does before the screen shows the list. Where that save is
// refused (another workstation changed the company after this dialog opened it, or a value the file
// system cannot hold), the dialog stays open with what the user typed, the reason said once, and
// the screen stays as it was: no list is shown behind a dialog still open with its unsaved change.
// The same button, once the save goes through (a second click after the news of the other change,
// or the value put right), saves and shows the list.
TEST_F(CompanyDialog, AListButtonWhoseSaveIsRefusedLeavesTheDialogOpenAndTheScreenAsItWas)
{
    enum class Refusal { ChangedElsewhere, FolderNameTooLong };
    const struct {
        const char *what;
        const char *button;
        Refusal refusal;
        const char *said;
        // The mode and the last screen call expected after the second click; the first click must
        // change neither.
        qint32 listModeAfter;
        const char *lastMove;
    } cases[] = {
        {"Contacts, the company changed elsewhere", "cmdContactList", Refusal::ChangedElsewhere,
         "Not saved, as someone else changed it after this window opened it:", 5, "zBuildTreeSOURCE(5)"},
        {"Contacts, a folder name too long", "cmdContactList", Refusal::FolderNameTooLong, "Not saved:\nCompany Folder: \"", 5,
         "zBuildTreeSOURCE(5)"},
        {"Email List, the company changed elsewhere", "cmdEmailList", Refusal::ChangedElsewhere,
         "Not saved, as someone else changed it after this window opened it:", 1, "zSetLabels"},
        {"Email List, a folder name too long", "cmdEmailList", Refusal::FolderNameTooLong, "Not saved:\nCompany Folder: \"", 1,
         "zSetLabels"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        m_screen.calls.clear();
        runInMain(QStringLiteral("UPDATE Company SET CompanyName = 'Acme', CompanyFolderName = 'Acme Folder' WHERE CompanyID = ?"),
                  {m_acme});
        gnCurCompanyID = static_cast<qint32>(m_acme);
        gnEditMode = 2;
        // Puts the screen into a known state before the dialog opens, which the check after the
        // refused click relies on.
        showTheEmailsNotAllocated();
        frmCompany_Edit dialog;
        dialog.show();
        QLineEdit *name = edit(dialog, QStringLiteral("txtCompanyName"));
        QLineEdit *folder = edit(dialog, QStringLiteral("txtCompanyFolderName"));
        name->setText(QStringLiteral("Acme Ltd"));
        if (c.refusal == Refusal::FolderNameTooLong)
            folder->setText(QString(300, QLatin1Char('N')));
        else
            runInMain(QStringLiteral("UPDATE Company SET CompanyName = 'Acme Holdings', LastUpdatedBYUserID = 7 WHERE CompanyID = ?"),
                      {m_acme});

        click(dialog, QLatin1String(c.button));
        expectOpenWithTheScreenAsItWas(dialog, QLatin1String(c.said));
        EXPECT_EQ(name->text(), QStringLiteral("Acme Ltd"));
        // The stored name differs by case, "Acme Holdings" after the other change and "Acme"
        // otherwise, so only the typed name is ruled out.
        EXPECT_NE(field(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Ltd"));

        if (c.refusal == Refusal::FolderNameTooLong)
            folder->setText(QStringLiteral("Acme Folder"));
        // After a change made elsewhere nothing is edited before this click: having been told
        // once, the user may save over the other name, and "Acme Holdings" becomes "Acme Ltd".
        click(dialog, QLatin1String(c.button));
        EXPECT_FALSE(dialog.isVisible());
        // Still the one message from the first click; the second adds none.
        EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
        EXPECT_EQ(field(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme Ltd"));
        EXPECT_EQ(gnListMode, c.listModeAfter);
        EXPECT_EQ(gnCurCompanyID, m_acme);
        // An ASSERT, because last() on an empty list is not allowed.
        ASSERT_FALSE(m_screen.calls.isEmpty());
        EXPECT_EQ(m_screen.calls.last(), QLatin1String(c.lastMove));
    }
}

} // namespace
} // namespace zym::test
