// ListsFixture: the logged-on mailbox and the list stand-in.
#include "tests/filer/lists/ListsFixture.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

namespace zym::test {

void ListsFixture::SetUp()
{
    FilerWorkFixture::SetUp();
    addLoggedOnUserWithMailbox();
    gnUserIDNo = static_cast<qint32>(m_user);
    gnMailboxID = static_cast<qint32>(m_mailbox);
    ASSERT_NE(TempDB(), nullptr);
}

QString ListsFixture::at(int days, const QString &time)
{
    // Counted from today, so that age limits hold on whatever day the tests run: at(-1) is
    // yesterday's date, a space and 10:00:00.
    return QDate::currentDate().addDays(days).toString(Qt::ISODate) + QLatin1Char(' ') + time;
}

QStringList ListsFixture::keys() const
{
    QStringList all;
    for (int row = 0; row < m_form.list.rowCount(); ++row)
        all << m_form.list.model().key(row);
    return all;
}

QStringList ListsFixture::column(int column) const
{
    QStringList all;
    for (int row = 0; row < m_form.list.rowCount(); ++row)
        all << m_form.list.model().text(row, column);
    return all;
}

QStringList ListsFixture::captions() const
{
    QStringList all;
    for (const ListColumn &header : m_form.list.model().columns())
        all << header.caption;
    return all;
}

} // namespace zym::test
