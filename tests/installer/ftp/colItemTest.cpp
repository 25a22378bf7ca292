// Tests of the directory list of ASPFTP: positions from 1, names found with or without case.
#include "installer/ftp/colItem.h"

#include <gtest/gtest.h>

using zym::clsItem;
using zym::colItem;

// The three accepted entries keep positions 1, 2 and 3 for the lookups, and the removals and the
// final clear then work on that same list, so the order of the steps matters.
TEST(colItem, AddFindRemoveAndClear)
{
    colItem list;
    // These adds are asserted rather than expected because later lines dereference what Item()
    // returns, which would be null if an entry were absent.
    ASSERT_NE(list.Add(QStringLiteral("alpha"), clsItem::AttributeNormal), nullptr);
    ASSERT_NE(list.Add(QStringLiteral("Beta"), clsItem::AttributeDirectory), nullptr);
    ASSERT_NE(list.Add(QStringLiteral("BETA"), clsItem::AttributeReadOnly), nullptr);  // another file on the server
    EXPECT_EQ(list.Add(QStringLiteral("alpha"), 0), nullptr);                        // the same name twice
    EXPECT_EQ(list.Count(), 3);

    EXPECT_EQ(list.Item(1)->sName(), QStringLiteral("alpha"));
    // An exact match wins over an earlier one that differs in case: "BETA" gives the read-only
    // entry at position 3, although "Beta" stands at position 2.
    EXPECT_EQ(list.Item(QStringLiteral("BETA"))->lAttributes(), clsItem::AttributeReadOnly);
    // No entry is spelled "beta", so the search falls back to ignoring case and gives the first
    // such entry, the directory at position 2.
    EXPECT_EQ(list.Item(QStringLiteral("beta"))->lAttributes(), clsItem::AttributeDirectory);
    EXPECT_EQ(list.Item(QStringLiteral("gamma")), nullptr);
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.Item(4), nullptr);

    EXPECT_EQ(list.Remove(0), -1);
    EXPECT_EQ(list.Remove(4), -1);
    EXPECT_EQ(list.Count(), 3);
    // Removing position 2 closes the gap, so "BETA" moves from 3 to 2.
    EXPECT_EQ(list.Remove(2), 0);
    EXPECT_EQ(list.Item(2)->sName(), QStringLiteral("BETA"));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(clsItem, AttributeBits)
{
    struct Case {
        qint32 attributes;
        bool readOnly, hidden, system, directory, archive, normal, temporary, compressed, offline;
    };
    // The last row combines two bits, 0x11 = 0x10 + 0x1, and must report both read-only and
    // directory. An accessor that compared the whole value instead of its own bit would pass the
    // other rows and fail there.
    const Case cases[] = {
        {0x1, true, false, false, false, false, false, false, false, false},
        {0x2, false, true, false, false, false, false, false, false, false},
        {0x4, false, false, true, false, false, false, false, false, false},
        {0x10, false, false, false, true, false, false, false, false, false},
        {0x20, false, false, false, false, true, false, false, false, false},
        {0x80, false, false, false, false, false, true, false, false, false},
        {0x100, false, false, false, false, false, false, true, false, false},
        {0x800, false, false, false, false, false, false, false, true, false},
        {0x1000, false, false, false, false, false, false, false, false, true},
        {0x11, true, false, false, true, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        clsItem item;
        item.sName(QStringLiteral("x"));
        item.lAttributes(c.attributes);
        // The trace prints the value in decimal, so a failure in the 0x11 row is reported under
        // 17.
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(item.bReadOnly(), c.readOnly);
        EXPECT_EQ(item.bHidden(), c.hidden);
        EXPECT_EQ(item.bSystem(), c.system);
        EXPECT_EQ(item.bDirectory(), c.directory);
        EXPECT_EQ(item.bArchive(), c.archive);
        EXPECT_EQ(item.bNormal(), c.normal);
        EXPECT_EQ(item.bTemporary(), c.temporary);
        EXPECT_EQ(item.bCompressed(), c.compressed);
        EXPECT_EQ(item.bOffline(), c.offline);
    }
}
