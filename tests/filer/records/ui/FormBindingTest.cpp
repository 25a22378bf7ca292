// Tests of binding controls to a fixture table's fields: which controls a name admits, what a load keeps beside each, Null, enabled and hidden controls, combo keys, a window opened over the dialog, and the combo loaders.
#include "filer/records/ui/FormBinding.h"

#include "filer/core/DataFiles.h"
#include "tests/filer/records/RecordsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zym::test {
namespace {

// Binds a dialog's controls to one row of a small table and checks what loads and saves do with
// them. Set-up builds the tables and the controls; load() copies row 1 into the controls and keeps
// a loaded text beside each, the tests then change controls or the row itself, and save() writes
// the differences back. stored() reads the row straight from the database, so a result does not
// rest on what the dialog shows. A save is judged against the last load, so the order load,
// change, save matters.
class Binding : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // Each field but the key and the two LastUpdated ones has a control whose name is the
        // field's name after a three-letter prefix: txtName goes with Name, cboGroupKey with
        // GroupKey.
        runInMain(QStringLiteral(
            "CREATE TABLE Fixture (FixtureID INTEGER PRIMARY KEY, Name TEXT, Flag INTEGER, Note TEXT, GroupKey INTEGER, "
            "Amount INTEGER, Shy TEXT, Locked TEXT, LastUpdatedTS TEXT, LastUpdatedBYUserID INTEGER)"));
        // Flag starts as Null so that an untouched check box can be told from an unticked one.
        // GroupKey 5 has no row in Choice, which gives the combo tests a key missing from their
        // list.
        runInMain(QStringLiteral("INSERT INTO Fixture VALUES (1, 'Acme', NULL, 'a note', 5, 12, 'shy', 'locked', NULL, NULL)"));
        runInMain(QStringLiteral("CREATE TABLE Choice (ChoiceID INTEGER, Caption TEXT)"));
        // The rows cover what the combo loaders sort out: 2 and 3 have an empty and a Null caption
        // and get no entry, the Null key is listed as 0, and the keys 1 and 7 are ordinary.
        runInMain(QStringLiteral("INSERT INTO Choice VALUES (1, 'Alpha'), (2, ''), (3, NULL), (NULL, 'No key'), (7, 'Beta')"));

        // The layout has to exist before the first add(), which reaches it through
        // m_dialog.layout().
        auto *layout = new QVBoxLayout(&m_dialog);
        m_name = add<QLineEdit>(QStringLiteral("txtName"));
        m_flag = add<QCheckBox>(QStringLiteral("chkFlag"));
        m_note = add<QLineEdit>(QStringLiteral("tttNote"));
        m_group = add<QComboBox>(QStringLiteral("cboGroupKey"));
        m_amount = add<QLineEdit>(QStringLiteral("txtAmount"));
        // A text no row holds: where it is still there after a load, that load did not reach
        // Amount.
        m_amount->setText(QStringLiteral("design"));
        // This box sits in a frame of its own, so a test can hide it by hiding its parent while
        // the box itself is left alone. add() would put it straight into the dialog, hence the
        // binding by hand.
        auto *frame = new QFrame(&m_dialog);
        layout->addWidget(frame);
        m_shy = new QLineEdit(frame);
        m_shy->setObjectName(QStringLiteral("txtShy"));
        m_fields.bindByName(m_shy);
        m_locked = add<QLineEdit>(QStringLiteral("txtLocked"));
        // Names that do not admit: another class, another case, no prefix.
        m_label = add<QLabel>(QStringLiteral("txtName"));
        m_label->setText(QStringLiteral("Name"));
        m_wrongCase = add<QLineEdit>(QStringLiteral("TxtName"));
        m_wrongCase->setText(QStringLiteral("design"));
        // A button with the check box's name: the prefix and the field fit, the class does not.
        add<QPushButton>(QStringLiteral("chkFlag"));
        // Qt counts no child of an unshown window as visible, and a save leaves hidden controls
        // out, so the dialog is shown before a test begins.
        m_dialog.show();
    }

    // The object name is set before bindByName(), which goes by it. The control is handed back
    // whether or not its name was admitted, and the dialog owns it as its parent.
    template <typename Control>
    Control *add(const QString &name)
    {
        auto *control = new Control(&m_dialog);
        control->setObjectName(name);
        m_dialog.layout()->addWidget(control);
        m_fields.bindByName(control);
        return control;
    }
    // The source is a table name or a whole SELECT statement. With a table the key picks the row;
    // the SELECT used below carries its own WHERE.
    void load(const QString &source = QStringLiteral("Fixture"), qint64 key = 1)
    {
        frmRecord_Load_DB(CurrentDB(), m_fields, source, QStringLiteral("FixtureID"), key);
    }
    // Names the table Fixture and row 1 whatever the last load read. False means that at least
    // something was not saved, not that nothing was.
    bool save()
    {
        return frmRecord_Save(CurrentDB(), &m_dialog, m_fields, QStringLiteral("Fixture"), QStringLiteral("FixtureID"), 1);
    }
    // A column name cannot be a bound parameter in SQL, so it is put into the text of the
    // statement.
    QVariant stored(const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM Fixture WHERE FixtureID = 1").arg(field));
    }

    QDialog m_dialog;
    // Declared after the dialog and so destroyed before it, while the controls it was given still
    // exist.
    BoundFields m_fields;
    // These pointers own nothing: the dialog deletes the controls through their Qt parents.
    QLineEdit *m_name = nullptr;
    QCheckBox *m_flag = nullptr;
    QLineEdit *m_note = nullptr;
    QComboBox *m_group = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_shy = nullptr;
    QLineEdit *m_locked = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_wrongCase = nullptr;
};

TEST_F(Binding, LoadingFillsTheBoundControlsAndTheirTags)
{
    // The one entry has key 9 while the row holds 5. The combo goes on showing "Other", and the 5
    // is found only in the loaded text, from which a later fill of the list takes the key to
    // select.
    m_group->addItem(QStringLiteral("Other"), 9);
    load();
    const struct {
        QWidget *control;
        QString text; // what the control shows
        // The text kept for the control at loading, from which a save can tell a change. It is
        // empty for a control that was not bound.
        QString tag;
    } cases[] = {
        {m_name, QStringLiteral("Acme"), QStringLiteral("Acme")},
        {m_flag, QStringLiteral("unchecked"), QStringLiteral("0")},
        {m_note, QStringLiteral("a note"), QStringLiteral("a note")},
        {m_group, QStringLiteral("Other"), QStringLiteral("5")}, // a combo box keeps its list and selection
        {m_amount, QStringLiteral("12"), QStringLiteral("12")},
        {m_shy, QStringLiteral("shy"), QStringLiteral("shy")},    // hidden and disabled controls load too
        {m_locked, QStringLiteral("locked"), QStringLiteral("locked")},
        {m_label, QStringLiteral("Name"), QString()},
        {m_wrongCase, QStringLiteral("design"), QString()},
    };
    for (const auto &c : cases) {
        // The class name is part of the trace because the line edit and the label are both called
        // txtName.
        SCOPED_TRACE(c.control->metaObject()->className() + (" " + c.control->objectName().toStdString()));
        QString text;
        if (auto *edit = qobject_cast<QLineEdit *>(c.control))
            text = edit->text();
        else if (auto *check = qobject_cast<QCheckBox *>(c.control))
            text = check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        else if (auto *combo = qobject_cast<QComboBox *>(c.control))
            text = combo->currentText();
        else if (auto *label = qobject_cast<QLabel *>(c.control))
            text = label->text();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m_fields.loadedText(c.control), c.tag);
    }
    // A load that succeeds tells the user nothing, not even through the status window.
    EXPECT_TRUE(m_ui.calls().empty());

    // The Null flag above gave "0" as its loaded text; loading the same controls again with 1 in
    // the row has to replace both the tick and that text.
    runInMain(QStringLiteral("UPDATE Fixture SET Flag = 1"));
    load();
    EXPECT_TRUE(m_flag->isChecked());
    EXPECT_EQ(m_fields.loadedText(m_flag), QStringLiteral("1"));
}

TEST_F(Binding, SavingWritesWhatTheUserChangedInShownEnabledControls)
{
    const struct {
        const char *name;
        // Runs after the load and the filling of the combo, just before the save. An empty one
        // tests that saving untouched controls leaves the field alone.
        std::function<void()> change;
        QString field;
        // An invalid QVariant means that the field must be Null afterwards.
        QVariant expected;
    } cases[] = {
        {"a text, quotes and all", [this] { m_name->setText(QStringLiteral("O'Brien \"& Sons\"")); },
         QStringLiteral("Name"), QStringLiteral("O'Brien \"& Sons\"")},
        {"an emptied text stays a text", [this] { m_name->clear(); }, QStringLiteral("Name"), QStringLiteral("")},
        {"an untouched Null check box stays Null", [] {}, QStringLiteral("Flag"), QVariant()},
        {"a ticked check box", [this] { m_flag->setChecked(true); }, QStringLiteral("Flag"), 1},
        {"an information box is never saved", [this] { m_note->setText(QStringLiteral("x")); },
         QStringLiteral("Note"), QStringLiteral("a note")},
        {"a number", [this] { m_amount->setText(QStringLiteral("40")); }, QStringLiteral("Amount"), 40},
        {"a hidden control", [this] { m_shy->setText(QStringLiteral("x")); }, QStringLiteral("Shy"),
         QStringLiteral("shy")},
        {"a disabled control", [this] { m_locked->setText(QStringLiteral("x")); }, QStringLiteral("Locked"),
         QStringLiteral("locked")},
        {"a key missing from the combo's list is kept", [] {}, QStringLiteral("GroupKey"), 5},
        {"a chosen entry's key", [this] { m_group->setCurrentIndex(m_group->findText(QStringLiteral("Beta"))); },
         QStringLiteral("GroupKey"), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the fields a case may change. Note, Shy and Locked are left out because no
        // case may alter them, and LastUpdatedBYUserID because the check after the loop wants the
        // stamp a saved change leaves.
        runInMain(QStringLiteral("UPDATE Fixture SET Name = 'Acme', Flag = NULL, GroupKey = 5, Amount = 12, LastUpdatedTS = NULL"));
        m_ui.reset();
        load();
        // Comes after load(), since the key to select is the loaded text, here 5. Choice has no
        // such key, so nothing is selected, and the save must not take that for a choice of no
        // group.
        ASSERT_TRUE(frmCBO_Load_DB(CurrentDB(), m_fields.loadedText(m_group).toInt(), m_group, QStringLiteral("Choice"),
                                   QStringLiteral("ChoiceID"), QStringLiteral("Caption"), false));
        // Done after the load, but from the second case on the box is hidden and the other one
        // disabled already, so those loads also show that such controls are filled.
        m_shy->parentWidget()->hide();
        m_locked->setEnabled(false);
        c.change();
        EXPECT_TRUE(save());
        // Null and an empty text give the same toString(), so Null is checked apart. Without that,
        // the emptied Name would pass even if it had been stored as Null.
        if (c.expected.isValid()) {
            EXPECT_FALSE(stored(c.field).isNull());
            EXPECT_EQ(stored(c.field).toString(), c.expected.toString());
        } else {
            EXPECT_TRUE(stored(c.field).isNull());
        }
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
    }
    // Only a real change stamps the row.
    EXPECT_EQ(stored(QStringLiteral("LastUpdatedBYUserID")).toLongLong(), m_user);
}

TEST_F(Binding, ASaveIsOneWrite)
{
    load();
    // A number field refuses a text that is no number; the rest is saved and the refusal said.
    m_name->setText(QStringLiteral("Renamed"));
    // Amount is an INTEGER column, which is why this text is refused. The save returns false, yet
    // Name is written: a refused value holds back its own field, unlike the failing write further
    // down.
    m_amount->setText(QStringLiteral("twelve"));
    EXPECT_FALSE(save());
    EXPECT_EQ(stored(QStringLiteral("Name")).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(stored(QStringLiteral("Amount")).toInt(), 12);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Not saved:\nAmount: \"twelve\" is not a number")});

    // A write that fails takes back the whole save.
    m_ui.reset();
    // The trigger fires when an UPDATE sets Flag and makes that statement fail. Name is changed in
    // the same save, so finding "Renamed" instead of "Again" shows that neither change was kept.
    runInMain(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Flag ON Fixture BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The reload puts 12 back in place of "twelve", so the trigger is the one thing left that can
    // stop this save.
    load();
    m_name->setText(QStringLiteral("Again"));
    m_flag->setChecked(true);
    EXPECT_FALSE(save());
    EXPECT_EQ(stored(QStringLiteral("Name")).toString(), QStringLiteral("Renamed"));
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(QStringLiteral("The changes to Fixture could not be saved: ")));

    // A row that is gone (another user deleted it) takes nothing, and the user is told.
    m_ui.reset();
    // The trigger goes first, so that the next failure comes from the missing row alone.
    runInMain(QStringLiteral("DROP TRIGGER refuse"));
    runInMain(QStringLiteral("DELETE FROM Fixture"));
    // There is no reload here: the boxes still hold "Again" and the tick from the failed save, so
    // there is something to write. The count of 0 shows that the save does not insert the row
    // anew.
    EXPECT_FALSE(save());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Fixture")), 0);
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral("no longer there")))
        << shown(UiCallKind::Error).first().toStdString();
}

// Another user (another connection) changes the record while the dialog shows it. A field changed
// here and there keeps the other change, and the user is told which and what it holds now; a second
// save puts the dialog's value in its place. The fields changed only here are saved, a field changed
// only there is kept, and the same change made in both is no conflict.
TEST_F(Binding, WhatAnotherUserChangedWhileTheDialogWasOpenIsNotUndoneUnseen)
{
    load();
    // Each field plays one part: Name and GroupKey are changed here and there to different values,
    // Flag to the same value, and Amount only there.
    runInMain(QStringLiteral("UPDATE Fixture SET Name = 'Theirs', Amount = 99, Flag = 1, GroupKey = 7"));
    m_name->setText(QStringLiteral("Mine"));
    m_flag->setChecked(true);
    // The 5 is the key as loaded, not the 7 now in the row. The list also supplies the name for
    // the message, where key 7 is told as "Beta".
    ASSERT_TRUE(frmCBO_Load_DB(CurrentDB(), 5, m_group, QStringLiteral("Choice"), QStringLiteral("ChoiceID"),
                               QStringLiteral("Caption"), false));
    m_group->setCurrentIndex(m_group->findText(QStringLiteral("Alpha")));

    EXPECT_FALSE(save());
    EXPECT_EQ(stored(QStringLiteral("Name")).toString(), QStringLiteral("Theirs"));
    EXPECT_EQ(stored(QStringLiteral("GroupKey")).toInt(), 7);
    EXPECT_EQ(stored(QStringLiteral("Amount")).toInt(), 99);
    EXPECT_EQ(stored(QStringLiteral("Flag")).toInt(), 1);
    // Both conflicts are told in a single message.
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    const QString told = shown(UiCallKind::Error).first();
    EXPECT_TRUE(told.contains(QStringLiteral("Name: now \"Theirs\""))) << told.toStdString();
    // A key is told by the name its box shows for it.
    EXPECT_TRUE(told.contains(QStringLiteral("GroupKey: now \"Beta\""))) << told.toStdString();
    // Flag is 1 on both sides, and the Amount box was not touched here, so neither is a conflict
    // to report.
    EXPECT_FALSE(told.contains(QStringLiteral("Flag"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Amount"))) << told.toStdString();

    m_ui.reset();
    // Nothing is loaded or typed between the two saves: having been told is enough for the second
    // one to write "Mine" and key 1. Amount stays 99 although its box still shows 12, because an
    // untouched box writes nothing.
    EXPECT_TRUE(save());
    EXPECT_EQ(stored(QStringLiteral("Name")).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(stored(QStringLiteral("GroupKey")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("Amount")).toInt(), 99);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// A dialog opened over the bound one is a child widget of it, with controls named like fields the
// table lacks or shares: the bound dialog neither loads nor saves them.
TEST_F(Binding, AWindowOpenedOverTheDialogIsNotPartOfIt)
{
    // Opened after the binding, and its boxes are not passed to bindByName(). Being children of
    // m_dialog, they would be met by any search through its child widgets.
    auto *over = new QDialog(&m_dialog);
    auto *overName = new QLineEdit(over);
    overName->setObjectName(QStringLiteral("txtName"));
    auto *foreign = new QLineEdit(over);
    // Fixture has no FirstName field, so treating this box as bound would end in an error message.
    foreign->setObjectName(QStringLiteral("txtFirstName"));
    // Shown, so that being hidden cannot be the reason its boxes are left out of the save.
    over->show();
    load();
    EXPECT_EQ(m_name->text(), QStringLiteral("Acme"));
    EXPECT_EQ(overName->text(), QString());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    overName->setText(QStringLiteral("Typed over"));
    foreign->setText(QStringLiteral("Sam"));
    // A real change in the bound dialog, so the save has something to write while "Typed over"
    // must stay out of Name.
    m_amount->setText(QStringLiteral("13"));
    EXPECT_TRUE(save());
    EXPECT_EQ(stored(QStringLiteral("Name")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(stored(QStringLiteral("Amount")).toInt(), 13);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(Binding, LoadFailuresAndQueries)
{
    // No row: reported once; the controls keep what they held.
    load(QStringLiteral("Fixture"), 99);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No current record.")});
    EXPECT_EQ(m_name->text(), QString());
    EXPECT_EQ(m_amount->text(), QStringLiteral("design"));

    // A query of the program's own, and one that lacks a bound field: loading stops at it.
    m_ui.reset();
    // The query has the fields of the first four bound controls but not Amount, the fifth. Name is
    // therefore filled before the load stops, and Amount keeps its text.
    load(QStringLiteral("SELECT FixtureID, Name, Flag, Note, GroupKey FROM Fixture WHERE FixtureID = 1"));
    EXPECT_EQ(m_name->text(), QStringLiteral("Acme"));
    EXPECT_EQ(m_amount->text(), QStringLiteral("design"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Item not found in this collection: Amount")});

    // A query in lower case is taken for a table name, which it is not.
    m_ui.reset();
    // The combo loader differs here: it accepts a query that begins with a lower-case "select", as
    // a case further down shows.
    load(QStringLiteral("select * from Fixture"));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(Binding, ComboLoaders)
{
    const struct {
        const char *name;
        QString source;
        // The key to select after filling. If no entry has it, nothing is selected, or the entry
        // for all where there is one.
        qint32 wanted;
        bool addAll;
        // The key is read with toInt(), so the row with a Null key appears as 0, the same number
        // the entry for all carries.
        QStringList entries; // "text=key"
        QString selected;    // empty: none
    } cases[] = {
        {"a table by its text", QStringLiteral("Choice"), 7, false,
         {QStringLiteral("Alpha=1"), QStringLiteral("Beta=7"), QStringLiteral("No key=0")}, QStringLiteral("Beta")},
        {"no entry wanted", QStringLiteral("Choice"), 42, false,
         {QStringLiteral("Alpha=1"), QStringLiteral("Beta=7"), QStringLiteral("No key=0")}, QString()},
        {"all first", QStringLiteral("Choice"), 42, true,
         {QStringLiteral("0-ALL=0"), QStringLiteral("Alpha=1"), QStringLiteral("Beta=7"), QStringLiteral("No key=0")},
         QStringLiteral("0-ALL")},
        {"a query in any case", QStringLiteral("select * FROM Choice WHERE ChoiceID > 1 ORDER BY ChoiceID DESC"), 1, false,
         {QStringLiteral("Beta=7")}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An entry from before the call, which must be gone afterwards: a loader replaces the list
        // and does not add to it.
        m_group->addItem(QStringLiteral("left over"), 3);
        ASSERT_TRUE(frmCBO_Load(c.wanted, m_group, c.source, QStringLiteral("ChoiceID"), QStringLiteral("Caption"), c.addAll));
        QStringList entries;
        for (int i = 0; i < m_group->count(); ++i)
            entries << QStringLiteral("%1=%2").arg(m_group->itemText(i)).arg(m_group->itemData(i).toInt());
        EXPECT_EQ(entries, c.entries);
        // An index below 0 means no selection and is turned into the empty text the cases use for
        // it.
        EXPECT_EQ(m_group->currentIndex() < 0 ? QString() : m_group->currentText(), c.selected);
        EXPECT_FALSE(m_ui.statusVisible());
    }
    // A missing table gives false and one message. Nothing has been reset since the start of the
    // test, so the count of 1 also shows that the cases above raised no error.
    EXPECT_FALSE(frmCBO_Load(0, m_group, QStringLiteral("Nowhere"), QStringLiteral("ChoiceID"), QStringLiteral("Caption"), false));
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(QStringLiteral("FN: frmCBO_Load ")));

    // The named loaders: one company, or all of them.
    const qint64 beta = m_office.addCompany(QStringLiteral("Beta Ltd"), QString(), 0, QString()).value();
    m_office.addCompany(QStringLiteral("Alpha Ltd"), QString(), 0, QString()).value();
    // With the first switch false the list holds the wanted company alone; with true it holds both
    // and still selects the wanted one.
    EXPECT_TRUE(frmCBO_Load_Co(m_group, static_cast<qint32>(beta), false, false));
    EXPECT_EQ(m_group->count(), 1);
    EXPECT_EQ(m_group->currentText(), QStringLiteral("Beta Ltd"));
    EXPECT_TRUE(frmCBO_Load_Co(m_group, static_cast<qint32>(beta), true, false));
    EXPECT_EQ(m_group->count(), 2);
    EXPECT_EQ(m_group->itemText(0), QStringLiteral("Alpha Ltd"));
    EXPECT_EQ(m_group->currentText(), QStringLiteral("Beta Ltd"));
    // Forgets the error and any status texts of the earlier loads, so that the check below sees
    // those of the jobs loader alone.
    m_ui.reset();
    EXPECT_TRUE(frmCBO_Load_Jobs(m_group, 0, true, true));
    EXPECT_EQ(shown(UiCallKind::StatusShow), QStringList{QStringLiteral("Loading Jobs...")});
    EXPECT_FALSE(m_ui.statusVisible());
}

} // namespace
} // namespace zym::test
