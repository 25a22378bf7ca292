// ListsFixture: an office's data files with the filer's services, and a plain stand-in for the filing screen's list, boxes and count.
#pragma once

#include "filer/lists/FilerList.h"
#include "filer/lists/ListForm.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include <QDate>
#include <QStringList>

namespace zym::test {

// The screen as the list loaders see it: the list, the age and search boxes and the row count.
class TestListForm : public ListForm {
public:
    FilerList &listView1() override { return list; }
    QString ageDaysText() const override { return age; }
    void setAgeDaysText(const QString &text) override { age = text; }
    QString searchText() const override { return search; }
    void setRecordCount(qint64 count) override { recordCount = count; }

    FilerList list;
    QString age = QStringLiteral("5");
    QString search;
    qint64 recordCount = -1; // -1: never set
};

// A logged-on user with a mailbox (gnMailboxID and gnUserIDNo set), and the form above.
class ListsFixture : public FilerWorkFixture {
protected:
    void SetUp() override;

    // "YYYY-MM-DD HH:MM:SS" of today plus days (negative: before), at the time given.
    static QString at(int days, const QString &time = QStringLiteral("10:00:00"));

    // The list's lines: their keys, and the texts of one column of every line.
    QStringList keys() const;
    QStringList column(int column) const;
    QStringList captions() const;

    TestListForm m_form;
};

} // namespace zym::test
