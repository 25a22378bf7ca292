// Tests of the office's folders opened from their base folders: the base chosen, links on the way refused, and the moves, copies and removals the filer and the agent make through them.
#include "common/OfficeFolders.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zym::test {
namespace {

constexpr int code(files::FileError e) { return static_cast<int>(e); }

// A holding area and a company folder root, a company whose own folder is a base of its own
// inside the root, and a folder outside the office.
struct Office {
    TempFolder tmp;
    QString holding = tmp.filePath(QStringLiteral("Doc_HoldingArea/"));
    QString companies = tmp.filePath(QStringLiteral("Documents/Companies/"));
    QString northgate = companies + QStringLiteral("Northgate/");
    QString outside = tmp.filePath(QStringLiteral("outside/"));
    QStringList bases{holding, companies, northgate};
    Office()
    {
        for (const QString &folder : {holding + QStringLiteral("Mail/Inbox/MB01/"), northgate + QStringLiteral("Mail/Inbox/"), outside})
            QDir().mkpath(folder);
        tmp.write(QStringLiteral("outside/contract.pdf"), "the outside contract");
    }
    // The folder renamed aside within the office and a link to the outside folder in its place.
    void swapForLink(const QString &folder) const
    {
        const QString clean = QDir::cleanPath(folder);
        ASSERT_TRUE(QDir().rename(clean, clean + QStringLiteral(".away")));
        ASSERT_TRUE(QFile::link(outside, clean));
    }
    QStringList outsideEntries() const
    {
        return QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// A folder is opened from the outermost base that holds it: a company's own base folder inside
// the company folders is on the way from them, and a link put in its place is refused.
TEST(OfficeFolders, AFolderIsOpenedFromTheOutermostBaseThatHoldsIt)
{
    Office office;
    ASSERT_TRUE(openOfficeFolder(office.northgate + QStringLiteral("Mail/Inbox/"), office.bases));
    office.swapForLink(office.northgate);
    if (HasFatalFailure())
        return;
    const Result<files::FolderHandle> opened =
        openOfficeFolder(office.northgate + QStringLiteral("Mail/Inbox/"), office.bases, files::FolderHandle::Make::Yes);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, code(files::FileError::Link)) << opened.errorText().toStdString();
    EXPECT_TRUE(opened.errorText().contains(QDir::cleanPath(office.northgate))) << opened.errorText().toStdString();
    EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});
    // A folder in none of the bases is refused by its text.
    EXPECT_EQ(openOfficeFolder(office.outside, office.bases).error().code, code(files::FileError::Outside));
}

// Moves, copies and removals through a folder replaced by a link: refused by the link's name, and
// nothing is made, written or removed where it leads.
TEST(OfficeFolders, MovesCopiesAndRemovalsAreRefusedThroughALink)
{
    struct Case {
        const char *name;
        bool linkHolding; // the holding folder replaced, else the company's mail folder
    };
    for (const Case c : {Case{"the holding folder", true}, Case{"the company's folder", false}}) {
        SCOPED_TRACE(c.name);
        Office office;
        const QString held = office.holding + QStringLiteral("Mail/Inbox/MB01/");
        const QString filed = office.northgate + QStringLiteral("Mail/Inbox/");
        office.tmp.write(QDir(office.tmp.path()).relativeFilePath(held + QStringLiteral("a.eml")), "held message");
        office.tmp.write(QDir(office.tmp.path()).relativeFilePath(filed + QStringLiteral("b.eml")), "filed message");
        office.swapForLink(c.linkHolding ? held : filed);
        if (HasFatalFailure())
            return;
        const QString linked = c.linkHolding ? held : filed;
        const QString other = c.linkHolding ? filed : held;
        for (const Status &status : {moveOfficeFile(other + (c.linkHolding ? QStringLiteral("b.eml") : QStringLiteral("a.eml")),
                                                    linked + QStringLiteral("moved.eml"), office.bases),
                                     copyOfficeFile(other + (c.linkHolding ? QStringLiteral("b.eml") : QStringLiteral("a.eml")),
                                                    linked + QStringLiteral("copied.eml"), office.bases),
                                     moveOfficeFile(linked + QStringLiteral("contract.pdf"), other + QStringLiteral("taken.pdf"), office.bases),
                                     removeOfficeFile(linked + QStringLiteral("contract.pdf"), office.bases),
                                     removeOfficeFileIf(linked + QStringLiteral("contract.pdf"), office.bases, [](int) { return true; })}) {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().code, code(files::FileError::Link)) << status.errorText().toStdString();
        }
        EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});
        EXPECT_EQ(office.tmp.read(QStringLiteral("outside/contract.pdf")), "the outside contract");
        EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("taken.pdf")));
    }
}

TEST(OfficeFolders, AFileMovesCopiesAndGoesWithinTheOffice)
{
    Office office;
    const QString held = office.holding + QStringLiteral("Mail/Inbox/MB01/");
    const QString filed = office.northgate + QStringLiteral("Mail/Inbox/Attachments/");
    office.tmp.write(QDir(office.tmp.path()).relativeFilePath(held + QStringLiteral("a.pdf")), "attachment");
    office.tmp.write(QDir(office.tmp.path()).relativeFilePath(held + QStringLiteral("b.eml")), "message");
    ASSERT_TRUE(moveOfficeFile(held + QStringLiteral("a.pdf"), filed + QStringLiteral("a.pdf"), office.bases));
    EXPECT_EQ(contentOf(filed + QStringLiteral("a.pdf")), QByteArray("attachment"));
    EXPECT_FALSE(QFileInfo::exists(held + QStringLiteral("a.pdf")));
    EXPECT_EQ(copyOfficeFile(filed + QStringLiteral("a.pdf"), held + QStringLiteral("b.eml"), office.bases).error().code,
              code(files::FileError::AlreadyExists));
    ASSERT_TRUE(copyOfficeFile(filed + QStringLiteral("a.pdf"), held + QStringLiteral("a.pdf"), office.bases));
    EXPECT_EQ(contentOf(held + QStringLiteral("a.pdf")), QByteArray("attachment"));
    EXPECT_EQ(removeOfficeFileIf(held + QStringLiteral("b.eml"), office.bases, [](int) { return false; }).error().code,
              code(files::FileError::NotOwn));
    ASSERT_TRUE(removeOfficeFile(held + QStringLiteral("b.eml"), office.bases));
    EXPECT_FALSE(QFileInfo::exists(held + QStringLiteral("b.eml")));
}

} // namespace
} // namespace zym::test
