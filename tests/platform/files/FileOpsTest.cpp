// Tests of the file and folder operations on real files in a temporary folder.
#include "platform/files/FileOps.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::files {
namespace {

using test::TempFolder;

// Error codes are stored as plain int, while the expected ones are FileError constants. codeOf
// takes the int out of a Status and code() turns the constant into one, so that the two can be
// compared.
int codeOf(const Status &status) { return status.error().code; }
constexpr int code(FileError e) { return static_cast<int>(e); }

QStringList entries(const QString &folder)
{
    // Hidden brings in names with a leading dot, such as a left-over temporary file, and System
    // brings in pipes and links to nothing, which QDir leaves out otherwise. Comparing this list
    // with the expected names therefore also shows that nothing extra was left behind. Sorting by
    // name makes the order fixed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// chmod sets exactly the bits given, whereas a mode passed when a file is created is cut by the
// umask. The function must return void because ASSERT_EQ leaves it with a plain return; a failure
// ends this helper and marks the test as failed, but the calling test goes on.
void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

mode_t modeOf(const QString &path)
{
    // Zeroed first, so that a stat that fails gives mode 0, which no caller expects.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // st_mode also holds the file type. For a plain file, 0100640 & 07777 leaves 0640, with the
    // set-id and sticky bits still included.
    return st.st_mode & 07777;
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite keeps the content. WriteOnly alone would empty the file, and the checks of size
    // and content made after this call would fail. Because the file must be opened for writing, a
    // test that also wants a read-only mode has to set the time first.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Far enough in the past that it cannot be mistaken for the moment a copy was made, and in whole
// seconds, so that a file system with coarse time stamps still returns the same value.
const QDateTime kOldTime(QDate(2021, 3, 4), QTime(12, 0, 0));

TEST(FileOpsExists, FilesAndFoldersAreToldApart)
{
    TempFolder tmp;
    const QString file = tmp.write(QStringLiteral("a.txt"), "x");
    QDir().mkdir(tmp.filePath(QStringLiteral("sub")));
    // The link's text is relative and is resolved from the folder the link stands in, so it leads
    // to the a.txt beside it.
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(tmp.filePath(QStringLiteral("link.txt"))).constData()), 0);

    struct Case {
        QString path;
        bool isFile;
        bool isFolder;
    };
    // A link is judged by what it leads to, so link.txt counts as a file. A trailing slash does
    // not change the answer for a folder, and an empty path is neither file nor folder.
    const Case cases[] = {
        {file, true, false},
        {tmp.filePath(QStringLiteral("link.txt")), true, false},
        {tmp.filePath(QStringLiteral("sub")), false, true},
        {tmp.filePath(QStringLiteral("sub/")), false, true},
        {tmp.filePath(QStringLiteral("missing.txt")), false, false},
        {QString(), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileExists(c.path), c.isFile) << c.path.toStdString();
        EXPECT_EQ(folderExists(c.path), c.isFolder) << c.path.toStdString();
    }
}

TEST(FileOpsProperties, SizeAndTimeOfAFileAndErrorsForOthers)
{
    TempFolder tmp;
    const QString file = tmp.write(QStringLiteral("a.txt"), "hello world");
    // Set after the content is written, because the write itself moves the time of last change.
    setModified(file, kOldTime);

    const Result<qint64> size = fileSize(file);
    ASSERT_TRUE(size.ok()) << size.errorText().toStdString();
    // "hello world" is 5 + 1 + 5 = 11 bytes, with no newline added.
    EXPECT_EQ(size.value(), 11);
    const Result<QDateTime> when = lastModified(file);
    ASSERT_TRUE(when.ok());
    EXPECT_EQ(when.value(), kOldTime);

    // A folder gives NotFound here, just as a missing file and an empty path do. The move and
    // delete functions differ: they answer NotAFile for a folder.
    for (const QString &other : {tmp.filePath(QStringLiteral("missing.txt")), tmp.path(), QString()}) {
        EXPECT_EQ(fileSize(other).error().code, code(FileError::NotFound)) << other.toStdString();
        EXPECT_EQ(lastModified(other).error().code, code(FileError::NotFound)) << other.toStdString();
    }
}

TEST(FileOpsReadOnly, OwnerWriteBitDecides)
{
    TempFolder tmp;
    const QString file = tmp.write(QStringLiteral("a.txt"), "x");
    const struct {
        mode_t mode;
        bool readOnly;
    } cases[] = {{0644, false}, {0600, false}, {0200, false}, {0444, true}, {0555, true}, {0466, true}};
    // Only the owner's write bit, 0200, counts. 0200 is not read-only although the owner cannot
    // read it, and 0466 is read-only although group and others may write. One file serves every
    // row, since chmod by its owner works whatever the mode was before.
    for (const auto &c : cases) {
        setMode(file, c.mode);
        EXPECT_EQ(isReadOnly(file), c.readOnly) << std::oct << c.mode;
    }
    // A missing file is reported as not read-only, so a false answer does not prove that the file
    // exists.
    EXPECT_FALSE(isReadOnly(tmp.filePath(QStringLiteral("missing.txt"))));
}

TEST(FileOpsMove, RenamesWithinAFolderAndIntoAnother)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("in/mail.eml"), "message");
    // The target's folder is made beforehand because a move does not create it; without it the
    // result is ParentMissing, as a test below shows.
    QDir().mkpath(tmp.filePath(QStringLiteral("out")));
    const QString target = tmp.filePath(QStringLiteral("out/mail_2.eml"));

    const Status moved = moveFile(source, target);
    ASSERT_TRUE(moved.ok()) << moved.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(tmp.read(QStringLiteral("out/mail_2.eml")), "message");
}

TEST(FileOpsMove, RefusesWhenTheTargetExistsAndChangesNothing)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("a.txt"), "source");
    const QString target = tmp.write(QStringLiteral("b.txt"), "target");

    // moveFile can use a rename inside one folder, so moveByCopy is also called directly; that
    // tests the copying path without a second file system. Both rounds use the same two files, so
    // the second one relies on the first having changed nothing.
    for (auto move : {&moveFile, &detail::moveByCopy}) {
        const Status moved = move(source, target);
        EXPECT_FALSE(moved.ok());
        EXPECT_EQ(codeOf(moved), code(FileError::AlreadyExists)) << moved.errorText().toStdString();
        EXPECT_EQ(tmp.read(QStringLiteral("a.txt")), "source");
        EXPECT_EQ(tmp.read(QStringLiteral("b.txt")), "target");
        // Besides the two contents, the list of names is compared, because a copy given up
        // half-way could leave a temporary file beside them.
        EXPECT_EQ(entries(tmp.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }
}

TEST(FileOpsMove, RefusesAFolderStandingAtTheTarget)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("a.txt"), "source");
    QDir().mkdir(tmp.filePath(QStringLiteral("b.txt")));
    // A folder at the target gives the same code as a file there, so a caller looking for a free
    // name has one case to handle.
    EXPECT_EQ(codeOf(moveFile(source, tmp.filePath(QStringLiteral("b.txt")))), code(FileError::AlreadyExists));
    EXPECT_EQ(tmp.read(QStringLiteral("a.txt")), "source");
}

TEST(FileOpsMove, FailsCleanlyForAMissingFolderOrSource)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("a.txt"), "source");

    for (auto move : {&moveFile, &detail::moveByCopy}) {
        // ParentMissing refers to the target's folder, while a missing source gives NotFound. A
        // caller can tell from the code which of the two paths was wrong.
        const Status intoMissing = move(source, tmp.filePath(QStringLiteral("nowhere/a.txt")));
        EXPECT_EQ(codeOf(intoMissing), code(FileError::ParentMissing)) << intoMissing.errorText().toStdString();
        EXPECT_EQ(tmp.read(QStringLiteral("a.txt")), "source");
        // The refused move must not have made the missing folder on its way.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("nowhere"))));

        EXPECT_EQ(codeOf(move(tmp.filePath(QStringLiteral("gone.txt")), tmp.filePath(QStringLiteral("c.txt")))),
                  code(FileError::NotFound));
        // A plain rename would carry a whole folder along. Both functions take files alone, so a
        // folder as source has to be refused explicitly.
        EXPECT_EQ(codeOf(move(tmp.path(), tmp.filePath(QStringLiteral("c.txt")))), code(FileError::NotAFile));
        EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("a.txt")});
    }
}

TEST(FileOpsMove, ByCopyKeepsContentModeAndTimeAndRemovesTheSource)
{
    TempFolder tmp;
    QByteArray content;
    // Every line is different, so a block that is lost, repeated or out of order changes the
    // result. The digits take 10 + 180 + 2700 + 36000 + 200000 = 238890 bytes and the newlines
    // 50000, so the file has 288890 bytes, too many for one small buffer.
    for (int i = 0; i < 50000; ++i)
        content += QByteArray::number(i) + '\n';
    const QString source = tmp.write(QStringLiteral("in/attachment.pdf"), content);
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so the check
    // below would notice a copy that kept its default mode. The owner's write bit stays set
    // because setModified opens the file for writing next.
    setMode(source, 0640);
    setModified(source, kOldTime);
    QDir().mkpath(tmp.filePath(QStringLiteral("out")));
    const QString target = tmp.filePath(QStringLiteral("out/attachment.pdf"));

    const Status moved = detail::moveByCopy(source, target);
    ASSERT_TRUE(moved.ok()) << moved.errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(tmp.read(QStringLiteral("out/attachment.pdf")), content);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(QFileInfo(target).lastModified(), kOldTime);
    // The folder holds the finished file and nothing else, so no temporary name has outlived the
    // move.
    EXPECT_EQ(entries(tmp.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("attachment.pdf")});
}

TEST(FileOpsMove, ByCopyMovesAReadOnlyFile)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("a.txt"), "source");
    // Removing a name needs write permission on the folder, not on the file, so a read-only source
    // can still be moved. deleteFile differs here: it refuses such a file unless forced.
    setMode(source, 0444);
    const Status moved = detail::moveByCopy(source, tmp.filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(moved.ok()) << moved.errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    // The mode travels with the content, so the copy must have been written before or in spite of
    // its read-only mode.
    EXPECT_TRUE(isReadOnly(tmp.filePath(QStringLiteral("b.txt"))));
}

TEST(FileOpsMove, ByCopyThatFailsWhileReadingLeavesNothingBehind)
{
    // The kernel lets this file be opened but fails the first read, the way a
    // failing disk or a dropped network share does half-way through a copy.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(unreadable).isFile())
        GTEST_SKIP() << "no /proc/self/mem here";
    TempFolder tmp;
    const Status moved = detail::moveByCopy(unreadable, tmp.filePath(QStringLiteral("copy.bin")));
    // No particular error code is expected, since it depends on how the read fails. What matters
    // is the empty folder checked next: neither the target's name nor a temporary one may remain.
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(entries(tmp.path()), QStringList());
}

TEST(FileOpsMove, ByCopyOrCopyKilledHalfWayLeavesNoTemporaryFile)
{
    // The source is a pipe, so the copy stops in the middle, waiting for more, until the
    // process that copies is killed.
    struct Case {
        const char *name;
        // copyFile takes a third argument and moveByCopy does not, so lambdas bring both to the
        // same two-path form.
        std::function<Status(const QString &, const QString &)> copy;
    };
    const Case cases[] = {
        {"move by copy", [](const QString &source, const QString &target) { return detail::moveByCopy(source, target); }},
        {"copy to a free name",
         [](const QString &source, const QString &target) { return copyFile(source, target, Overwrite::Yes); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString pipe = tmp.filePath(QStringLiteral("source"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The target gets a folder of its own, so that the pipe, which entries() would list too,
        // is not counted as something left behind.
        QDir().mkdir(tmp.filePath(QStringLiteral("out")));
        const QString target = tmp.filePath(QStringLiteral("out/a.txt"));

        // The copying runs in a child process because it has to die by SIGKILL, which gives it no
        // chance to clean up. If the copy does return, the child leaves through _exit, so that
        // destructors such as that of tmp and the test framework's own exit work do not run a
        // second time in it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)c.copy(pipe, target);
            ::_exit(0);
        }
        // Opening a pipe for writing blocks until someone opens it for reading, so once this
        // returns the child has opened its source.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        ASSERT_GE(writer, 0);
        const QByteArray part(4096, 'x');
        // 4096 bytes fit into an empty pipe, so this does not block. The writer stays open until
        // the child is dead: closing it earlier would look like the end of the file, and the copy
        // would finish instead of waiting for more.
        ASSERT_EQ(::write(writer, part.constData(), static_cast<size_t>(part.size())), part.size());
        ::usleep(100000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(writer);
        // Proves that the child was still at work when the signal came. A copy that had finished
        // or refused the pipe would have ended through _exit(0), and the empty folder would then
        // say nothing about a killed copy.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(entries(tmp.filePath(QStringLiteral("out"))), QStringList());
    }
}

// Writes text to the descriptor; "fail" stands for a writer that fails half-way.
QString writeText(int fd, const QByteArray &text)
{
    // write may take fewer bytes than it was given without returning an error, so the count is
    // compared with the full size.
    if (::write(fd, text.constData(), static_cast<size_t>(text.size())) != text.size())
        return QStringLiteral("short write");
    // The failure is reported after the bytes have been written, so the file being made already
    // has content when it must be given up. An empty string means success.
    return text.startsWith("fail") ? QStringLiteral("the writer failed") : QString();
}

TEST(FileOpsNewFile, TakesItsNameOnlyWhenWrittenWholeAndNeverReplacesAFile)
{
    struct Case {
        const char *name;
        QByteArray existing; // empty: no file at the name beforehand
        QByteArray text;
        bool ok;
        int code;
        QByteArray after;    // the file's bytes afterwards; empty: no file
    };
    // The three rows cover a free name, a taken name and a failing writer. In the last one "fail
    // after a while" is really written first, so an implementation that gave the file its name too
    // early would leave it in the folder.
    const Case cases[] = {
        {"a new name, later flush", {}, "message text", true, 0, "message text"},
        {"a name that is taken", "kept", "new text", false, code(FileError::AlreadyExists), "kept"},
        {"a writer that fails", {}, "fail after a while", false, code(FileError::Failed), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString path = tmp.filePath(QStringLiteral("m.eml"));
        if (!c.existing.isEmpty())
            tmp.write(QStringLiteral("m.eml"), c.existing);
        const std::optional<Status> written =
            writeNewFile(path, Flush::Later, [&](int fd) { return writeText(fd, c.text); });
        // An empty optional means that this way of writing is not to be had here, which is
        // different from a Status that failed; the test can then say nothing about the rules and
        // is skipped.
        if (!written)
            GTEST_SKIP() << "this file system makes no files without a name";
        EXPECT_EQ(written->ok(), c.ok) << written->errorText().toStdString();
        if (!c.ok) {
            // The code is looked at just for failures; the 0 in the first row is a filler.
            EXPECT_EQ(codeOf(*written), c.code);
        }
        EXPECT_EQ(entries(tmp.path()), c.after.isEmpty() ? QStringList() : QStringList{QStringLiteral("m.eml")});
        if (!c.after.isEmpty()) {
            EXPECT_EQ(tmp.read(QStringLiteral("m.eml")), c.after);
        }
    }
}

TEST(FileOpsNewFile, KilledHalfWayLeavesNothing)
{
    TempFolder tmp;
    const QString path = tmp.filePath(QStringLiteral("m.eml"));
    // The child uses this pipe to say that its bytes are written. The parent's read blocks until
    // then, so the kill lands between the write and the writer's return without relying on a
    // sleep.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)writeNewFile(path, Flush::Later, [&](int fd) {
            (void)writeText(fd, QByteArray(4096, 'x'));
            (void)::write(ready[1], "r", 1);
            ::pause();
            // pause ends just when a signal is handled, and SIGKILL ends the process instead, so
            // this line is there to give the lambda its return type.
            return QString();
        });
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The bytes were written but the writer had not returned, so the file had not yet taken its
    // name and disappears with the process.
    EXPECT_EQ(entries(tmp.path()), QStringList());
}

TEST(FileOpsFlush, FlushesTheFolderFileSystemAndReportsAMissingFolder)
{
    TempFolder tmp;
    EXPECT_TRUE(flushFileSystem(tmp.path()).ok());
    // A folder that does not exist leads to no file system, and this must come back as an error
    // instead of passing for a finished flush.
    const Status missing = flushFileSystem(tmp.filePath(QStringLiteral("gone")));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(codeOf(missing), code(FileError::NotFound));
}

TEST(FileOpsMove, ByCopyTakesTheCopyBackWhenTheSourceCannotGo)
{
    // Permission bits do not hold root back, so the removal that has to fail below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may delete from a folder without write permission";
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("locked/a.txt"), "source");
    QDir().mkdir(tmp.filePath(QStringLiteral("out")));
    // With 0555 the file can still be found and read, so the copy succeeds, but taking a name out
    // of the folder needs write permission on the folder, so removing the source fails.
    setMode(tmp.filePath(QStringLiteral("locked")), 0555);

    const Status moved = detail::moveByCopy(source, tmp.filePath(QStringLiteral("out/a.txt")));
    // Put back before the checks, so that the temporary folder can be cleared even if one of them
    // fails. The result of the move was stored beforehand and is not affected.
    setMode(tmp.filePath(QStringLiteral("locked")), 0755);
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(tmp.read(QStringLiteral("locked/a.txt")), "source");
    // The finished copy has been removed again, so the file stands in one place, its old one, and
    // the move can simply be tried again.
    EXPECT_EQ(entries(tmp.filePath(QStringLiteral("out"))), QStringList());
}

TEST(FileOpsMove, CrossesFileSystems)
{
    // /dev/shm is a memory file system on most Linux machines, so a rename from the
    // temporary folder into it cannot work and the copy path must take over.
    TempFolder tmp;
    QTemporaryDir other(QStringLiteral("/dev/shm/zymtest-XXXXXX"));
    // st_dev names the device a folder lies on. Equal values mean one file system, where a rename
    // would work and the copying would not be tested.
    struct stat here {}, there {};
    if (!other.isValid() || ::stat(QFile::encodeName(tmp.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at hand";

    const QString source = tmp.write(QStringLiteral("a.txt"), "travels");
    setModified(source, kOldTime);
    const QString target = other.filePath(QStringLiteral("a.txt"));
    const Status moved = moveFile(source, target);
    ASSERT_TRUE(moved.ok()) << moved.errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile in(target);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "travels");
    // A rename would keep the time by itself; here the copy has to set it.
    EXPECT_EQ(QFileInfo(target).lastModified(), kOldTime);

    const QString second = tmp.write(QStringLiteral("b.txt"), "stays");
    // The target is the file moved just before. The rule that a move replaces nothing must hold
    // across file systems too, where no rename can enforce it.
    EXPECT_EQ(codeOf(moveFile(second, target)), code(FileError::AlreadyExists));
    EXPECT_EQ(tmp.read(QStringLiteral("b.txt")), "stays");
}

TEST(FileOpsCopy, OverwriteRulesTable)
{
    struct Case {
        const char *name;
        bool targetExists;
        Overwrite overwrite;
        bool ok;
        QByteArray targetAfter;
        // A successful Status gives error code 0, so every row can be compared without first
        // asking whether it succeeded.
        int errorCode;
    };
    // The flag matters just when the target exists: No keeps "old" and answers AlreadyExists, Yes
    // puts "new" in its place. With a free name both values act alike.
    const Case cases[] = {
        {"new target", false, Overwrite::No, true, "new", 0},
        {"new target with overwrite", false, Overwrite::Yes, true, "new", 0},
        {"existing target kept", true, Overwrite::No, false, "old", code(FileError::AlreadyExists)},
        {"existing target replaced", true, Overwrite::Yes, true, "new", 0},
    };
    for (const Case &c : cases) {
        TempFolder tmp;
        const QString source = tmp.write(QStringLiteral("src.txt"), "new");
        if (c.targetExists)
            tmp.write(QStringLiteral("dst.txt"), "old");
        const Status copied = copyFile(source, tmp.filePath(QStringLiteral("dst.txt")), c.overwrite);
        EXPECT_EQ(copied.ok(), c.ok) << c.name << ": " << copied.errorText().toStdString();
        EXPECT_EQ(copied.error().code, c.errorCode) << c.name;
        EXPECT_EQ(tmp.read(QStringLiteral("dst.txt")), c.targetAfter) << c.name;
        EXPECT_EQ(tmp.read(QStringLiteral("src.txt")), "new") << c.name;
        // Both names and no others are expected in every row, after a refusal as well as after a
        // success.
        EXPECT_EQ(entries(tmp.path()), (QStringList{QStringLiteral("dst.txt"), QStringLiteral("src.txt")})) << c.name;
    }
}

TEST(FileOpsCopy, RefusesAReadOnlyTargetEvenWithOverwrite)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("src.txt"), "new");
    const QString target = tmp.write(QStringLiteral("dst.txt"), "old");
    setMode(target, 0444);
    // Renaming a new file over the target would not be stopped by the target's own mode, since the
    // system asks for write permission on the folder. The refusal therefore depends on the target
    // being looked at first.
    EXPECT_EQ(codeOf(copyFile(source, target, Overwrite::Yes)), code(FileError::ReadOnly));
    EXPECT_EQ(tmp.read(QStringLiteral("dst.txt")), "old");
}

TEST(FileOpsCopy, KeepsTheTimeOfLastChangeAndFailsIntoAMissingFolder)
{
    TempFolder tmp;
    const QString source = tmp.write(QStringLiteral("src.db"), "template");
    setModified(source, kOldTime);
    const QString target = tmp.filePath(QStringLiteral("work.db"));
    ASSERT_TRUE(copyFile(source, target, Overwrite::No).ok());
    // The copy carries the source's time and not the moment of copying, as a move between file
    // systems does.
    EXPECT_EQ(QFileInfo(target).lastModified(), kOldTime);

    EXPECT_EQ(codeOf(copyFile(source, tmp.filePath(QStringLiteral("none/work.db")), Overwrite::Yes)),
              code(FileError::ParentMissing));
    // work.db exists by now and Overwrite::Yes would allow replacing it, so the error is about the
    // source alone.
    EXPECT_EQ(codeOf(copyFile(tmp.filePath(QStringLiteral("gone.db")), target, Overwrite::Yes)), code(FileError::NotFound));
}

TEST(FileOpsDelete, ReadOnlyFilesStayUnlessForced)
{
    TempFolder tmp;
    const QString plain = tmp.write(QStringLiteral("plain.txt"), "x");
    const QString locked = tmp.write(QStringLiteral("locked.txt"), "x");
    setMode(locked, 0444);

    EXPECT_TRUE(deleteFile(plain).ok());
    EXPECT_FALSE(QFileInfo::exists(plain));

    // The system would let the owner of the folder delete this file, because the file's mode plays
    // no part in it. The refusal is deleteFile's own rule, and Force::Yes lifts it.
    const Status refused = deleteFile(locked);
    EXPECT_EQ(codeOf(refused), code(FileError::ReadOnly)) << refused.errorText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(locked));

    EXPECT_TRUE(deleteFile(locked, Force::Yes).ok());
    EXPECT_FALSE(QFileInfo::exists(locked));
}

TEST(FileOpsDelete, MissingFilesAndFoldersAreErrors)
{
    TempFolder tmp;
    QDir().mkdir(tmp.filePath(QStringLiteral("sub")));
    EXPECT_EQ(codeOf(deleteFile(tmp.filePath(QStringLiteral("missing.txt")))), code(FileError::NotFound));
    EXPECT_EQ(codeOf(deleteFile(QString())), code(FileError::NotFound));
    // Force lifts the read-only rule, not the rule that the path must be a file; folders go
    // through removeFolder.
    EXPECT_EQ(codeOf(deleteFile(tmp.filePath(QStringLiteral("sub")), Force::Yes)), code(FileError::NotAFile));
    EXPECT_TRUE(folderExists(tmp.filePath(QStringLiteral("sub"))));
}

TEST(FileOpsFolders, CreateMakesOneLevelOnly)
{
    TempFolder tmp;
    const QString one = tmp.filePath(QStringLiteral("one"));
    ASSERT_TRUE(createFolder(one).ok());
    EXPECT_TRUE(folderExists(one));

    // An existing folder is an error here, while createPath accepts it as done.
    EXPECT_EQ(codeOf(createFolder(one)), code(FileError::AlreadyExists));

    const Status deep = createFolder(tmp.filePath(QStringLiteral("two/three")));
    EXPECT_EQ(codeOf(deep), code(FileError::ParentMissing)) << deep.errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("two"))));

    tmp.write(QStringLiteral("file"), "x");
    EXPECT_EQ(codeOf(createFolder(tmp.filePath(QStringLiteral("file")))), code(FileError::AlreadyExists));
    // The parent exists but is a file, which is told apart from a parent that is missing:
    // NotAFolder here, ParentMissing above.
    EXPECT_EQ(codeOf(createFolder(tmp.filePath(QStringLiteral("file/sub")))), code(FileError::NotAFolder));
}

TEST(FileOpsFolders, CreatePathMakesEveryLevel)
{
    TempFolder tmp;
    const QString deep = tmp.filePath(QStringLiteral("Clients/Acme Ltd/Job 42"));
    ASSERT_TRUE(createPath(deep).ok());
    EXPECT_TRUE(folderExists(deep));
    // Asking again for a path that is already there succeeds, also with a trailing slash, so
    // callers need not check first.
    EXPECT_TRUE(createPath(deep).ok());
    EXPECT_TRUE(createPath(deep + QLatin1Char('/')).ok());

    tmp.write(QStringLiteral("Clients/file"), "x");
    // Clients/file stands in the way as a plain file, so the path cannot be continued below it.
    const Status blocked = createPath(tmp.filePath(QStringLiteral("Clients/file/sub")));
    EXPECT_EQ(codeOf(blocked), code(FileError::NotAFolder)) << blocked.errorText().toStdString();
}

TEST(FileOpsFolders, RemoveFolderRefusesReadOnlyContentUnlessForced)
{
    TempFolder tmp;
    tmp.write(QStringLiteral("tree/a.txt"), "a");
    // The read-only file lies two levels down inside a hidden folder, so a check that skipped dot
    // names or looked at the top level alone would miss it.
    const QString locked = tmp.write(QStringLiteral("tree/.hidden/deep/locked.txt"), "b");
    setMode(locked, 0444);
    const QString tree = tmp.filePath(QStringLiteral("tree"));

    const Status refused = removeFolder(tree);
    EXPECT_EQ(codeOf(refused), code(FileError::ReadOnly)) << refused.errorText().toStdString();
    // a.txt could have been deleted, yet it is still there: the whole tree is checked before the
    // first removal, so a refusal does not leave it half deleted.
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("tree/a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(locked));

    ASSERT_TRUE(removeFolder(tree, Force::Yes).ok());
    EXPECT_FALSE(QFileInfo::exists(tree));

    // The tree went with the forced removal above, so a second call finds nothing and says so.
    EXPECT_EQ(codeOf(removeFolder(tree)), code(FileError::NotFound));
    const QString file = tmp.write(QStringLiteral("file"), "x");
    EXPECT_EQ(codeOf(removeFolder(file)), code(FileError::NotAFolder));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(FileOpsFolders, RemoveFolderDeletesAPlainTree)
{
    TempFolder tmp;
    tmp.write(QStringLiteral("tree/a/b/c.txt"), "c");
    tmp.write(QStringLiteral("tree/d.txt"), "d");
    ASSERT_TRUE(removeFolder(tmp.filePath(QStringLiteral("tree"))).ok());
    // The tree's top folder goes as well, not just what was in it.
    EXPECT_EQ(entries(tmp.path()), QStringList());
}

} // namespace
} // namespace zym::files

// A reader sets a bound for the kind of file it reads; a file past it is refused without being read
// whole, however large it claims to be.
TEST(FileOpsReadWithin, ReadsUpToTheBoundAndRefusesOnePast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 bound;
        bool read;
    };
    // The bound is inclusive: 10 bytes within a bound of 10 are read, 11 are refused. A bound of 0
    // refuses a single byte, and an empty file is read as an empty result, not as an error.
    const Case cases[] = {
        {"empty", QByteArray(), 10, true},
        {"below", QByteArray("abc"), 10, true},
        {"exactly the bound", QByteArray(10, 'x'), 10, true},
        {"one past", QByteArray(11, 'x'), 10, false},
        {"a bound of nothing", QByteArray("a"), 0, false},
        {"larger than a buffer", QByteArray(100000, 'y'), 100000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // QFile keeps written bytes in a buffer; closing it here makes sure that the descriptor
        // opened next sees them all.
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const zym::Result<QByteArray> got = zym::files::readWithin(fd, c.bound);
        ::close(fd);
        EXPECT_EQ(got.ok(), c.read) << got.errorText().toStdString();
        if (got.ok())
            EXPECT_EQ(got.value(), c.bytes);
        else
            EXPECT_EQ(got.error().code, static_cast<int>(zym::files::FileError::TooLarge));
    }

    // A sparse file of gigabytes takes no disk and no time to make, and must take no memory to refuse.
    const QString sparse = dir.filePath(QStringLiteral("sparse"));
    const int out = ::open(QFile::encodeName(sparse).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    // ftruncate sets the size without writing data: 8 << 30 is 8589934592 bytes. The cast to
    // qint64 comes before the shift because the result does not fit into a 32-bit int.
    ASSERT_EQ(::ftruncate(out, qint64(8) << 30), 0);
    ::close(out);
    const int in = ::open(QFile::encodeName(sparse).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    // The bound is 65536 bytes, far below the claimed size.
    const zym::Result<QByteArray> big = zym::files::readWithin(in, 64 * 1024);
    ::close(in);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().code, static_cast<int>(zym::files::FileError::TooLarge));
}

namespace zym::files {
namespace {

using test::TempFolder;

// A temporary file of this process is named for the computer and the process, and locked from the
// moment it is used: another open file of it cannot take the lock.
TEST(FileOpsTemporaries, AnOwnTemporaryIsNamedForItsRunAndLocked)
{
    TempFolder tmp;
    const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The result is a pair of the file's name within the folder and its open descriptor. The
    // descriptor carries the lock and is the caller's to close.
    const zym::Result<std::pair<QByteArray, int>> made = makeOwnTemporary(folder, kTemporaryMark, QStringLiteral("test"));
    ASSERT_TRUE(made) << made.errorText().toStdString();
    char host[256] = {};
    // One byte less than the buffer is offered, and the buffer starts zeroed, so the name ends in
    // a zero byte even if it was cut.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // After the mark come the computer and the process, each followed by a dash: on a computer
    // pc1, process 100 gives "pc1-100-". What follows that is left open.
    EXPECT_TRUE(made.value().first.startsWith(QByteArray(kTemporaryMark) + host + '-' + QByteArray::number(::getpid()) + '-'))
        << made.value().first.constData();
    // An flock lock belongs to the open file, not to the process. A second open therefore competes
    // with the first one even inside this process, whereas a duplicated descriptor would share the
    // lock.
    const int other = ::openat(folder, made.value().first.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the call fail at once; without it the test would wait for a lock that it holds
    // itself.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ::close(made.value().second);
    ::close(folder);
}

// What a clearing of a folder takes: temporary files of the helpers' mark that no process holds
// locked. A locked one (a run at work), a link or a folder of such a name, a file that has a second
// name, and a file of another name stay.
TEST(FileOpsTemporaries, OnlyUnlockedTemporariesOfOneNameGo)
{
    TempFolder tmp;
    const QString outside = tmp.write(QStringLiteral("outside/contract.pdf"), "a document of the office");
    const QString in = tmp.path() + QStringLiteral("/folder/");
    ASSERT_TRUE(QDir().mkpath(in));
    tmp.write(QStringLiteral("folder/.zymtmp-pc1-100-1"), "left by a killed run");
    tmp.write(QStringLiteral("folder/.report.pdf.zymtmp-pc1-100-2"), "a copy a killed run left");
    tmp.write(QStringLiteral("folder/.zymtmp-pc2-200-1"), "a run at work writes this");
    tmp.write(QStringLiteral("folder/zymtmp-pc1-100-3"), "no leading dot");
    // QFile::link makes a symbolic link, and ::link on the next line a second name for the same
    // file. Both have names that match, so it is their kind, or their count of names, that must
    // keep them.
    ASSERT_TRUE(QFile::link(outside, in + QStringLiteral(".zymtmp-pc1-100-4")));
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(in + QStringLiteral(".zymtmp-pc1-100-5")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(in + QStringLiteral(".zymtmp-pc1-100-6")));
    const int held = ::open(QFile::encodeName(in + QStringLiteral(".zymtmp-pc2-200-1")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Stands in for the other run at work. The clearing opens the file anew, so this lock stops it
    // although both happen in one process.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const auto clear = [&in] {
        const int folder = ::open(QFile::encodeName(in).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        removeTemporariesOfEndedRuns(folder, isTemporaryName);
        ::close(folder);
    };
    clear();
    QStringList left = QDir(in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // Two of the seven entries are gone, .zymtmp-pc1-100-1 and .report.pdf.zymtmp-pc1-100-2: plain
    // files with one name, a matching name and no lock.
    EXPECT_EQ(left, (QStringList{QStringLiteral(".zymtmp-pc1-100-4"), QStringLiteral(".zymtmp-pc1-100-5"),
                                 QStringLiteral(".zymtmp-pc1-100-6"), QStringLiteral(".zymtmp-pc2-200-1"),
                                 QStringLiteral("zymtmp-pc1-100-3")}));
    // The file outside was reachable through the link and through its second name, so its content
    // is checked as well.
    EXPECT_EQ(test::contentOf(outside), QByteArray("a document of the office"));

    // Let go, the run's file goes too.
    ::close(held);
    // Nothing but the lock has changed since the first clearing, so the lock alone had kept the
    // file.
    clear();
    EXPECT_FALSE(QFile::exists(in + QStringLiteral(".zymtmp-pc2-200-1")));
}

// A process clears what runs that ended left in a folder at its very first write of a file of its
// own there (a program of its own, zym_test_write, makes that first write): a temporary file of the
// helpers' mark that no process holds locked goes, one a run at work holds stays, and so does a
// user's visible file whose name merely holds the mark.
TEST(FileOpsTemporaries, AProcesssFirstWriteIntoAFolderClearsWhatEndedRunsLeftAndNoUsersFile)
{
    TempFolder tmp;
    const QString in = tmp.path() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(in));
    // held marks a file that the test locks as a run at work would, and kept says whether it
    // should survive. The last two rows hold the mark in the middle of a name without a leading
    // dot, as a user's own file might.
    const struct {
        const char *name;
        bool held;
        bool kept;
    } cases[] = {
        {".report.pdf.zymtmp-pc1-100-2", false, false},
        {".zymtmp-pc1-100-1", false, false},
        {".zymtmp-pc2-200-1", true, true},
        {"minutes.zymtmp-draft.txt", false, true},
        {"Budget .zymtmp-2027.xlsx", false, true},
    };
    QList<int> held;
    // A failing ASSERT returns from the test at once; the guard closes the locked descriptors on
    // that way out too. Until then they stay open, so the locks hold while the other program runs.
    const auto closeHeld = qScopeGuard([&held] {
        for (const int fd : std::as_const(held))
            ::close(fd);
    });
    for (const auto &c : cases) {
        tmp.write(QStringLiteral("folder/") + QLatin1String(c.name), QByteArray("the file ") + c.name);
        if (!c.held)
            continue;
        const int fd = ::open(QFile::encodeName(in + QLatin1Char('/') + QLatin1String(c.name)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        held << fd;
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }

    // A separate process is needed because the clearing belongs to a process's first write into a
    // folder, and this test process may have made such writes already.
    QProcess write;
    write.setProcessChannelMode(QProcess::MergedChannels);
    write.start(QStringLiteral(ZYM_TEST_WRITE), {tmp.path(), in, QStringLiteral("notes.txt")});
    ASSERT_TRUE(write.waitForFinished(30000));
    ASSERT_EQ(write.exitCode(), 0) << write.readAll().toStdString();
    // Shows that the write really took place; without it, files that stayed would prove nothing
    // about the clearing.
    EXPECT_EQ(test::contentOf(in + QStringLiteral("/notes.txt")), QByteArray("written by zym_test_write\n"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFile::exists(in + QLatin1Char('/') + QLatin1String(c.name)), c.kept);
    }
}

} // namespace
} // namespace zym::files
