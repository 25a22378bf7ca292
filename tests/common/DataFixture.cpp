// DataFixture: data files made from the shipped schema, and connections of the test's own on them.
#include "tests/common/DataFixture.h"

#include "common/DataSchemas.h"
#include "schema/DatabaseFile.h"

#include <QDir>

#include <cstdlib>

namespace zym::test {

// Gives a test one real database file per kind, a registry that finds them, and separate
// connections to look into them. Control runs from the base fixture, whose folder the paths are
// built on, through file creation to the registry's rules. Those rules look in m_paths when they
// are called, so the map has to stay filled while the registry is in use.
void DataFixture::SetUp()
{
    CommonFixture::SetUp();
    QDir().mkpath(appFolder() + QStringLiteral("data"));
    for (DatabaseKind kind : kAllDatabaseKinds) {
        m_paths.insert(kind, appFolder() + QStringLiteral("data/") + defaultFileName(kind));
        makeFile(kind);
    }
    DataFileRules rules;
    rules.path = [this](DatabaseKind kind) { return m_paths.value(kind); };
    m_registry.setRules(rules);
}

void DataFixture::TearDown()
{
    // Undoes SetUp in reverse: the registry lets go before the base fixture is taken down.
    m_registry.releaseAll();
    CommonFixture::TearDown();
}

void DataFixture::makeFile(DatabaseKind kind)
{
    // A failed assertion leaves only this method; SetUp still goes on to the next kind.
    const Status made = createDatabaseFile(kind, m_paths.value(kind));
    ASSERT_TRUE(made) << made.errorText().toStdString();
}

Database DataFixture::openOwn(DatabaseKind kind, int busyTimeoutMs) const
{
    DatabaseOptions options;
    options.busyTimeoutMs = busyTimeoutMs;
    Result<Database> opened = Database::open(m_paths.value(kind), options);
    if (!opened) {
        // Every case makes the files in SetUp; one that cannot be opened leaves nothing to test.
        ADD_FAILURE() << opened.errorText().toStdString();
        // ASSERT_TRUE cannot be used in a method that returns a value, and there is no Database to
        // return, so the whole test program ends.
        std::abort();
    }
    return std::move(opened).value();
}

QVariant DataFixture::valueIn(DatabaseKind kind, const QString &sql, const QVariantList &binds) const
{
    Database own = openOwn(kind);
    Result<QVariant> value = own.queryValue(sql, binds);
    EXPECT_TRUE(value) << value.errorText().toStdString();
    return value ? value.value() : QVariant();
}

void DataFixture::runIn(DatabaseKind kind, const QString &sql, const QVariantList &binds) const
{
    Database own = openOwn(kind);
    Result<qint64> ran = own.execute(sql, binds);
    ASSERT_TRUE(ran) << ran.errorText().toStdString();
}

} // namespace zym::test
