// OptionsFixture: the office's files as bytes, Param rows and INI keys read from outside, and the recording filing screen.
#include "tests/filer/options/OptionsFixture.h"

#include "filer/core/Globals.h"

#include "platform/ini/IniFile.h"

#include <QDirIterator>
#include <QFile>

namespace zym::test {

void OptionsFixture::SetUp()
{
    FilerWorkFixture::SetUp();
    // setCurrent hands back the screen it replaces. It is kept because m_screen dies with the
    // fixture, so TearDown has to put the old one back.
    m_previousScreen = FilingScreenLink::setCurrent(&m_screen);
    gfOptionsChangedYN = false;
    // The office's settings are an administrator's to change; the cases of other users say so.
    gnUserLevelID = 1;
}

void OptionsFixture::TearDown()
{
    FilingScreenLink::setCurrent(m_previousScreen);
    gfOptionsChangedYN = false;
    FilerWorkFixture::TearDown();
}

QMap<QString, QByteArray> OptionsFixture::officeFiles() const
{
    QMap<QString, QByteArray> files;
    QDirIterator it(layout().root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened gets no entry, so a comparison reports it as removed or
        // added and not as empty.
        if (file.open(QIODevice::ReadOnly))
            files.insert(path, file.readAll());
    }
    return files;
}

// The first pass finds changed and removed paths, the second only added ones, so no path is listed
// twice. With a=1, b=2 before and b=3, c=4 after, the result is a, b, c.
QStringList OptionsFixture::changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            changed << it.key();
    }
    return changed;
}

QVariant OptionsFixture::param(const QString &name) const
{
    // The rows are counted first so that a missing row can be told from a row whose value is Null.
    if (paramRows(name) == 0)
        return QStringLiteral("<none>");
    return valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
}

qint64 OptionsFixture::paramRows(const QString &name) const
{
    return valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name})
        .toLongLong();
}

QString OptionsFixture::iniValue(const QString &path, const QString &section, const QString &key) const
{
    const IniFile ini(path);
    // An empty value and a missing key are different answers here, hence the contains() check.
    return ini.contains(section, key) ? ini.read(section, key) : QStringLiteral("<none>");
}

} // namespace zym::test
