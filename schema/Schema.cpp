// The schema of the four database files: their SQL scripts, default file names and table names.
#include "schema/Schema.h"

#include "schema/SchemaText.h"

#include <QRegularExpression>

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
    // The scripts are our own and write each CREATE TABLE at the start of a line.
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\w+))"),
                                                QRegularExpression::MultilineOption
                                                    | QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    QRegularExpressionMatchIterator it = createTable.globalMatch(schemaSql(kind));
    while (it.hasNext())
        names.append(it.next().captured(1));
    return names;
}

} // namespace zym
