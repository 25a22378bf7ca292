// Tests of the dialog of a record added for it (a new company, a new job): Cancel and Escape take the record away only as it was added, whatever another workstation did meanwhile, and every way of saving stores what leaving the field being edited gives.
#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/records/CompanyMethods.h"
#include "filer/records/JobMethods.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace zym::test {
namespace {

class NewRecordDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_clients = m_office.addGroup(QStringLiteral("Client"), 10).value();
        m_suppliers = m_office.addGroup(QStringLiteral("Supplier"), 20).value();
        m_acme = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_clients, QString()).value();
        m_sam = m_office.addUser(QStringLiteral("sam.lee"), QStringLiteral("Sam"), QStringLiteral("Lee"),
                                 QStringLiteral("sam@example.com"), false)
                    .value();
        // Jobs keep their folders under the job base path, not inside their client's folder.
        setParam(QStringLiteral("DocPathJob"), documents() + QStringLiteral("Jobs/"));
        setParam(QStringLiteral("FileToClientJobYN"), QStringLiteral("0"));
    }

    // A new record made as the filing screen makes it, its dialog driven by script; its key. Each
    // company is proposed a name of its own, so none is found made already.
    qint32 addCompany(const std::function<void(QDialog &)> &script, bool *kept = nullptr)
    {
        m_driven.company = script;
        const NewCompany made = Company_AddFromNode(static_cast<qint32>(m_clients),
                                                    QStringLiteral("Jo Bloggs %1").arg(++m_companies), {});
        if (kept)
            *kept = made.kept;
        return made.companyId;
    }
    qint32 addJob(const std::function<void(QDialog &)> &script, bool *kept = nullptr)
    {
        m_driven.job = script;
        const qint32 job = Job_AddNew(static_cast<qint32>(m_acme));
        if (kept)
            *kept = !gfNewRecordDiscardedYN;
        return job;
    }
    qint64 rows(const QString &table, const QString &keyField, qint64 id) const
    {
        return mainCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, keyField), {id});
    }
    // The dialog made active, as a window the user works in is, so that its shortcuts reach it.
    static void activate(QDialog &dialog)
    {
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Whether the dialog has closed within a few seconds: a button's shortcut clicks it a moment
    // after the keys, as the button shows itself pressed.
    static bool closesSoon(const QDialog &dialog)
    {
        for (int waited = 0; dialog.isVisible() && waited < 5000; waited += 20)
            QTest::qWait(20);
        return !dialog.isVisible();
    }

    qint64 m_clients = 0;
    qint64 m_suppliers = 0;
    qint64 m_acme = 0;
    qint64 m_sam = 0;
    int m_companies = 0;
};

// What another workstation did to the new record while its dialog was open here, or between its
// adding and the opening of its dialog, and whether Cancel (or Escape) may take it away: only one
// left exactly as added that nothing refers to goes, with its own rows. One that stays stays whole,
// one box names it as it stands now (and who changed it last, when that is not its adding), and the
// caller takes it no further. The record is held to the row its adding wrote, not to the row as the
// dialog found it.
TEST_F(NewRecordDialog, CancelTakesAwayOnlyANewRecordLeftAsItWasAdded)
{
    struct Kind {
        const char *name;
        QString table;
        QString keyField;
        QString ownTable; // a table of its own rows
        std::function<qint32(const std::function<void(QDialog &)> &, bool *)> add;
        QString savedElsewhere; // the other workstation's save: its fields, then its stamp
        QVariantList savedValues;
        bool named;             // added with a name (a company), else with none yet (a job)
        QString savedName;      // as the other workstation saved it
        QString list;
    };
    const Kind kinds[] = {
        {"a new company", QStringLiteral("Company"), QStringLiteral("CompanyID"), QStringLiteral("CompanyGroup"),
         [this](const auto &script, bool *kept) { return addCompany(script, kept); },
         QStringLiteral("UPDATE Company SET CompanyName = ?, CompanyFolderName = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                        "WHERE CompanyID = ?"),
         {QStringLiteral("Hale Consulting"), QStringLiteral("Hale Consulting")}, true,
         QStringLiteral("\"Hale Consulting\""), QStringLiteral("Company List")},
        {"a new job", QStringLiteral("Job"), QStringLiteral("JobID"), QStringLiteral("JobTask"),
         [this](const auto &script, bool *kept) { return addJob(script, kept); },
         QStringLiteral("UPDATE Job SET JobNo = ?, JobName = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? WHERE JobID = ?"),
         {QStringLiteral("J2001"), QStringLiteral("Roof survey")}, false, QStringLiteral("\"J2001 Roof survey\""),
         QStringLiteral("Job List")},
    };
    enum class Meanwhile { Nothing, SavedElsewhere, SavedBeforeItsDialogOpened, OwnRowAddedElsewhere, EmailAllocatedElsewhere };
    const struct {
        const char *what;
        Meanwhile meanwhile;
    } cases[] = {
        {"left as it was added", Meanwhile::Nothing},
        {"saved by another workstation", Meanwhile::SavedElsewhere},
        {"saved by another workstation before its dialog opened", Meanwhile::SavedBeforeItsDialogOpened},
        {"given a row of its own by another workstation", Meanwhile::OwnRowAddedElsewhere},
        {"an e-mail allocated to it by another workstation", Meanwhile::EmailAllocatedElsewhere},
    };
    const std::pair<const char *, std::function<void(QDialog &)>> ways[] = {
        {"Cancel", [](QDialog &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); }},
        {"Escape",
         [](QDialog &dialog) {
             activate(dialog);
             QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
         }},
    };
    for (const Kind &kind : kinds) {
        for (const auto &c : cases) {
            for (const auto &[way, leave] : ways) {
                SCOPED_TRACE(QStringLiteral("%1, %2, left by %3").arg(QLatin1String(kind.name), QLatin1String(c.what),
                                                                    QLatin1String(way))
                                 .toStdString());
                m_ui.reset();
                qint64 ownRow = 0;
                qint32 id = 0;
                bool kept = true;
                bool stillOpen = false;
                const auto saveElsewhere = [&kind, this](qint32 shown) {
                    runInMain(kind.savedElsewhere,
                              QVariantList(kind.savedValues) << QStringLiteral("2024-06-05 10:31:00") << m_sam << shown);
                };
                m_driven.beforeOpening = nullptr;
                if (c.meanwhile == Meanwhile::SavedBeforeItsDialogOpened)
                    m_driven.beforeOpening = [&] {
                        saveElsewhere(kind.table == QLatin1String("Company") ? gnCurCompanyID : gnCurJobID);
                    };
                id = kind.add(
                    [&](QDialog &dialog) {
                        const qint32 shown = kind.table == QLatin1String("Company") ? gnCurCompanyID : gnCurJobID;
                        switch (c.meanwhile) {
                        case Meanwhile::Nothing:
                        case Meanwhile::SavedBeforeItsDialogOpened:
                            break;
                        case Meanwhile::SavedElsewhere:
                            saveElsewhere(shown);
                            break;
                        case Meanwhile::OwnRowAddedElsewhere:
                            runInMain(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(kind.ownTable, kind.keyField), {shown});
                            ownRow = mainValue(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(kind.ownTable)).toLongLong();
                            break;
                        case Meanwhile::EmailAllocatedElsewhere:
                            addEmail(kind.table == QLatin1String("Company") ? EmailRow{.companyTemp = shown}
                                                                           : EmailRow{.jobId = shown});
                            break;
                        }
                        leave(dialog);
                        stillOpen = dialog.isVisible();
                    },
                    &kept);
                m_driven.beforeOpening = nullptr;
                ASSERT_NE(id, 0);
                EXPECT_FALSE(stillOpen);
                EXPECT_FALSE(kept);
                EXPECT_TRUE(gfCancelledYN);
                const bool takenAway = c.meanwhile == Meanwhile::Nothing;
                EXPECT_EQ(rows(kind.table, kind.keyField, id), takenAway ? 0 : 1);
                if (kind.table == QLatin1String("Company")) {
                    // The group row it was added with goes with it, or stays with it.
                    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ? AND GroupID = ?"),
                                        {id, m_clients}),
                              takenAway ? 0 : 1);
                }
                if (ownRow != 0) {
                    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = ?").arg(kind.ownTable), {ownRow}), 1);
                }
                const bool savedElsewhere =
                    c.meanwhile == Meanwhile::SavedElsewhere || c.meanwhile == Meanwhile::SavedBeforeItsDialogOpened;
                if (savedElsewhere) {
                    EXPECT_EQ(mainValue(QStringLiteral("SELECT LastUpdatedBYUserID FROM %1 WHERE %2 = ?").arg(kind.table, kind.keyField),
                                        {id})
                                  .toLongLong(),
                              m_sam);
                }
                // Nothing is left noted: a later start names nothing.
                EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyNewRecordOpen")).valueOr(-1).toLongLong(), 0);
                const QStringList told = shown(UiCallKind::Information);
                EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
                if (takenAway) {
                    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
                    continue;
                }
                // A company is added with the name proposed for it, a job with no number or name yet.
                const QString addedAs = kind.named ? QStringLiteral("\"Jo Bloggs %1\"").arg(m_companies)
                                                   : QStringLiteral("with no job number or name yet (record number %1, client \"Acme\")").arg(id);
                QString why;
                QString now;
                switch (c.meanwhile) {
                case Meanwhile::SavedElsewhere:
                case Meanwhile::SavedBeforeItsDialogOpened:
                    why = QStringLiteral("it was changed after it was added");
                    now = QStringLiteral("%1 (number %2), last changed 05/06/2024 10:31 by Sam Lee,").arg(kind.savedName).arg(id);
                    break;
                case Meanwhile::OwnRowAddedElsewhere:
                    why = QStringLiteral("it was changed after it was added");
                    break;
                default:
                    why = QStringLiteral("it still has 1 e-mail");
                    break;
                }
                if (now.isEmpty())
                    now = kind.named ? QStringLiteral("%1 (number %2)").arg(addedAs).arg(id)
                                     : QStringLiteral("still without a job number or name (record number %1, client \"Acme\")").arg(id);
                ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(told.first(), QStringLiteral("The new %1 %2 was not taken away, as %3: it is %4 in the %5 (View "
                                                       "menu), where it stays with all it holds.")
                                            .arg(kind.table.toLower(), addedAs, why, now, kind.list));
            }
        }
    }
}

// A new company deleted with its record's Delete button is gone as by Cancel: its caller takes it
// no further (no node, no allocation), and nothing is left noted.
TEST_F(NewRecordDialog, ANewCompanyDeletedInItsRecordIsTakenNoFurther)
{
    bool kept = true;
    const qint32 company = addCompany(
        [this](QDialog &dialog) {
            m_ui.queueConfirm(true);
            dialog.findChild<QPushButton *>(QStringLiteral("cmdDelete"))->click();
        },
        &kept);
    ASSERT_NE(company, 0);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(gfNewRecordDiscardedYN);
    EXPECT_EQ(rows(QStringLiteral("Company"), QStringLiteral("CompanyID"), company), 0);
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyNewRecordOpen")).valueOr(-1).toLongLong(), 0);
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Delete Company")});
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// Saved by a key with the cursor still in the field whose leaving fills another (the Company
// Folder from the Company Name, the Job Folder Name from the Job No), by the close box, or by a
// click on Save, the record holds what that field gives, as after a click on Save. Enter on a
// focused button presses that button rather than Save. A field of a stored record only looked at
// changes nothing.
TEST_F(NewRecordDialog, EveryWayOfSavingStoresWhatLeavingTheFieldBeingEditedGives)
{
    const std::pair<const char *, std::function<void(QDialog &, QWidget *)>> ways[] = {
        {"Alt+S", [](QDialog &, QWidget *field) { QTest::keyClick(field, Qt::Key_S, Qt::AltModifier); }},
        {"Enter", [](QDialog &, QWidget *field) { QTest::keyClick(field, Qt::Key_Return); }},
        {"the keypad's Enter", [](QDialog &, QWidget *field) { QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"the close box", [](QDialog &dialog, QWidget *) { dialog.close(); }},
        {"a click on Save",
         [](QDialog &dialog, QWidget *) {
             QPushButton *save = dialog.findChild<QPushButton *>(QStringLiteral("cmdSave"));
             QTest::mouseClick(save, Qt::LeftButton);
         }},
    };
    int round = 0;
    for (const auto &[way, save] : ways) {
        SCOPED_TRACE(way);
        ++round;
        // The text typed into the field, which keeps the focus, and the dialog saved that way:
        // whether it closed.
        bool closed = false;
        const auto typeAndSave = [&, save = save](QDialog &dialog, const QString &field, const QString &text) {
            activate(dialog);
            QLineEdit *box = edit(dialog, field);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            save(dialog, box);
            closed = closesSoon(dialog);
        };
        const QString name = QStringLiteral("Typed Name %1").arg(round);
        const qint32 company =
            addCompany([&](QDialog &dialog) { typeAndSave(dialog, QStringLiteral("txtCompanyName"), name); });
        EXPECT_TRUE(closed);
        EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyName || '|' || CompanyFolderName FROM Company WHERE CompanyID = ?"),
                            {company})
                      .toString(),
                  name + QLatin1Char('|') + name);

        const QString number = QStringLiteral("J7%1").arg(round);
        const qint32 job = addJob([&](QDialog &dialog) {
            QTest::keyClicks(edit(dialog, QStringLiteral("txtJobName")), QStringLiteral("Roof"));
            typeAndSave(dialog, QStringLiteral("txtJobNo"), number);
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(mainValue(QStringLiteral("SELECT JobNo || '|' || JobDocFolder FROM Job WHERE JobID = ?"), {job}).toString(),
                  number + QStringLiteral("|") + number + QStringLiteral(" - Roof"));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();

    // Enter on the focused Cancel button cancels.
    const qint32 cancelled = addCompany([&](QDialog &dialog) {
        activate(dialog);
        QPushButton *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        EXPECT_TRUE(closesSoon(dialog));
    });
    EXPECT_EQ(rows(QStringLiteral("Company"), QStringLiteral("CompanyID"), cancelled), 0);

    // A stored job whose folder does not follow its number, only looked at: its folder stays.
    const qint64 stored = m_office.addJob(QStringLiteral("600"), QStringLiteral("Pier"), m_acme).value();
    runInMain(QStringLiteral("UPDATE Job SET JobDocFolder = 'Pier works (old)' WHERE JobID = ?"), {stored});
    gnCurJobID = static_cast<qint32>(stored);
    gnEditMode = 2;
    {
        frmJob_Edit dialog;
        dialog.show();
        activate(dialog);
        QLineEdit *box = edit(dialog, QStringLiteral("txtJobNo"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(closesSoon(dialog));
    }
    EXPECT_EQ(mainValue(QStringLiteral("SELECT JobDocFolder FROM Job WHERE JobID = ?"), {stored}).toString(),
              QStringLiteral("Pier works (old)"));
}

// Left with the close box, a new company keeps the group another workstation gave it meanwhile:
// only a group chosen here is written, and then in its group row too.
TEST_F(NewRecordDialog, ASaveKeepsTheGroupAnotherWorkstationGaveTheNewCompany)
{
    const struct {
        const char *what;
        bool chooseHere;
    } cases[] = {{"the group left as it was", false}, {"a group chosen here", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        const qint32 company = addCompany([&](QDialog &dialog) {
            if (c.chooseHere)
                choose(combo(dialog, QStringLiteral("cboGroupID_Primary")), QStringLiteral("Supplier"));
            else
                runInMain(QStringLiteral("UPDATE Company SET GroupID_Primary = ?, LastUpdatedBYUserID = ? WHERE CompanyID = ?"),
                          {m_suppliers, m_sam, gnCurCompanyID});
            dialog.close();
        });
        EXPECT_EQ(mainValue(QStringLiteral("SELECT GroupID_Primary FROM Company WHERE CompanyID = ?"), {company}).toLongLong(),
                  m_suppliers);
        EXPECT_EQ(mainValue(QStringLiteral("SELECT group_concat(GroupID) FROM CompanyGroup WHERE CompanyID = ?"), {company})
                      .toLongLong(),
                  c.chooseHere ? m_suppliers : m_clients);
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace zym::test
