// Tests of the parameter dialog's form: its controls' places in "ZymAgent.Ini", loading, and saving only after Save.
#include "agent/core/ParamsForm.h"

#include "tests/agent/core/AgentFixture.h"

#include <QFile>

namespace zym::test {
namespace {

// Checks a ParamsForm against the agent's ini file, which the fixture provides and some tests
// first alter with writeIni or delete. A form is loaded with zLoad, edited in memory, and written
// back by zSave only if setSaveFlag was called before it. Unlike a form that stores only changes,
// a permitted save writes every control, so boxes with odd spellings come out as "YES" or "NO".
// Results are read back by key, or as raw bytes where the exact text matters.
class ParamsFormTest : public AgentFixture {
protected:
    QString ini(const char *section, const char *key) const
    {
        return readIni(agentIni(), QLatin1String(section), QLatin1String(key));
    }
    // Raw content, so that a change in blanks, order or spelling shows, which reading single keys
    // would hide.
    QByteArray iniBytes() const
    {
        QFile file(agentIni());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A control's tag is its ini section, and its key is the name without the three-letter prefix.
// Renaming a control therefore moves its value to another key in the file.
TEST_F(ParamsFormTest, ControlsAreBoundByNameAndTag)
{
    const std::tuple<const char *, ParamsForm::Kind, const char *, const char *> expected[] = {
        {"txtDataFilePath", ParamsForm::Kind::Text, "DataLink", "DataFilePath"},
        {"txtDataFileName", ParamsForm::Kind::Text, "DataLink", "DataFileName"},
        {"txtZymDataPath", ParamsForm::Kind::Text, "DataLink", "ZymDataPath"},
        {"txtZymDataFileName", ParamsForm::Kind::Text, "DataLink", "ZymDataFileName"},
        {"txtServerSystemPath", ParamsForm::Kind::Text, "Params", "ServerSystemPath"},
        {"chkDebugModeYN", ParamsForm::Kind::Check, "Params", "DebugModeYN"},
        {"chkprmGetf_ActivateLoggingYN", ParamsForm::Kind::Check, "Params", "prmGetf_ActivateLoggingYN"},
        {"chkArchiveYN", ParamsForm::Kind::Check, "Params", "ArchiveYN"},
    };
    // Fatal, because the loop indexes the expected table by the form's count. The cast makes both
    // sides signed.
    ASSERT_EQ(ParamsForm::controls().size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < ParamsForm::controls().size(); ++i) {
        const auto &[name, kind, section, key] = expected[i];
        const ParamsForm::Control &control = ParamsForm::controls().at(i);
        EXPECT_EQ(control.name, QLatin1String(name));
        EXPECT_EQ(control.kind, kind);
        EXPECT_EQ(control.tag, QLatin1String(section));
        // Just the first three letters go: chkprmGetf_ActivateLoggingYN keeps its inner prm in the
        // key.
        EXPECT_EQ(ParamsForm::keyOf(control.name), QLatin1String(key));
    }
}

TEST_F(ParamsFormTest, LoadsWhatTheFileHolds)
{
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("ArchiveYN"), QStringLiteral("yes"));
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
    // Blanks at both ends of the stored text are dropped on loading, so the form shows
    // "/srv/zym/".
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), QStringLiteral("  /srv/zym/  "));
    ParamsForm form;
    form.zLoad();
    // Not written by this test: the data path and the logging switch checked below come from the
    // ini file the fixture sets up.
    EXPECT_EQ(form.text(QStringLiteral("txtDataFilePath")), layout().dataFolder);
    EXPECT_EQ(form.text(QStringLiteral("txtServerSystemPath")), QStringLiteral("/srv/zym/"));
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkprmGetf_ActivateLoggingYN")));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkDebugModeYN")));
    // Only "YES" as stored ticks a box.
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkArchiveYN")));
}

// Edits a text and a box but never sets the save flag. zSave then returns false and the file stays
// the same byte for byte.
TEST_F(ParamsFormTest, NothingIsWrittenWithoutSave)
{
    const QByteArray before = iniBytes();
    ParamsForm form;
    form.zLoad();
    form.setText(QStringLiteral("txtDataFileName"), QStringLiteral("Other.db"));
    form.setChecked(QStringLiteral("chkDebugModeYN"), true);
    EXPECT_FALSE(form.zSave());
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(ParamsFormTest, SaveWritesEveryControl)
{
    // "Yes" in mixed case loads as not ticked, so the save below turns it into "NO" although
    // nobody touched the box.
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("ArchiveYN"), QStringLiteral("Yes"));
    ParamsForm form;
    form.zLoad();
    form.setText(QStringLiteral("txtServerSystemPath"), QStringLiteral("/srv/zym/  "));
    // Stands for the Save button; without it the zSave that follows would write nothing.
    form.setSaveFlag();
    EXPECT_TRUE(form.zSave());
    // Text as shown, blanks included (they are trimmed when read back); a box not ticked is "NO".
    QFile file(agentIni());
    // Read directly, since readIni trims the value and could not show that the two trailing blanks
    // were written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ServerSystemPath=/srv/zym/  "));
    EXPECT_EQ(ini("Params", "ArchiveYN"), QStringLiteral("NO"));
    EXPECT_EQ(ini("Params", "prmGetf_ActivateLoggingYN"), QStringLiteral("YES"));
    EXPECT_EQ(ini("DataLink", "DataFilePath"), layout().dataFolder);
}

TEST_F(ParamsFormTest, MissingKeysLoadEmptyAndAreAllWritten)
{
    // With no file at all, loading still works and gives empty texts and unticked boxes, and the
    // save creates the file again.
    ASSERT_TRUE(QFile::remove(agentIni()));
    ParamsForm form;
    form.zLoad();
    for (const ParamsForm::Control &control : ParamsForm::controls()) {
        EXPECT_EQ(form.text(control.name), QString()) << control.name.toStdString();
        EXPECT_FALSE(form.isChecked(control.name)) << control.name.toStdString();
    }
    form.setSaveFlag();
    EXPECT_TRUE(form.zSave());
    for (const ParamsForm::Control &control : ParamsForm::controls()) {
        // The presence of the key is checked on its own, because an empty text read back would not
        // prove that the key was written.
        EXPECT_TRUE(iniHas(agentIni(), control.tag, ParamsForm::keyOf(control.name))) << control.name.toStdString();
        EXPECT_EQ(readIni(agentIni(), control.tag, ParamsForm::keyOf(control.name)),
                  control.kind == ParamsForm::Kind::Check ? QStringLiteral("NO") : QString());
    }
}

} // namespace
} // namespace zym::test
