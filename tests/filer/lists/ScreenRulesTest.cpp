// Tests of the filing screen's rights table and of the checked ORDER BY that every list query ends with.
#include "filer/lists/ListQuery.h"
#include "filer/lists/ScreenRules.h"

#include "tests/common/QStringPrinter.h"

#include <QMap>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// "control" for visibility and "control.enabled" for the enabled state.
QMap<QString, bool> rightsOf(const ScreenRightsInput &input)
{
    // A control missing from the rights reads as false through value(), so an EXPECT_FALSE on this
    // map also passes for a control that is not listed. If a control were listed twice, the later
    // entry would win.
    QMap<QString, bool> result;
    for (const ControlRight &right : screenRights(input))
        result.insert(right.property == ControlRight::Enabled ? right.control + QStringLiteral(".enabled") : right.control,
                      right.value);
    return result;
}

// Selected and shown status are the same here, so the rows show the plain rights of statuses 3, 1
// and 2; later tests let the two differ.
TEST(ScreenRights, WhatEachStatusShowsWithTheFiltersOnAndTheEmailList)
{
    const QStringList destination{"TreeView2", "TreeView3", "lblFoldersAll", "lblFoldersFavourite", "lblFolderAllocation"};
    const QStringList folderSearch{"txtSearchFoldersText", "cmdSearchFolders_Apply", "cmdSearchFolders_Cancel",
                                   "lblSearchFolders"};
    // One row for each status. Status 3 has importing, the destination trees and deleting, status
    // 1 has filing and unallocating, and status 2 has unfiling with its age and filter controls.
    const struct {
        qint32 status;
        bool fileEnabled, importEnabled, trees, unallocate, unfile, filed, deleteShown;
    } cases[] = {
        {3, false, true, true, false, false, false, true},
        {1, true, false, false, true, false, false, false},
        {2, false, false, false, false, true, true, false},
    };
    for (const auto &c : cases) {
        // The input is, in order, the selected status, the shown status, folder edit mode, filters
        // on and the list mode, where 1 is the email list.
        const QMap<QString, bool> r = rightsOf({c.status, c.status, false, true, 1});
        EXPECT_EQ(r.value("cmdFileAll.enabled"), c.fileEnabled) << c.status;
        EXPECT_EQ(r.value("cmdRefreshSource.enabled"), c.importEnabled) << c.status;
        // Both buttons stay visible in all three statuses; a status that does not permit them only
        // disables them.
        EXPECT_TRUE(r.value("cmdFileAll") && r.value("cmdRefreshSource")) << c.status;
        for (const QString &control : destination + folderSearch)
            EXPECT_EQ(r.value(control), c.trees) << c.status << " " << control.toStdString();
        EXPECT_EQ(r.value("cmdUnAllocate"), c.unallocate) << c.status;
        for (const char *control : {"cmdUnFile", "txtAgeDays_Filed", "lblAgeDays_Filed", "lblShowFilter"})
            EXPECT_EQ(r.value(QLatin1String(control)), c.unfile) << c.status << " " << control;
        EXPECT_EQ(r.value("cmdDelete"), c.deleteShown) << c.status;
        for (const char *control : {"ListView1", "ListView2", "TreeView0", "txtSearchText", "txtPreviewPane",
                                    "lblContactEmail"})
            EXPECT_TRUE(r.value(QLatin1String(control))) << c.status << " " << control;
        EXPECT_FALSE(r.value("lblOptionsMy") || r.value("lblHelp"));
        // The map sorts by name and loses the order, so the list itself is asked: ListView1 must
        // be its last entry.
        EXPECT_EQ(screenRights({c.status, c.status, false, true, 1}).last().control, QStringLiteral("ListView1"));
    }
}

// The selected status is 0 while the shown one is still 3. Importing and the trees stay as for
// status 3, but cmdDelete is hidden, which status 3 would show.
TEST(ScreenRights, WithNoStatusSelectedTheRightsTakeStatusNone)
{
    const QMap<QString, bool> r = rightsOf({0, 3, false, true, 1});
    EXPECT_FALSE(r.value("cmdFileAll.enabled"));
    EXPECT_TRUE(r.value("cmdRefreshSource.enabled"));
    EXPECT_TRUE(r.value("TreeView2") && r.value("TreeView3"));
    for (const char *control : {"cmdUnAllocate", "cmdUnFile", "cmdDelete", "txtAgeDays_Filed", "lblShowFilter"})
        EXPECT_FALSE(r.value(QLatin1String(control))) << control;
}

TEST(ScreenRights, FolderEditModeLeavesTheDestinationTreeAndFolderSearch)
{
    const QMap<QString, bool> r = rightsOf({3, 3, true, true, 1});
    QStringList shown;
    // Gathers all that is visible instead of asking for single names, so a control that wrongly
    // stays on in edit mode makes the comparison fail too.
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (it.value() && !it.key().endsWith(QStringLiteral(".enabled")))
            shown << it.key();
    shown.sort();
    // The expected names must be in the order of sort(), which puts capitals before small letters,
    // hence TreeView2 first. TreeView3 and lblFoldersFavourite are absent, though status 3 shows
    // them outside edit mode.
    EXPECT_EQ(shown, (QStringList{"TreeView2", "cmdSearchFolders_Apply", "cmdSearchFolders_Cancel", "lblContactEmail",
                                  "lblFolderAllocation", "lblFoldersAll", "lblSearchFolders", "txtSearchFoldersText"}));
}

TEST(ScreenRights, TheFiltersOffHideTheSelectorsAndTheFileAndImportButtons)
{
    // Differs from the status 3 row of the first test in the filter flag alone. The two buttons
    // are hidden here, not just disabled.
    const QMap<QString, bool> r = rightsOf({3, 3, false, false, 1});
    for (const char *control : {"ListView2", "TreeView0", "cmdFileAll", "cmdRefreshSource"})
        EXPECT_FALSE(r.value(QLatin1String(control))) << control;
    EXPECT_TRUE(r.value("ListView1") && r.value("TreeView2"));
}

TEST(ScreenRights, OtherFiltersOnlyForFiledEmailsInTheEmailList)
{
    EXPECT_TRUE(rightsOf({2, 2, false, true, 1}).value("lblShowFilter"));
    // Same status as the line above, but list mode 4 is not the email list, so the filter label
    // goes.
    EXPECT_FALSE(rightsOf({2, 2, false, true, 4}).value("lblShowFilter"));
    // The folder search follows the shown status, the trees the selected one.
    const QMap<QString, bool> r = rightsOf({3, 2, false, true, 1});
    EXPECT_TRUE(r.value("TreeView2"));
    EXPECT_FALSE(r.value("txtSearchFoldersText"));
}

// Sort text goes into the SQL as text and cannot be bound as a value, so it must match the list's
// fields exactly or the whole clause is refused.
TEST(ListOrderBy, OnlyTheListsOwnFieldsWithTheirDirectionsGetIntoTheQuery)
{
    // The flag marks the fields that are compared without regard to case: Name gets COLLATE
    // NOCASE, Active and Id do not.
    const QList<SortableField> fields{{"Name", true}, {"Active", false}, {"Id", false}};
    // The last field takes its direction from the ascending argument and may not carry its own, so
    // "Name DESC" is refused. The fields before it must carry one, so "Active, Name" is refused as
    // well. The qualifier goes before the first field only: with "t", "Active ASC, Name" becomes
    // "t.Active ASC, Name".
    const struct {
        const char *sortText;
        const char *qualifier;
        bool ascending;
        const char *orderBy; // nullptr: refused
    } cases[] = {
        {"Name", "", false, " ORDER BY Name COLLATE NOCASE DESC"},
        {"Id", "", true, " ORDER BY Id ASC"},
        {"Name", "t", true, " ORDER BY t.Name COLLATE NOCASE ASC"},
        {"Active ASC, Name", "t", false, " ORDER BY t.Active ASC, Name COLLATE NOCASE DESC"},
        {"Active DESC,Name", "", true, " ORDER BY Active DESC, Name COLLATE NOCASE ASC"},
        {"", "", true, nullptr},
        {"Other", "", true, nullptr},
        {"name", "", true, nullptr},
        {"Name DESC", "", true, nullptr},
        {"Active, Name", "", true, nullptr},
        {"Name; DROP TABLE t", "", true, nullptr},
        {"Name --", "", true, nullptr},
        {"Active ASC, Other", "", true, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> orderBy = orderByClause(QLatin1String(c.sortText), fields, QLatin1String(c.qualifier),
                                                             c.ascending);
        if (c.orderBy)
            EXPECT_EQ(orderBy.value_or(QStringLiteral("<refused>")), QLatin1String(c.orderBy)) << c.sortText;
        else
            EXPECT_FALSE(orderBy.has_value()) << c.sortText;
    }
}

} // namespace
} // namespace zym::test
