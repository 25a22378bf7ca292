// Tests of the list's selection by keys and its removal of lines by keys, on a list of many lines.
#include "filer/lists/FilerList.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSet>

#include <memory>

namespace zym::test {
namespace {

// A list of that many lines keyed "Ema1", "Ema2", ... with three columns.
void fill(FilerList &list, int lines)
{
    list.model().setColumns({ListColumn(QStringLiteral("EmailID"), 10), ListColumn(QStringLiteral("Contact"), 2000),
                             ListColumn(QStringLiteral("Subject"), 4950)});
    QList<ListRow> rows;
    for (int i = 1; i <= lines; ++i)
        rows << ListRow{QStringLiteral("Ema%1").arg(i), {QString::number(i), QStringLiteral("Ann"), QStringLiteral("Mail")}};
    list.model().appendRows(std::move(rows));
}

QStringList keysFrom(int first, int last)
{
    QStringList keys;
    for (int i = first; i <= last; ++i)
        keys << QStringLiteral("Ema%1").arg(i);
    return keys;
}

// The lines dropped on a folder are selected as one range for each run of neighbouring lines, so
// that every later test of a line's selection stays short however many lines were dropped; keys
// without a line are passed over, and the last key with a line becomes the focused one.
TEST(FilerListSelection, KeysAreSelectedAsOneRangeForEachRunOfNeighbouringLines)
{
    FilerList list;
    fill(list, 1000);
    QStringList keys = keysFrom(101, 600);
    keys << QStringLiteral("Ema800") << QStringLiteral("Ema999999") << QStringLiteral("Ema700");
    list.selectKeys(keys);

    EXPECT_EQ(list.selection().selection().size(), 3);
    const QStringList selected = list.selectedKeysFromLast();
    EXPECT_EQ(selected.size(), 502);
    EXPECT_EQ(QSet<QString>(selected.cbegin(), selected.cend()),
              QSet<QString>(keys.cbegin(), keys.cend()) - QSet<QString>{QStringLiteral("Ema999999")});
    EXPECT_EQ(list.selectedKey(), QStringLiteral("Ema700"));

    // A focused line among the keys stays the focused one.
    list.selectKeys(keysFrom(650, 750));
    EXPECT_EQ(list.selectedKey(), QStringLiteral("Ema700"));
    EXPECT_EQ(list.selection().selection().size(), 1);
}

// Lines leave the list by their keys, each run of neighbouring lines in one step.
TEST(FilerListSelection, LinesLeaveByTheirKeysOneStepForEachRun)
{
    FilerList list;
    fill(list, 1000);
    int removals = 0;
    QObject::connect(&list.model(), &QAbstractItemModel::rowsRemoved, [&removals] { ++removals; });
    QStringList keys = keysFrom(1, 400);
    keys << keysFrom(900, 1000) << QStringLiteral("Ema500") << QStringLiteral("Ema999999");
    EXPECT_EQ(list.model().removeRowsOfKeys(QSet<QString>(keys.cbegin(), keys.cend())), 502);
    EXPECT_EQ(removals, 3);
    EXPECT_EQ(list.rowCount(), 498);
    EXPECT_EQ(list.model().key(0), QStringLiteral("Ema401"));
    EXPECT_EQ(list.model().rowOfKey(QStringLiteral("Ema500")), -1);
    EXPECT_EQ(list.model().key(497), QStringLiteral("Ema899"));
}

// A drag of selected lines carries each e-mail once, in the list's order, whatever the number of
// cells the view hands over for them; lines of records are left out.
TEST(FilerListSelection, ADragCarriesEachSelectedEmailOnceInTheListsOrder)
{
    FilerList list;
    fill(list, 3000);
    list.model().appendRows({ListRow{QStringLiteral("Com7"), {QStringLiteral("Acme")}}});
    QModelIndexList cells;
    for (int column = 2; column >= 0; --column) {
        for (int row = list.rowCount() - 1; row >= 1000; --row)
            cells << list.model().index(row, column);
    }
    const std::unique_ptr<QMimeData> data(list.model().mimeData(cells));
    ASSERT_NE(data, nullptr);
    const QList<qint32> ids = FilerListModel::emailIdsOf(data.get());
    ASSERT_EQ(ids.size(), 2000);
    for (int i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids.at(i), 1001 + i);
    EXPECT_EQ(list.model().mimeData({list.model().index(3000, 0)}), nullptr);
}

// An EmailID numbers an e-mail of one office's e-mail file: ids another program dragged (another
// filing screen, of this office or another) are not taken, however they are written.
TEST(FilerListSelection, EmailIdsDraggedByAnotherProgramAreNotTaken)
{
    FilerList list;
    fill(list, 10);
    const std::unique_ptr<QMimeData> own(list.model().mimeData({list.model().index(3, 0)}));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(FilerListModel::isOwnEmailDrag(own.get()));
    EXPECT_EQ(FilerListModel::emailIdsOf(own.get()), QList<qint32>{4});

    QMimeData withoutMark;
    withoutMark.setData(FilerListModel::kEmailIdsMimeType, own->data(FilerListModel::kEmailIdsMimeType));
    QMimeData otherMark;
    otherMark.setData(FilerListModel::kEmailIdsMimeType, own->data(FilerListModel::kEmailIdsMimeType));
    otherMark.setData(FilerListModel::kEmailSourceMimeType, QByteArrayLiteral("1 another-program"));
    for (const QMimeData *foreign : {&withoutMark, &otherMark}) {
        EXPECT_FALSE(FilerListModel::isOwnEmailDrag(foreign));
        EXPECT_TRUE(FilerListModel::emailIdsOf(foreign).isEmpty());
    }
}

} // namespace
} // namespace zym::test
