// Tests of the agent's two dialogs on the offscreen platform: their controls by name, Save, Cancel and the close box, the rules on clicks, and the options dialog within the parameter dialog.
#include "agent/dialogs/frmOptions.h"
#include "agent/dialogs/frmParams.h"

#include "tests/agent/core/AgentFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zym::test {
namespace {

using agent::frmOptions;
using agent::frmParams;

// Gives the dialog tests the ini file as raw bytes, single rows of the Param table, and controls
// looked up by their object names.
class AgentDialogs : public AgentFixture {
protected:
    QByteArray iniBytes() const
    {
        QFile file(agentIni());
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QVariant param(const QString &name)
    {
        return mainValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
    }
    void setParam(const QString &name, const QVariant &value)
    {
        // Deleting first leaves exactly one row for the name, whether or not the table had one
        // before.
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    template <typename T>
    static T *child(QWidget &dialog, const char *name)
    {
        // The search goes through nested containers as well and matches both type and object name,
        // so a control of the right name but another class counts as missing. ASSERT cannot be
        // used in a function that returns a value, so the failure is recorded with the control's
        // name and null is returned.
        T *widget = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

TEST_F(AgentDialogs, ParamsDialogShowsTheFileAndSavesOnSave)
{
    // The value has to be in the file before the dialog is constructed: the fields are checked
    // straight after construction, before the dialog is shown.
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    frmParams dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Paremeters"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtDataFilePath")->text(), layout().dataFolder);
    // The Tag property holds the name of an ini section. Params and DataLink are the two sections
    // read back after Save.
    EXPECT_EQ(child<QLineEdit>(dialog, "txtServerSystemPath")->property("Tag").toString(), QStringLiteral("Params"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtZymDataPath")->property("Tag").toString(), QStringLiteral("DataLink"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "chkDebugModeYN")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkArchiveYN")->isChecked());
    // The ampersand marks the access key: Alt+S for Save and, further on, Alt+L for Cancel.
    EXPECT_EQ(child<QPushButton>(dialog, "cmdSave")->text(), QStringLiteral("&Save"));
    EXPECT_EQ(child<QPushButton>(dialog, "cmdCancel")->text(), QStringLiteral("Cance&l"));

    // Without this the check after Save would prove nothing, since a dialog that was never shown
    // is not visible either.
    dialog.show();
    child<QLineEdit>(dialog, "txtDataFileName")->setText(QStringLiteral("Other.db"));
    // One box goes from off to on and the next from on to off, so both spellings, YES and NO, are
    // seen being written.
    child<QCheckBox>(dialog, "chkArchiveYN")->click();
    child<QCheckBox>(dialog, "chkDebugModeYN")->click();
    child<QPushButton>(dialog, "cmdSave")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName")), QStringLiteral("Other.db"));
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("ArchiveYN")), QStringLiteral("YES"));
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QStringLiteral("NO"));
}

TEST_F(AgentDialogs, ParamsDialogClosedOtherwiseWritesNothing)
{
    const QByteArray before = iniBytes();
    {
        frmParams dialog;
        dialog.show();
        // A value is changed on purpose: if Cancel did write, the file would differ from the bytes
        // taken above.
        child<QLineEdit>(dialog, "txtDataFileName")->setText(QStringLiteral("Other.db"));
        child<QPushButton>(dialog, "cmdCancel")->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        frmParams dialog;
        dialog.show();
        child<QCheckBox>(dialog, "chkDebugModeYN")->click();
        dialog.close(); // the window's close box
    }
    // One comparison covers both ways out, because the first dialog's changes would still be in
    // the file after the second.
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(AgentDialogs, OptionsDialogFollowsItsRulesAndSavesOnClose)
{
    // These rows are stored before the dialog is built, as it takes its first state from them:
    // Exchange on with a server name, and the document paths off although one is filled in.
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("1"));
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("mail.example.com"));
    setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("0"));
    setParam(QStringLiteral("DocPathJob"), QStringLiteral("/srv/jobs/"));
    frmOptions dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velto-Zym - Options"));
    EXPECT_EQ(child<QLabel>(dialog, "lblHelp1")->text(), OptionsForm::helpText());
    EXPECT_TRUE(child<QCheckBox>(dialog, "chkExchangeServerYN")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(dialog, "txtExchangeServerName")->isEnabled());
    // With FileToExploreYN at 0 the path cannot be edited, yet the stored text is still shown.
    EXPECT_FALSE(child<QLineEdit>(dialog, "txtDocPathJob")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(dialog, "txtDocPathJob")->text(), QStringLiteral("/srv/jobs/"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtDataPath")->text(), layout().dataFolder);

    dialog.show();
    // The two account types exclude each other: ticking hosted Exchange clears Exchange, and the
    // server name that belongs to it is greyed.
    child<QCheckBox>(dialog, "chkHostedExchangeYN")->click();
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkExchangeServerYN")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(dialog, "txtExchangeServerName")->isEnabled());

    child<QCheckBox>(dialog, "chkFileToExploreYN")->click();
    QLineEdit *job = child<QLineEdit>(dialog, "txtDocPathJob");
    // The typing below needs a field that takes input, so the test stops here if the click did not
    // enable it.
    ASSERT_TRUE(job->isEnabled());
    job->clear();
    // Key events take the same way as a person's typing, so the field reports an edit, which
    // setText alone would not do.
    QTest::keyClicks(job, QStringLiteral("/srv/work/jobs/"));

    child<QCheckBox>(dialog, "chkSingleOutlookProfile")->click();
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkHostedExchangeYN")->isEnabled());

    // This button stores the settings and then closes the dialog; the rows are read back from the
    // main file below.
    child<QPushButton>(dialog, "cmdClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(param(QStringLiteral("FileToExploreYN")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("DocPathJob")), QVariant(QStringLiteral("/srv/work/jobs/")));
    EXPECT_EQ(param(QStringLiteral("SingleOutlookProfile")), QVariant(QStringLiteral("1")));
    // The account types were greyed out before closing: what was clicked there is not stored.
    EXPECT_EQ(param(QStringLiteral("ExchangeServerYN")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QVariant(QStringLiteral("mail.example.com")));
}

TEST_F(AgentDialogs, OptionsFromTheParameterDialogAndBack)
{
    frmParams params;
    params.show();
    QString opened;
    bool paramsButtonOpenedAnother = false;
    // The options dialog is modal: look at it from the event loop it runs, then close it.
    QTimer::singleShot(0, [&] {
        // Without a modal dialog the name stays empty, and the comparison after the click fails
        // instead of a null pointer being used.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        opened = modal->objectName();
        if (auto *button = modal->findChild<QPushButton *>(QStringLiteral("cmdParams"))) {
            // Should a second parameter dialog open, this finds and closes it, so the test ends; it goes
            // with the options dialog, so it never runs in a later test.
            QTimer::singleShot(0, modal, [&, modal] {
                QWidget *other = QApplication::activeModalWidget();
                // If the options dialog is still the active one, no second parameter dialog came
                // up and there is nothing to close.
                if (other && other != modal) {
                    paramsButtonOpenedAnother = true;
                    other->close();
                }
            });
            button->click(); // ignored: the parameter dialog is already open
        }
        // Closing ends the event loop that the click on cmdOptions is waiting in.
        modal->close();
    });
    // This click returns only after the options dialog has closed, so the timer must be set before
    // it. The locals captured by reference are still alive then, because this function has not
    // gone on.
    child<QPushButton>(params, "cmdOptions")->click();
    EXPECT_EQ(opened, QStringLiteral("frmOptions"));
    EXPECT_FALSE(paramsButtonOpenedAnother);
    EXPECT_TRUE(params.isVisible());
    params.close();
}

// Options opened from the parameter dialog and closed untouched, as a person does it: the main
// file is byte for byte as it was, with its switches never set (no row, or a row without a value).
TEST_F(AgentDialogs, OptionsOpenedAndClosedUntouchedLeaveTheFilesAsTheyWere)
{
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Two rounds: in the first the settings have no row at all, in the second each has a row that
    // names no value.
    for (const bool noRow : {true, false}) {
        SCOPED_TRACE(noRow ? "no row" : "a row without a value");
        for (const OptionsForm::Control &control : OptionsForm::controls()) {
            const QString key = OptionsForm::keyOf(control.name);
            // A control without a key has no setting behind it, so there is no row to prepare.
            if (key.isEmpty())
                continue;
            mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {key});
            if (!noRow)
                mainExec(QStringLiteral("INSERT INTO Param (ParamName) VALUES (?)"), {key});
        }
        // Taken after the rows are prepared and before the first dialog, so that a difference can
        // only come from the dialogs.
        const QByteArray mainBefore = bytes(layout().mainFile());
        const QByteArray iniBefore = iniBytes();
        // An unreadable file would give empty bytes before and after and so pass as unchanged;
        // this rules that out.
        ASSERT_FALSE(mainBefore.isEmpty());
        frmParams params;
        params.show();
        QStringList ticked;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            for (const char *name : {"chkStandAloneYN", "chkActivateStaffGroupYN", "chkAutoFileYN"}) {
                if (modal->findChild<QCheckBox *>(QLatin1String(name))->isChecked())
                    ticked << QLatin1String(name);
            }
            // This is the button that saves. A switch that is merely shown ticked because it was
            // never set must not be written as if someone had ticked it.
            modal->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
        });
        child<QPushButton>(params, "cmdOptions")->click();
        child<QPushButton>(params, "cmdCancel")->click();
        // Never set: on for the log-on and the disciplines, off for automatic filing.
        EXPECT_EQ(ticked, QStringList({QStringLiteral("chkStandAloneYN"), QStringLiteral("chkActivateStaffGroupYN")}));
        // Compared inside EXPECT_TRUE, so a failure does not print the whole database file.
        EXPECT_TRUE(bytes(layout().mainFile()) == mainBefore);
        EXPECT_EQ(iniBytes(), iniBefore);
    }
    EXPECT_EQ(uiCallCount(), 0);
}

} // namespace
} // namespace zym::test
