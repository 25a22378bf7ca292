// DataFileMaintenance: compacting the application's data file and checking it for damage.
#include "startup/DataFileMaintenance.h"

#include "platform/db/Database.h"
#include "startup/LauncherContext.h"

#include <QStringList>

namespace zym {

namespace {

// How many of the integrity check's problem lines the warning shows.
constexpr int kShownProblems = 10;

} // namespace

// Keeps only a reference: the context must outlive this object, and each run asks it anew for the
// messages, the settings and the path of the data file.
DataFileMaintenance::DataFileMaintenance(LauncherContext &context) : m_context(context) {}

// A user who declines the question gets false, the same answer as a failure, but without the
// failure box. With prompt off no question and no failure box appear; the warnings and the status
// message are shown either way.
bool DataFileMaintenance::DataFile_Compact(bool prompt)
{
    const LauncherMessages &messages = m_context.messages();
    const QString dataFile = m_context.settings().Get_DataFileFull();
    if (prompt && !messages.ShowConfirm(QStringLiteral("Compact Data File (") + dataFile +
                                        QStringLiteral("). All other users need to exit to the Main Menu while "
                                                       "this process is running")))
        return false;
    messages.ShowMessage(true, QStringLiteral("Compacting File ") + dataFile);

    bool compacted = false;
    Result<Database> database = Database::open(dataFile);
    if (!database) {
        messages.ShowWarning(database.errorText());
    } else {
        // VACUUM rebuilds the file in place under its own transaction: it either completes or
        // leaves the file as it was.
        const Result<qint64> vacuumed = database.value().execute(QStringLiteral("VACUUM"));
        if (!vacuumed)
            messages.ShowWarning(vacuumed.errorText());
        compacted = vacuumed.ok();
    }
    // The status message goes on every path, opened or not, and before the failure box, so that
    // the box does not stand beside a message saying the work still runs.
    messages.ShowMessage(false);
    if (!compacted && prompt)
        messages.ShowBox(QStringLiteral("*** Data File FAILED to Compact! *** "));
    return compacted;
}

// Works by SQLite's integrity check, which reads the file and reports on it; nothing is mended
// here. True means that the check found the file whole.
bool DataFileMaintenance::DataFile_Repair(bool prompt)
{
    const LauncherMessages &messages = m_context.messages();
    const QString dataFile = m_context.settings().Get_DataFileFull();
    if (prompt && !messages.ShowConfirm(QStringLiteral("Repair Data File (") + dataFile +
                                        QStringLiteral("). All other users need to exit to the Main Menu while "
                                                       "this process is running")))
        return false;
    messages.ShowMessage(true, QStringLiteral("Repairing File ") + dataFile);

    bool sound = false;
    // A file that cannot be opened is told apart from a damaged one here, and does not get as far
    // as the database layer.
    if (!m_context.files().File_CanOpen(dataFile)) {
        messages.ShowWarning(QStringLiteral("Failed to initialise the Repair!"));
    } else {
        Result<Database> database = Database::open(dataFile);
        if (!database) {
            messages.ShowWarning(database.errorText());
        } else {
            const Result<QList<QVariantMap>> rows = database.value().query(QStringLiteral("PRAGMA integrity_check"));
            if (!rows) {
                messages.ShowWarning(rows.errorText());
            } else {
                // SQLite answers with the single row "ok" for a whole file and otherwise with rows
                // that describe problems. The value is read from the row's first column, whatever
                // its name.
                QStringList problems;
                for (const QVariantMap &row : rows.value())
                    problems << row.value(row.firstKey()).toString();
                // The whole list is compared, so an answer without rows counts as damaged too, as
                // does "ok" beside another line. With 25 problem lines the warning shows the first
                // 10.
                sound = problems == QStringList{QStringLiteral("ok")};
                if (!sound)
                    messages.ShowWarning(QStringLiteral("The data file is damaged:\n") +
                                         problems.mid(0, kShownProblems).join(QLatin1Char('\n')));
            }
        }
    }
    messages.ShowMessage(false);
    if (!sound && prompt)
        messages.ShowBox(QStringLiteral("*** Data File FAILED to Repair! *** "));
    return sound;
}

} // namespace zym
