// GroupSwitches: the group filing switches, the primary-group lookup with its recomputation, and the company name.
#include "common/GroupSwitches.h"

#include "common/DataFiles.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/RecordHelpers.h"
#include "common/SqlExecute.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace {

// Reads a group's filing switches and documents path, a company's name and primary group, and a
// contact's company, and recomputes the primary group. Id 0 is answered before any lookup. The
// switches pass through one helper that keeps a missing row apart from a Null field. Looking up a
// primary group can write to the database: when none is stored, the ranking statement runs and the
// field is read again.
const QString kGroup = QStringLiteral("zmtGroup");
const QString kGroupID = QStringLiteral("GroupID");

// A yes/no field: nullopt for no row (or a failed read, already reported), the default for Null.
std::optional<bool> groupFlag(const QVariant &value, bool nullMeans)
{
    // A missing row must not fall through to nullMeans: callers turn nullopt into False, whereas a
    // Null in an existing row may mean True.
    if (zym::isEmptyValue(value))
        return std::nullopt;
    if (zym::isNullValue(value))
        return nullMeans;
    // Two spellings of yes count, a nonzero number or the word True in any case: "-1" and "true"
    // give true, "0" gives false.
    return zym::leadingNumber(zym::valueText(value)) != 0.0 ||
           zym::valueText(value).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// A number outside the qint32 range becomes 0, which callers read as no id.
qint32 wholeNumber(const QVariant &value)
{
    return zym::toLong(zym::leadingNumber(zym::valueText(value))).value_or(0);
}

qint32 primaryGroupOf(qint32 companyId)
{
    return wholeNumber(Nz(Getf_Find2(QStringLiteral("Company"), QStringLiteral("GroupID_Primary"), companyId,
                                     QStringLiteral("CompanyID")),
                          0));
}

} // namespace

bool Getf_Group_FileToOutlookYN(qint32 groupId)
{
    if (groupId == 0)
        return false;
    return groupFlag(Getf_Find(kGroup, QStringLiteral("FileToOutlookYN"), groupId, kGroupID), true).value_or(false);
}

bool Getf_Group_FileToGroupLevelYN(qint32 groupId)
{
    if (groupId == 0)
        return false;
    return groupFlag(Getf_Find(kGroup, QStringLiteral("Outlook_FileToGroupLevelYN"), groupId, kGroupID), false)
        .value_or(false);
}

bool Getf_Group_FileToCRMYN(qint32 groupId)
{
    LogIt(QStringLiteral("Group File to CRM.."));
    if (groupId == 0)
        return false;
    return groupFlag(Getf_Find2(kGroup, QStringLiteral("FileToCRMYN"), groupId, kGroupID), true).value_or(false);
}

// Not a plain negation: for group 0 both this and Getf_Group_FileToCRMYN give False. The test on
// the left also keeps group 0 from writing the log line.
bool Getf_Group_NotFileToCRMYN(qint32 groupId) { return groupId != 0 && !Getf_Group_FileToCRMYN(groupId); }

bool Getf_Group_FileToExploreYN(qint32 groupId)
{
    LogIt(QStringLiteral("Group File to Explore.."));
    if (groupId == 0)
        return false;
    return groupFlag(Getf_Find2(kGroup, QStringLiteral("FileToExploreYN"), groupId, kGroupID), true).value_or(false);
}

bool Getf_Group_NotFileToExploreYN(qint32 groupId) { return groupId != 0 && !Getf_Group_FileToExploreYN(groupId); }

QString Getf_Group_PathForCompanyDocs(qint32 groupId)
{
    if (groupId == 0)
        return QString();
    const QVariant value = Getf_Find(kGroup, QStringLiteral("PathForCompanyDocs"), groupId, kGroupID);
    return zym::isEmptyValue(value) ? QString() : zym::valueText(Nz(value, QString()));
}

// May update Company.GroupID_Primary on the way, through Getf_PrimaryGroupID_FromID.
QString Getf_Company_GroupPathForCompanyDocs(qint32 companyId)
{
    const qint32 groupId = Getf_PrimaryGroupID_FromID(companyId);
    return groupId == 0 ? QString() : Getf_Group_PathForCompanyDocs(groupId);
}

qint32 Getf_PrimaryGroupID_FromID(qint32 companyId)
{
    qint32 groupId = 0;
    if (companyId != 0) {
        LogIt(QStringLiteral("Step Test - Getf_PrimaryGroupID_FromID 1"));
        groupId = primaryGroupOf(companyId);
        if (groupId == 0) {
            LogIt(QStringLiteral("Step Test - Getf_PrimaryGroupID_FromID 2"));
            // No group id is passed, so all the company's ranked groups compete. If none is ranked
            // the field stays as it was, the second read gives 0 again, and the next call repeats
            // the recomputation.
            Update_PrimaryGroupID(companyId);
            groupId = primaryGroupOf(companyId);
        }
    }
    LogIt(QStringLiteral("Step Test - Getf_PrimaryGroupID_FromID 4"));
    return groupId;
}

QString Getf_CompanyName(qint32 companyId)
{
    if (companyId == 0)
        return QString();
    const QVariant value = Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyName"), companyId,
                                     QStringLiteral("CompanyID"));
    return zym::isEmptyValue(value) ? QString() : zym::valueText(Nz(value, QString()));
}

qint32 Getf_CompanyID_FromCoCoID(qint32 companyContactId)
{
    if (companyContactId == 0)
        return 0;
    const QVariant value = Getf_Find(QStringLiteral("CompanyContact"), QStringLiteral("CompanyID"), companyContactId,
                                     QStringLiteral("CompanyContactID"));
    if (zym::isEmptyValue(value) || zym::isNullValue(value))
        return 0;
    return zym::toLong(zym::leadingNumber(zym::valueText(value))).value_or(0);
}

// Builds extra conditions for the inner query y, which finds each company's lowest ranking; the
// outer query then picks the group holding it. With groups 7, 4 and 9 ranked 20, 10 and 10, y
// gives 10 and ORDER BY with LIMIT 1 chooses 4. The closing IN condition matters: without it,
// companies absent from y would have their primary group set to Null.
void Update_PrimaryGroupID(qint32 companyId, qint32 groupId)
{
    if (!CurrentDB())
        return;
    QVariantList binds;
    QString rows;
    if (companyId == 0) {
        // Has to run before the main statement, whose inner query leaves out groups with a Null
        // ranking. For a single company this step is skipped, so its unranked groups stay out.
        DB_Execute(QStringLiteral("UPDATE zmtGroup SET RankingNoForPrimaryGroup = 50 WHERE RankingNoForPrimaryGroup IS NULL"));
    } else {
        // Each condition starts with " AND" because it is spliced in after the IS NOT NULL test
        // and before GROUP BY. The placeholders are filled by position, so binds must grow in the
        // same order as rows, company before group.
        rows += QStringLiteral(" AND cg.CompanyID = ?");
        binds << companyId;
    }
    if (groupId != 0) {
        // Narrows the inner query only. For a company in group 3 ranked 10 and group 5 ranked 20,
        // passing 5 makes the lowest ranking 20, so group 5 is stored although 3 ranks lower.
        rows += QStringLiteral(" AND cg.GroupID = ?");
        binds << groupId;
    }
    // The lowest ranking of each company is worked out inside the one statement: a table of the
    // work database that held it between statements was shared by every program started from the
    // same folder, and two recomputations at once took each other's rankings.
    DB_Execute(QStringLiteral("WITH y (CompanyID, RankingNoForPrimaryGroup) AS ("
                              " SELECT cg.CompanyID, MIN(g.RankingNoForPrimaryGroup)"
                              " FROM CompanyGroup AS cg JOIN zmtGroup AS g ON g.GroupID = cg.GroupID"
                              " WHERE g.RankingNoForPrimaryGroup IS NOT NULL") +
                   rows +
                   QStringLiteral(" GROUP BY cg.CompanyID)"
                                  " UPDATE Company SET GroupID_Primary = ("
                                  " SELECT cg.GroupID FROM CompanyGroup AS cg"
                                  " JOIN zmtGroup AS g ON g.GroupID = cg.GroupID"
                                  " JOIN y ON y.CompanyID = cg.CompanyID"
                                  " WHERE cg.CompanyID = Company.CompanyID"
                                  " AND g.RankingNoForPrimaryGroup = y.RankingNoForPrimaryGroup"
                                  " ORDER BY cg.GroupID LIMIT 1)"
                                  " WHERE CompanyID IN (SELECT CompanyID FROM y)"),
               binds);
}
