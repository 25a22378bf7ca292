// The schema of the four database files: their SQL scripts, default file names and table names.
#include "schema/Schema.h"

#include "schema/SchemaText.h"

#include <QStringView>

namespace zym {

namespace {

const char *scriptText(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return schema_text::mainSql;
    case DatabaseKind::Email:
        return schema_text::emailSql;
    case DatabaseKind::Action:
        return schema_text::actionSql;
    case DatabaseKind::Work:
        return schema_text::workSql;
    }
    return "";
}

} // namespace

QString schemaSql(DatabaseKind kind)
{
    return QString::fromUtf8(scriptText(kind));
}

QString defaultFileName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return QStringLiteral("CrmData.db");
    case DatabaseKind::Email:
        return QStringLiteral("ZymData.db");
    case DatabaseKind::Action:
        // Not "Data.db": the action file is a file of its own, never the main file.
        return QStringLiteral("Data_Action.db");
    case DatabaseKind::Work:
        return QStringLiteral("ZymTemp.db");
    }
    return {};
}

QStringList tableNames(DatabaseKind kind)
{
    // The scripts are our own and write each CREATE TABLE at the start of a line. A plain scan of
    // the words, as a regular expression costs more to build than the whole listing.
    const QString text = schemaSql(kind);
    const auto isSpace = [&text](qsizetype at) { return at < text.size() && text.at(at).isSpace(); };
    const auto isWordChar = [&text](qsizetype at) {
        return at < text.size() && (text.at(at).isLetterOrNumber() || text.at(at) == QLatin1Char('_'));
    };
    // The word at `at` followed by at least one space: where the space ends, or -1.
    const auto keyword = [&](qsizetype at, QLatin1String word) -> qsizetype {
        if (QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0 || !isSpace(at + word.size()))
            return -1;
        at += word.size();
        while (isSpace(at))
            ++at;
        return at;
    };
    QStringList names;
    bool lineStart = true;
    for (qsizetype at = 0; at < text.size();) {
        if (isSpace(at)) {
            lineStart = lineStart || text.at(at) == QLatin1Char('\n');
            ++at;
            continue;
        }
        if (lineStart) {
            qsizetype name = keyword(at, QLatin1String("CREATE"));
            if (name >= 0)
                name = keyword(name, QLatin1String("TABLE"));
            qsizetype end = name;
            while (end >= 0 && isWordChar(end))
                ++end;
            if (end > name)
                names.append(text.mid(name, end - name));
        }
        lineStart = false;
        while (at < text.size() && !isSpace(at))
            ++at;
    }
    return names;
}

} // namespace zym
