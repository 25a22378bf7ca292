// Tests of the folder handle on real folders: links on the way, a folder swapped for a link after it was opened, second names of other files, and the writes, renames and removals made through it.
#include "platform/files/FolderHandle.h"

#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::files {
namespace {

using test::TempFolder;

constexpr int code(FileError e) { return static_cast<int>(e); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

void makeLink(const QString &target, const QString &link) { ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0) << link.toStdString(); }

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString writeText(int fd, const QByteArray &text) { return writeAll(fd, text) ? QString() : QStringLiteral("write failed"); }

QByteArray readFd(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return all;
        all.append(buffer, n);
        at += n;
    }
}

// Whether the temporary folder was made, on another file system than the folder here.
bool onAnotherFileSystem(const QTemporaryDir &there, const QString &here)
{
    struct stat a {};
    struct stat b {};
    return there.isValid() && ::stat(native(here).constData(), &a) == 0 && ::stat(native(there.path()).constData(), &b) == 0 &&
           a.st_dev != b.st_dev;
}

// A holding area with a mailbox folder in it and a folder outside it, as the tests below use them.
struct Office {
    TempFolder tmp;
    QString base = tmp.filePath(QStringLiteral("office/Doc_HoldingArea/"));
    QString mailbox = base + QStringLiteral("Mail/Inbox/MB01/");
    QString outside = tmp.filePath(QStringLiteral("outside/"));
    Office()
    {
        QDir().mkpath(mailbox);
        QDir().mkpath(outside);
        tmp.write(QStringLiteral("outside/contract.pdf"), "the outside contract");
    }
    FolderHandle open(FolderHandle::Make make = FolderHandle::Make::No) const
    {
        Result<FolderHandle> opened = FolderHandle::open(base, mailbox, make);
        EXPECT_TRUE(opened) << opened.errorText().toStdString();
        return opened ? opened.value() : FolderHandle();
    }
    // The mailbox folder moved aside within the office and a link to the outside folder put in its place.
    void swapForLink() const
    {
        ASSERT_TRUE(QDir().rename(mailbox.chopped(1), base + QStringLiteral("Mail/Inbox/MB01.away")));
        makeLink(outside, mailbox.chopped(1));
    }
    QStringList outsideEntries() const { return entries(outside); }
};

TEST(FolderHandleOpen, OpensAndMakesTheFoldersBelowTheBase)
{
    Office office;
    const QString made = office.base + QStringLiteral("Mail/Sent Items/MB02/");
    EXPECT_EQ(FolderHandle::open(office.base, made).error().code, code(FileError::NotFound));
    const Result<FolderHandle> opened = FolderHandle::open(office.base, made, FolderHandle::Make::Yes);
    ASSERT_TRUE(opened) << opened.errorText().toStdString();
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(opened.value().path(), made);
    EXPECT_TRUE(opened.value().stillInPlace()) << opened.value().stillInPlace().errorText().toStdString();
    // The base itself, and a path written with doubled slashes, are the same folders.
    EXPECT_TRUE(FolderHandle::open(office.base, office.base));
    EXPECT_TRUE(FolderHandle::open(office.base.chopped(1), office.base + QStringLiteral("Mail//Inbox/MB01")));
}

// A link anywhere below the base is refused by the name it has, whatever it leads to, and so is a
// file where a folder should be; nothing is made through either.
TEST(FolderHandleOpen, RefusesALinkOrAFileOnTheWayByName)
{
    struct Case {
        const char *name;
        const char *replaced; // below the base
        bool toNothing;
        bool file;
        FileError error;
    };
    const Case cases[] = {
        {"the mail folder", "Mail", false, false, FileError::Link},
        {"the direction's folder", "Mail/Inbox", false, false, FileError::Link},
        {"the mailbox's folder", "Mail/Inbox/MB01", false, false, FileError::Link},
        {"the mailbox's folder, to nothing", "Mail/Inbox/MB01", true, false, FileError::Link},
        {"the mailbox's folder, a file", "Mail/Inbox/MB01", false, true, FileError::NotAFolder},
    };
    for (const Case &c : cases) {
        for (const FolderHandle::Make make : {FolderHandle::Make::No, FolderHandle::Make::Yes}) {
            SCOPED_TRACE(std::string(c.name) + (make == FolderHandle::Make::Yes ? ", making" : ""));
            Office office;
            const QString replaced = office.base + QLatin1String(c.replaced);
            ASSERT_TRUE(QDir(replaced).removeRecursively());
            if (c.file)
                office.tmp.write(QDir(office.tmp.path()).relativeFilePath(replaced), "a file");
            else
                makeLink(c.toNothing ? office.outside + QStringLiteral("nothing") : office.outside, replaced);
            const Result<FolderHandle> opened = FolderHandle::open(office.base, office.mailbox, make);
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, code(c.error)) << opened.errorText().toStdString();
            EXPECT_TRUE(opened.errorText().contains(replaced)) << opened.errorText().toStdString();
            EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});
        }
    }
}

// Whether the kernel opens a path below a folder in one call that refuses links (openat2).
bool kernelOpensBeneath()
{
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0)
        ::close(static_cast<int>(fd));
    return fd >= 0;
}

// A folder of the office swapped for a link that stays inside the office, written as a relative
// link to a folder beside it (another mailbox's holding folder, another company's folder), is
// refused by name as any link is, whether the kernel opens the way below the base in one call or
// the walk of one folder at a time does, as on a kernel without that call; nothing is opened or
// made in the folder it leads to.
TEST(FolderHandleOpen, ALinkToAFolderBesideItInsideTheOfficeIsRefusedByNameEitherWay)
{
    struct Case {
        const char *name;
        const char *base;     // the base folder, below the test's folder
        const char *replaced; // the folder swapped for the link, below the base
        const char *target;   // the link's own text: a folder beside it
        const char *opened;   // the folder opened, below the base
    };
    const Case cases[] = {
        {"a mailbox's holding folder, to another mailbox's", "office/Doc_HoldingArea/", "Mail/Inbox/MB01", "MB02",
         "Mail/Inbox/MB01/"},
        {"a company's folder, to another company's", "office/Documents/", "Companies/Millbrook Timber",
         "Northgate Developments", "Companies/Millbrook Timber/Mail/Inbox/"},
    };
    const bool oneCallThere = kernelOpensBeneath();
    const auto restored = qScopeGuard([] { FolderHandle::setOneCallOpening(true); });
    for (const Case &c : cases) {
        for (const bool oneCall : {true, false}) {
            for (const FolderHandle::Make make : {FolderHandle::Make::No, FolderHandle::Make::Yes}) {
                SCOPED_TRACE(std::string(c.name) + (oneCall ? ", in one call" : ", by the walk") +
                             (make == FolderHandle::Make::Yes ? ", making" : ""));
                if (oneCall && !oneCallThere)
                    continue;
                FolderHandle::setOneCallOpening(oneCall);
                TempFolder tmp;
                const QString base = tmp.filePath(QLatin1String(c.base));
                const QString replaced = base + QLatin1String(c.replaced);
                const QString beside = QFileInfo(replaced).path() + QLatin1Char('/') + QLatin1String(c.target);
                // The folder beside it has every folder the way through the link would need.
                const QString through = QString(QLatin1String(c.opened)).replace(QLatin1String(c.replaced), QString());
                ASSERT_TRUE(QDir().mkpath(beside + through));
                tmp.write(QDir(tmp.path()).relativeFilePath(beside + through + QStringLiteral("their.eml")), "theirs");
                ASSERT_TRUE(QDir().mkpath(QFileInfo(replaced).path()));
                makeLink(QLatin1String(c.target), replaced);
                ASSERT_TRUE(QFileInfo(base + QLatin1String(c.opened)).isDir()) << "the link does not lead beside it";
                const QStringList before = entries(beside + through);

                const Result<FolderHandle> opened = FolderHandle::open(base, base + QLatin1String(c.opened), make);

                ASSERT_FALSE(opened);
                EXPECT_EQ(opened.error().code, code(FileError::Link)) << opened.errorText().toStdString();
                EXPECT_TRUE(opened.errorText().contains(replaced)) << opened.errorText().toStdString();
                EXPECT_EQ(entries(beside + through), before);
            }
        }
    }
    if (!oneCallThere)
        GTEST_SKIP() << "the kernel here has no openat2: only the walk was tried";
}

TEST(FolderHandleOpen, RefusesAFolderThatDoesNotLieBelowTheBaseByItsText)
{
    Office office;
    for (const QString &folder : {office.outside, office.base + QStringLiteral("Mail/../../outside/"), QStringLiteral("Mail/Inbox/")}) {
        const Result<FolderHandle> opened = FolderHandle::open(office.base, folder, FolderHandle::Make::Yes);
        ASSERT_FALSE(opened) << folder.toStdString();
        EXPECT_EQ(opened.error().code, code(FileError::Outside)) << folder.toStdString();
    }
    EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});
}

// The folder is swapped for a link to a folder outside the office after it was opened: what is
// written, renamed and removed through the handle stays in the folder that was opened, and the
// handle says it is no longer in place.
TEST(FolderHandleSwap, AFolderSwappedForALinkTakesNothingOutside)
{
    Office office;
    const FolderHandle held = office.open();
    ASSERT_TRUE(held.isOpen());
    ASSERT_TRUE(held.writeNew(QStringLiteral("before.eml"), Flush::Later, [](int fd) { return writeText(fd, "before"); }));
    office.swapForLink();
    if (HasFatalFailure())
        return;
    office.tmp.write(QStringLiteral("outside/planted.eml"), "outside's own");

    const Status moved = held.stillInPlace();
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code, code(FileError::Link)) << moved.errorText().toStdString();
    EXPECT_TRUE(moved.errorText().contains(office.mailbox.chopped(1))) << moved.errorText().toStdString();
    ASSERT_TRUE(held.writeNew(QStringLiteral("after.eml"), Flush::Later, [](int fd) { return writeText(fd, "after"); }));
    ASSERT_TRUE(held.rename(QStringLiteral("after.eml"), held, QStringLiteral("renamed.eml")));
    ASSERT_TRUE(held.remove(QStringLiteral("before.eml")));
    EXPECT_EQ(held.remove(QStringLiteral("planted.eml")).error().code, code(FileError::NotFound));
    const Result<int> own = held.openOwn(QStringLiteral("record"));
    ASSERT_TRUE(own) << own.errorText().toStdString();
    ::close(own.value());

    EXPECT_EQ(office.outsideEntries(), (QStringList{QStringLiteral("contract.pdf"), QStringLiteral("planted.eml")}));
    EXPECT_EQ(entries(office.base + QStringLiteral("Mail/Inbox/MB01.away")),
              (QStringList{QStringLiteral("record"), QStringLiteral("renamed.eml")}));
    // A folder opened afresh from the base refuses the link.
    EXPECT_EQ(FolderHandle::open(office.base, office.mailbox).error().code, code(FileError::Link));
}

// A real folder put in the place of the one opened, or a base folder swapped, is told apart too.
TEST(FolderHandleSwap, AnotherFolderInItsPlaceIsNotTheFolderOpened)
{
    Office office;
    const FolderHandle held = office.open();
    const FolderHandle base = FolderHandle::open(office.base, office.base).value();
    ASSERT_TRUE(held.stillInPlace());
    ASSERT_TRUE(QDir().rename(office.mailbox.chopped(1), office.mailbox.chopped(1) + QStringLiteral(".away")));
    ASSERT_TRUE(QDir().mkpath(office.mailbox));
    EXPECT_EQ(held.stillInPlace().error().code, code(FileError::Moved));
    EXPECT_TRUE(base.stillInPlace());

    ASSERT_TRUE(QDir().rename(office.base.chopped(1), office.base.chopped(1) + QStringLiteral(".away")));
    ASSERT_TRUE(QDir().mkpath(office.mailbox));
    EXPECT_EQ(base.stillInPlace().error().code, code(FileError::Moved));
    EXPECT_FALSE(held.stillInPlace());
}

// What stands at a name (a file, a link, a second name of a file outside, a folder) is never
// written through nor replaced by a new file; a free name takes the file only once it is whole.
TEST(FolderHandleWrite, ANewFileNeverReplacesNorWritesThroughWhatHasTheName)
{
    Office office;
    const FolderHandle held = office.open();
    const QString contract = office.outside + QStringLiteral("contract.pdf");
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/taken.eml"), "taken");
    makeLink(contract, office.mailbox + QStringLiteral("link.eml"));
    makeLink(office.outside + QStringLiteral("nothing"), office.mailbox + QStringLiteral("dangling.eml"));
    ASSERT_EQ(::link(native(contract).constData(), native(office.mailbox + QStringLiteral("second.eml")).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(office.mailbox + QStringLiteral("folder.eml")));
    for (const char *name : {"taken.eml", "link.eml", "dangling.eml", "second.eml", "folder.eml"}) {
        SCOPED_TRACE(name);
        const Status written = held.writeNew(QLatin1String(name), Flush::Now, [](int fd) { return writeText(fd, "new"); });
        EXPECT_EQ(written.error().code, code(FileError::AlreadyExists)) << written.errorText().toStdString();
    }
    EXPECT_EQ(office.tmp.read(QStringLiteral("outside/contract.pdf")), "the outside contract");
    EXPECT_EQ(office.tmp.read(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/taken.eml")), "taken");
    EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});

    // A write that fails leaves nothing; one that succeeds is whole under its name.
    EXPECT_FALSE(held.writeNew(QStringLiteral("failed.eml"), Flush::Later, [](int) { return QStringLiteral("disk full"); }));
    ASSERT_TRUE(held.writeNew(QStringLiteral("new.eml"), Flush::Now, [](int fd) { return writeText(fd, "whole"); }));
    EXPECT_EQ(office.tmp.read(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/new.eml")), "whole");
    EXPECT_EQ(entries(office.mailbox), (QStringList{QStringLiteral("dangling.eml"), QStringLiteral("folder.eml"), QStringLiteral("link.eml"),
                                                    QStringLiteral("new.eml"), QStringLiteral("second.eml"), QStringLiteral("taken.eml")}));
    // A name that is not one file's is refused.
    for (const QString &name : {QStringLiteral("../escape.eml"), QStringLiteral(".."), QString()})
        EXPECT_FALSE(held.writeNew(name, Flush::Later, [](int fd) { return writeText(fd, "x"); })) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(office.base + QStringLiteral("Mail/Inbox/escape.eml")));
}

// A file opened again is opened only when it is a plain file with that one name; a second name of
// another file, a link or a pipe is replaced by a new file instead, the other file untouched.
TEST(FolderHandleWrite, AFileOpenedAgainIsOnlyAPlainFileOfOneName)
{
    Office office;
    const FolderHandle held = office.open();
    const QString contract = office.outside + QStringLiteral("contract.pdf");
    struct Case {
        const char *name;
        std::function<void(const QString &)> plant;
        bool own;
    };
    const Case cases[] = {
        {"missing", [](const QString &) {}, true},
        {"a file of its own", [&](const QString &path) { office.tmp.write(QDir(office.tmp.path()).relativeFilePath(path), "left by a run"); }, true},
        {"a second name of the contract", [&](const QString &path) { ASSERT_EQ(::link(native(contract).constData(), native(path).constData()), 0); }, false},
        {"a link to the contract", [&](const QString &path) { makeLink(contract, path); }, false},
        {"a link to nothing", [&](const QString &path) { makeLink(office.outside + QStringLiteral("nothing"), path); }, false},
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(native(path).constData(), 0600), 0); }, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("lock%1").arg(++n);
        c.plant(held.filePath(name));
        const Result<int> opened = held.openOwn(name);
        EXPECT_EQ(opened.ok(), c.own) << opened.errorText().toStdString();
        if (opened) {
            ASSERT_TRUE(writeAll(opened.value(), "123\n"));
            ::close(opened.value());
            continue;
        }
        EXPECT_EQ(opened.error().code, code(FileError::NotOwn));
        const Result<int> replaced = held.replaceWithNew(name, [](int fd) { return writeText(fd, "4242\nhost\n"); });
        ASSERT_TRUE(replaced) << replaced.errorText().toStdString();
        EXPECT_EQ(readFd(replaced.value()), "4242\nhost\n");
        ::close(replaced.value());
        const Result<int> again = held.openOwn(name);
        ASSERT_TRUE(again) << again.errorText().toStdString();
        ::close(again.value());
    }
    EXPECT_EQ(office.tmp.read(QStringLiteral("outside/contract.pdf")), "the outside contract");
    EXPECT_EQ(office.outsideEntries(), QStringList{QStringLiteral("contract.pdf")});
    EXPECT_TRUE(entries(office.mailbox).filter(QStringLiteral("zymtmp")).isEmpty());
}

TEST(FolderHandleMove, RenamesAPlainFileWithoutReplacingAndRefusesALink)
{
    Office office;
    const FolderHandle held = office.open();
    const FolderHandle docs = FolderHandle::open(office.tmp.filePath(QStringLiteral("office")),
                                                 office.tmp.filePath(QStringLiteral("office/Documents/Northgate/")), FolderHandle::Make::Yes)
                                  .value();
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/a.eml"), "message");
    office.tmp.write(QStringLiteral("office/Documents/Northgate/taken.eml"), "the company's");
    makeLink(office.outside + QStringLiteral("contract.pdf"), office.mailbox + QStringLiteral("link.eml"));

    EXPECT_EQ(held.rename(QStringLiteral("a.eml"), docs, QStringLiteral("taken.eml")).error().code, code(FileError::AlreadyExists));
    EXPECT_EQ(held.rename(QStringLiteral("link.eml"), docs, QStringLiteral("free.eml")).error().code, code(FileError::Link));
    EXPECT_EQ(held.rename(QStringLiteral("missing.eml"), docs, QStringLiteral("free.eml")).error().code, code(FileError::NotFound));
    ASSERT_TRUE(held.rename(QStringLiteral("a.eml"), docs, QStringLiteral("filed.eml")));
    EXPECT_EQ(office.tmp.read(QStringLiteral("office/Documents/Northgate/filed.eml")), "message");
    EXPECT_EQ(office.tmp.read(QStringLiteral("office/Documents/Northgate/taken.eml")), "the company's");
    EXPECT_EQ(entries(docs.path()), (QStringList{QStringLiteral("filed.eml"), QStringLiteral("taken.eml")}));
    EXPECT_EQ(entries(office.mailbox), QStringList{QStringLiteral("link.eml")});
}

// Between file systems a move is a copy that keeps the permissions and time of change, and the
// original goes; a name taken there is refused before anything is copied.
TEST(FolderHandleMove, AMoveBetweenFileSystemsCopiesAndRemovesTheOriginal)
{
    Office office;
    // Another file system where one is at hand.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zymtest-XXXXXX"));
    if (!onAnotherFileSystem(shm, office.tmp.path()))
        GTEST_SKIP() << "no second file system at hand";
    const FolderHandle held = office.open();
    const FolderHandle there = FolderHandle::open(shm.path(), shm.path() + QStringLiteral("/Docs/"), FolderHandle::Make::Yes).value();
    const QString source = office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/a.pdf"), "attachment");
    ASSERT_EQ(::chmod(native(source).constData(), 0640), 0);
    const QDateTime when(QDate(2021, 3, 4), QTime(12, 0));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QFile taken(there.filePath(QStringLiteral("taken.pdf")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(held.rename(QStringLiteral("a.pdf"), there, QStringLiteral("taken.pdf")).error().code, code(FileError::AlreadyExists));
    ASSERT_TRUE(held.rename(QStringLiteral("a.pdf"), there, QStringLiteral("a.pdf")));
    EXPECT_FALSE(QFileInfo::exists(source));
    const QFileInfo moved(there.filePath(QStringLiteral("a.pdf")));
    EXPECT_EQ(moved.lastModified(), when);
    EXPECT_EQ(moved.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(entries(there.path()), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("taken.pdf")}));
}

// A move between file systems held after its copy is written and before the copy takes its name
// (a program of its own, stopped there), and a file of the very bytes put in the original's place
// meanwhile, the original deleted: the move removes only the very file it copied, so the file put
// there stays, the same file with its bytes, and the copy stands as the file moved, whether the
// name at the target was free or is replaced; nothing else is left in either folder.
TEST(FolderHandleMove, AFilePutInTheOriginalsPlaceDuringAMoveBetweenFileSystemsStays)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "the target's name replaced" : "the target's name free");
        Office office;
        QTemporaryDir shm(QStringLiteral("/dev/shm/zymtest-XXXXXX"));
        if (!onAnotherFileSystem(shm, office.tmp.path()))
            GTEST_SKIP() << "no second file system at hand";
        const QString docs = shm.path() + QStringLiteral("/Docs");
        ASSERT_TRUE(QDir().mkpath(docs));
        const QString source = office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/a.pdf"), "attachment");
        if (replace) {
            QFile old(docs + QStringLiteral("/a.pdf"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("an older copy") > 0);
        }

        QProcess move;
        move.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{office.base, office.mailbox, QStringLiteral("a.pdf"), shm.path(), docs + QLatin1Char('/'),
                              QStringLiteral("a.pdf")};
        if (replace)
            arguments << QStringLiteral("replace");
        // The move's first name into the folder is its rename, refused between file systems; the
        // second, the copy's.
        ASSERT_TRUE(test::startStopped(move, QStringLiteral(ZYM_TEST_MOVE), arguments, QStringLiteral(ZYM_TEST_STOPAT),
                                       QStringLiteral("name-into:%1:2").arg(docs)));
        ASSERT_TRUE(QFile::remove(source));
        office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/a.pdf"), "attachment");
        struct stat put {};
        ASSERT_EQ(::stat(native(source).constData(), &put), 0);
        test::letGoOn(move);
        ASSERT_TRUE(move.waitForFinished(30000));

        EXPECT_EQ(move.exitCode(), 0) << move.readAll().toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(native(source).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, put.st_ino);
        EXPECT_EQ(test::contentOf(source), "attachment");
        EXPECT_EQ(test::contentOf(docs + QStringLiteral("/a.pdf")), "attachment");
        EXPECT_EQ(entries(docs), QStringList{QStringLiteral("a.pdf")});
        EXPECT_EQ(entries(office.mailbox), QStringList{QStringLiteral("a.pdf")});
    }
}

// A removal takes the name alone: a link goes, not what it leads to; a file goes only when the
// caller's proof of it holds, and a folder never.
TEST(FolderHandleRemove, RemovesANameAndOnlyAProvenFile)
{
    Office office;
    const FolderHandle held = office.open();
    makeLink(office.outside + QStringLiteral("contract.pdf"), office.mailbox + QStringLiteral("link.pdf"));
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/own.eml"), "own");
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/other.eml"), "other");
    ASSERT_TRUE(QDir().mkdir(office.mailbox + QStringLiteral("folder")));

    const auto holdsOwn = [](int fd) { return readFd(fd) == "own"; };
    EXPECT_EQ(held.removeIf(QStringLiteral("other.eml"), holdsOwn).error().code, code(FileError::NotOwn));
    EXPECT_EQ(held.removeIf(QStringLiteral("link.pdf"), holdsOwn).error().code, code(FileError::Link));
    ASSERT_TRUE(held.removeIf(QStringLiteral("own.eml"), holdsOwn));
    // A file put in the name's place while its proof was read is not the one proven.
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/own.eml"), "own");
    const Status swapped = held.removeIf(QStringLiteral("own.eml"), [&](int fd) {
        const bool proven = holdsOwn(fd);
        EXPECT_TRUE(held.rename(QStringLiteral("other.eml"), held, QStringLiteral("own.eml"), FolderHandle::Replace::Yes));
        return proven;
    });
    EXPECT_EQ(swapped.error().code, code(FileError::NotOwn));
    EXPECT_EQ(office.tmp.read(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/own.eml")), "other");
    EXPECT_EQ(held.remove(QStringLiteral("folder")).error().code, code(FileError::NotAFile));
    ASSERT_TRUE(held.remove(QStringLiteral("link.pdf")));
    EXPECT_EQ(office.tmp.read(QStringLiteral("outside/contract.pdf")), "the outside contract");
    EXPECT_EQ(entries(office.mailbox), (QStringList{QStringLiteral("folder"), QStringLiteral("own.eml")}));
}

TEST(FolderHandleList, NamesAndLooksThroughTheHandle)
{
    Office office;
    const FolderHandle held = office.open();
    office.tmp.write(QStringLiteral("office/Doc_HoldingArea/Mail/Inbox/MB01/a.eml"), "12345");
    makeLink(office.outside, office.mailbox + QStringLiteral("b"));
    QStringList names = held.names().value();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.eml"), QStringLiteral("b")}));
    const std::optional<FolderHandle::Entry> file = held.look(QStringLiteral("a.eml")).value();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, FolderHandle::Entry::Kind::File);
    EXPECT_EQ(file->size, 5);
    EXPECT_EQ(held.look(QStringLiteral("b")).value()->kind, FolderHandle::Entry::Kind::Link);
    EXPECT_FALSE(held.look(QStringLiteral("c")).value());
}

} // namespace
} // namespace zym::files
