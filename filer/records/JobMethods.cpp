// JobMethods: the new job's row, its automatic number taken under the job table's lock, and its dialog.
#include "filer/records/JobMethods.h"

#include "filer/records/NewRecordMarks.h"

#include "filer/lists/RecordDialogs.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/RecordAccess.h"
#include "common/WriteScope.h"

#include <QDate>

namespace {

constexpr qint32 kOpenJob = 2;

// SQLite reads a text as the number it begins with ("12a" as 12, "A1" as 0).
zym::Result<qint64> nextJobNo(zym::Database &db)
{
    zym::Result<QVariant> highest = db.queryValue(QStringLiteral("SELECT MAX(CAST(JobNo AS INTEGER)) FROM Job"));
    if (!highest)
        return highest.error();
    return highest.value().toLongLong() + 1;
}

// The job's row with its date and number; its key, or 0 after a reported failure.
qint32 appendJob(qint32 companyId)
{
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(QStringLiteral("The data file is not open"));
        return 0;
    }
    zym::WriteScope scope(*db, QStringLiteral("Job"));
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return 0;
    }
    const qint64 jobId = rstRecord_Append(QStringLiteral("Job"), QStringLiteral("JobID"), true, QString(), QString(),
                                          QStringLiteral("CompanyID"), companyId, QStringLiteral("JobStatusID"), kOpenJob);
    if (jobId == 0)
        return 0;
    QList<QPair<QString, QVariant>> fields{{QStringLiteral("StartDate"), QDate::currentDate()}};
    if (zym::paramSwitch(zym::switches::kAutoJobNoYN)) {
        const zym::Result<qint64> number = nextJobNo(*db);
        if (!number) {
            ShowErr(QStringLiteral("Table: Job.  ") + number.errorText());
            return 0;
        }
        fields.append({QStringLiteral("JobNo"), QString::number(number.value())});
    }
    for (const auto &[field, value] : fields) {
        const zym::Result<bool> written =
            zym::updateRecord(*db, QStringLiteral("Job"), QStringLiteral("JobID"), jobId, field, value, zym::programAuditRules());
        if (!written || !written.value()) {
            ShowErr(QStringLiteral("Table: Job.  ") + (written ? QStringLiteral("the new job is gone") : written.errorText()));
            return 0;
        }
    }
    // Noted inside the write that adds it, so that the note holds the job as this write left it:
    // Cancel takes away only that (NewRecordMarks.h).
    if (const zym::Status noted =
            zym::noteNewRecordAdded(*db, QStringLiteral("Job"), QStringLiteral("JobID"), static_cast<qint32>(jobId));
        !noted) {
        ShowErr(QStringLiteral("Table: Job.  ") + noted.errorText());
        return 0;
    }
    if (const zym::Status committed = scope.commit(); !committed) {
        zym::forgetNewRecordOpen(QStringLiteral("Job"), static_cast<qint32>(jobId));
        ShowErr(QStringLiteral("Table: Job.  ") + committed.errorText());
        return 0;
    }
    return static_cast<qint32>(jobId);
}

} // namespace

qint32 Job_AddNew(qint32 companyId)
{
    gnCurJobID = appendJob(companyId);
    if (gnCurJobID == 0) {
        gnEditMode = 2;
        return 0;
    }
    gfNewRecordDiscardedYN = false;
    gnEditMode = 1;
    zym::RecordDialogs::current().show(zym::RecordDialog::Job, true);
    gnEditMode = 2;
    return gnCurJobID;
}
