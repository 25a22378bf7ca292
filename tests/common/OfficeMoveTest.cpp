// Tests of the record of the office's folders: a path under a folder the settings named before is read under the folder of its kind named now.
#include "common/OfficeMove.h"

#include "tests/common/DataFixture.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

class OfficeMove : public DataFixture {};

// The folders recorded: the holding area and the company folders moved from /old to /new, a
// company's own folder inside the old company folders moved elsewhere, and a group's folder that
// the settings name no more. A path is read under the folder of its kind named now, the deepest
// folder that holds it deciding; a path under a folder in use, under one whose kind names no folder
// now, or beside a folder whose name it merely begins with, stays as it is.
TEST_F(OfficeMove, APathUnderAFolderNamedBeforeIsReadUnderTheFolderOfItsKindNamedNow)
{
    const std::tuple<const char *, const char *, int> folders[] = {
        {"HoldingArea", "/old/H/", 0},     {"HoldingArea", "/new/H/", 1},
        {"DocPathCompany", "/old/Docs/", 0}, {"DocPathCompany", "/new/Docs/", 1},
        {"Company 7", "/old/Docs/Special/", 0}, {"Company 7", "/elsewhere/Special/", 1},
        {"Group 2", "/gone/", 0},
    };
    for (const auto &[kind, path, inUse] : folders)
        runIn(DatabaseKind::Email, QStringLiteral("INSERT INTO OfficeFolder (Kind, Path, InUse) VALUES (?, ?, ?)"),
              {QLatin1String(kind), QLatin1String(path), inUse});
    Database email = openOwn(DatabaseKind::Email);
    const OfficeFolderMoves moves = OfficeFolderMoves::read(email);
    const std::pair<const char *, const char *> cases[] = {
        {"/old/H/Mail/Inbox/MB01/", "/new/H/Mail/Inbox/MB01/"},
        {"/old/H/Mail/Inbox/MB01/drawing_5000.pdf", "/new/H/Mail/Inbox/MB01/drawing_5000.pdf"},
        {"/old/H//Mail/./Inbox/MB01/", "/new/H/Mail/Inbox/MB01/"},
        {"/old/Docs/Acme/Mail/Inbox/", "/new/Docs/Acme/Mail/Inbox/"},
        {"/old/Docs/Special/Mail/Inbox/a.eml", "/elsewhere/Special/Mail/Inbox/a.eml"},
        {"/new/Docs/Acme/Mail/Inbox/", "/new/Docs/Acme/Mail/Inbox/"},
        {"/gone/Mail/Inbox/", "/gone/Mail/Inbox/"},
        {"/old/Hx/Mail/", "/old/Hx/Mail/"},
        {"/elsewhere/other/", "/elsewhere/other/"},
        {"", ""},
    };
    for (const auto &[path, now] : cases)
        EXPECT_EQ(moves.placeNow(QLatin1String(path)), QLatin1String(now)) << path;
}

// A data file that keeps no record reads every path as it is.
TEST_F(OfficeMove, WithoutARecordEveryPathIsReadAsItIs)
{
    runIn(DatabaseKind::Email, QStringLiteral("DROP TABLE OfficeFolder"));
    Database email = openOwn(DatabaseKind::Email);
    const OfficeFolderMoves moves = OfficeFolderMoves::read(email);
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(moves.placeNow(QStringLiteral("/old/H/Mail/")), QStringLiteral("/old/H/Mail/"));
}

} // namespace
} // namespace zym::test
