// SettingsSnapshot: the kept values and the snapshot in force.
#include "common/SettingsSnapshot.h"

#include <QDir>

namespace zym {

namespace {

SettingsSnapshot *g_current = nullptr;
quint64 g_iniGeneration = 1;

// The text in lower case. Names are nearly always plain ASCII, which is lowered here without the
// Unicode tables; other text is lowered by QString.
QString lowered(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return text.toString().toLower();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return out;
}

QString paramKey(const QString &name) { return lowered(name); }

QString fieldKey(qint32 mailboxId, const QString &field)
{
    return QString::number(mailboxId) + QLatin1Char('.') + lowered(field);
}

QString iniFileKey(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

QString iniValueKey(const QString &section, const QString &key)
{
    return lowered(QStringView(section).trimmed()) + QLatin1Char('\n') + lowered(QStringView(key).trimmed());
}

} // namespace

QString SettingsSnapshot::fileKey(const QString &path) const
{
    if (const auto known = m_fileKeys.constFind(path); known != m_fileKeys.constEnd())
        return *known;
    const QString key = iniFileKey(path);
    // A relative path is taken from the current folder, which may change.
    if (QDir::isAbsolutePath(path))
        m_fileKeys.insert(path, key);
    return key;
}

std::optional<QVariant> SettingsSnapshot::param(const QString &name) const
{
    const auto found = m_params.constFind(paramKey(name));
    if (found == m_params.constEnd())
        return std::nullopt;
    return *found;
}

void SettingsSnapshot::keepParam(const QString &name, const QVariant &value) { m_params.insert(paramKey(name), value); }

void SettingsSnapshot::dropParam(const QString &name) { m_params.remove(paramKey(name)); }

std::optional<QVariant> SettingsSnapshot::mailboxField(qint32 mailboxId, const QString &field) const
{
    const auto found = m_mailboxFields.constFind(fieldKey(mailboxId, field));
    if (found == m_mailboxFields.constEnd())
        return std::nullopt;
    return *found;
}

void SettingsSnapshot::keepMailboxField(qint32 mailboxId, const QString &field, const QVariant &value)
{
    m_mailboxFields.insert(fieldKey(mailboxId, field), value);
}

std::optional<QString> SettingsSnapshot::iniValue(const QString &path, const QString &section, const QString &key) const
{
    // A setting read again and again (the logging switch, for every line) is found by the names
    // as they were asked, without working out the file's path and the names' case each time.
    // A relative path is taken from the current folder, which may change: it is not remembered.
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const AskedIniValue asked{path, section, key};
    if (const auto known = m_askedIniValues.constFind(asked); absolute && known != m_askedIniValues.constEnd())
        return *known;
    const auto file = m_iniValues.constFind(fileKey(path));
    if (file == m_iniValues.constEnd())
        return std::nullopt;
    const auto found = file->constFind(iniValueKey(section, key));
    if (found == file->constEnd())
        return std::nullopt;
    if (absolute)
        m_askedIniValues.insert(asked, *found);
    return *found;
}

void SettingsSnapshot::keepIniValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QHash<QString, QString> &file = m_iniValues[fileKey(path)];
    const QString name = iniValueKey(section, key);
    const auto kept = file.find(name);
    if (kept == file.end()) {
        file.insert(name, value);
        return;
    }
    // A value that replaces one found before, under whatever spelling, is found anew.
    if (*kept != value) {
        m_askedIniValues.clear();
        ++g_iniGeneration;
    }
    *kept = value;
}

void SettingsSnapshot::dropIniFile(const QString &path)
{
    m_iniValues.remove(fileKey(path));
    m_askedIniValues.clear();
    ++g_iniGeneration;
}

bool SettingsSnapshot::knowsIniFile(const QString &path) const { return m_iniValues.contains(fileKey(path)); }

void SettingsSnapshot::clear()
{
    m_params.clear();
    m_paramTableKept = false;
    m_mailboxFields.clear();
    m_mailboxRowsKept.clear();
    m_iniValues.clear();
    m_askedIniValues.clear();
    m_fileKeys.clear();
    ++g_iniGeneration;
}

SettingsSnapshot *SettingsSnapshot::current() { return g_current; }

quint64 SettingsSnapshot::iniGeneration() { return g_iniGeneration; }

SettingsSnapshot *SettingsSnapshot::setCurrent(SettingsSnapshot *snapshot)
{
    ++g_iniGeneration;
    SettingsSnapshot *previous = g_current;
    g_current = snapshot;
    return previous;
}

} // namespace zym
