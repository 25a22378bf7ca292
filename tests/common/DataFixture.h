// DataFixture: the common fixture with data files made from the shipped schema in its temporary folder.
#pragma once

#include "common/DataFileRegistry.h"
#include "platform/db/Database.h"
#include "schema/Schema.h"
#include "tests/common/CommonFixture.h"
#include "tests/common/QVariantPrinter.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace zym::test {

// Each case gets the four files of an office in <folder>/data/ (main, e-mail, action, work), a
// registry pointing at them, and the helpers below to look at the files from outside.
class DataFixture : public CommonFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString filePath(DatabaseKind kind) const { return m_paths.value(kind); }
    // Creates the file of that kind from the schema (also after a test removed it).
    void makeFile(DatabaseKind kind);
    // A connection of the test's own, as another program would have.
    Database openOwn(DatabaseKind kind, int busyTimeoutMs = 5000) const;
    // The first column of the first row of a query on a file, read on a connection of its own.
    QVariant valueIn(DatabaseKind kind, const QString &sql, const QVariantList &binds = {}) const;
    // Runs a statement on a file on a connection of its own.
    void runIn(DatabaseKind kind, const QString &sql, const QVariantList &binds = {}) const;

    QMap<DatabaseKind, QString> m_paths;
    DataFileRegistry m_registry;
};

} // namespace zym::test
