// LauncherTestSupport: a launcher laid out in a temporary folder, a waiter that spends no real seconds,
// and the stand-in application and installer programs.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zym::test {

namespace {

// Gives the startup tests a launcher laid out in a temporary folder, a waiter that records the
// waits asked for, and program files to copy, alter or cut short. LauncherFixture writes the ini
// files and builds the LauncherContext on the first context() call, with its own waiter, while
// SetUp's scripted UI records the boxes. Programs are copied through readStill, which accepts a
// file only when it stands still, is whole and may be run. This cap bounds the polling in
// waitUntil and awaitAppRecord, so a condition that stays false cannot hang a test.
constexpr std::chrono::seconds kSettleCap{180};

} // namespace

// Only notes the seconds, so a test can check what was asked for without spending the time.
void TestWaiter::zWait(int seconds)
{
    plainWaits << seconds;
}

// Notes the seconds asked for but does not wait by them. Instant mode returns without calling
// ready at all; otherwise ready is polled every 10 ms up to kSettleCap. The return does not tell
// whether ready came true.
void TestWaiter::waitUntil(int seconds, const std::function<bool()> &ready)
{
    conditionalWaits << seconds;
    if (mode == Mode::Instant)
        return;
    const QDeadlineTimer cap(kSettleCap);
    while (!ready() && !cap.hasExpired())
        QThread::msleep(10);
}

QString fakeAppProgram()
{
    return QStringLiteral(ZYM_TEST_FAKEAPP);
}

QString fakeInstallerProgram()
{
    return QStringLiteral(ZYM_TEST_FAKEINSTALLER);
}

QString startupProgram()
{
    return QStringLiteral(ZYM_TEST_STARTUP);
}

QString agentProgram()
{
    return QStringLiteral(ZYM_TEST_AGENT);
}

QString fileSystemFaultsLibrary()
{
    return QStringLiteral(ZYM_TEST_FSFAULTS);
}

QString stallingShareProgram()
{
#ifdef ZYM_TEST_STALLINGSHARE
    return QStringLiteral(ZYM_TEST_STALLINGSHARE);
#else
    // The build has no such program here; a caller must check for the empty path before using it.
    return QString();
#endif
}

// Keeps the full size and fills the unwritten rest with zeros: 10 bytes with written 4 give 4
// bytes of the program and 6 zeros. A count at or above the size gives the program unchanged.
QByteArray writtenUpTo(const QByteArray &program, qsizetype written)
{
    return program.left(written) + QByteArray(program.size() - std::min(written, program.size()), '\0');
}

// Cuts a given number of bytes behind the ';' that closes the version marker. With that ';' at
// offset 118 and past 5, the first 124 bytes stay and the rest becomes zeros. A program without
// the marker gives an empty result.
QByteArray writtenPastMarker(const QByteArray &program, qsizetype past)
{
    const qsizetype marker = program.indexOf(ZYM_VERSION_MARKER_PREFIX);
    return marker < 0 ? QByteArray() : writtenUpTo(program, program.indexOf(';', marker) + 1 + past);
}

QString libraryProgram()
{
    return QStringLiteral(ZYM_TEST_LIBRARYPROGRAM);
}

QString ownLibrary()
{
    return QStringLiteral(ZYM_TEST_OWNLIBRARY);
}

QString versionedProgram(Edition edition)
{
    return edition == Edition::Newer ? QStringLiteral(ZYM_TEST_VERSIONEDPROGRAM_NEWER)
                                     : QStringLiteral(ZYM_TEST_VERSIONEDPROGRAM_OLDER);
}

QString versionedLibrary(Edition edition)
{
    return edition == Edition::Newer ? QStringLiteral(ZYM_TEST_VERSIONEDLIBRARY_NEWER)
                                     : QStringLiteral(ZYM_TEST_VERSIONEDLIBRARY_OLDER);
}

QString upLibraryProgram()
{
    return QStringLiteral(ZYM_TEST_UPLIBPROGRAM);
}

QString relocatedProgram()
{
    return QStringLiteral(ZYM_TEST_RELOCATEDPROGRAM);
}

QString relocatedLibrary()
{
    return QStringLiteral(ZYM_TEST_RELOCATEDLIBRARY);
}

QString lazyProgram()
{
    return QStringLiteral(ZYM_TEST_LAZYPROGRAM);
}

QString lazyLibrary(bool lacking)
{
    return lacking ? QStringLiteral(ZYM_TEST_LAZYLIBRARY_LACKING) : QStringLiteral(ZYM_TEST_LAZYLIBRARY);
}

// Zeroes the half-open range from..to in a copy and keeps the size. The end is cut to the size:
// for 8 bytes, 6 to 20 clears bytes 6 and 7. An empty range changes nothing; from must not be
// negative.
QByteArray withZeros(const QByteArray &program, qsizetype from, qsizetype to)
{
    QByteArray bytes = program;
    to = std::min(to, bytes.size());
    if (from < to)
        std::fill(bytes.begin() + from, bytes.begin() + to, '\0');
    return bytes;
}

// Finds a section of a 64-bit ELF file by name and gives its offset and size in the file, or {-1,
// 0} when the bytes are too few for a header or no section has that name.
std::pair<qsizetype, qsizetype> sectionOf(const QByteArray &program, const char *name)
{
    Elf64_Ehdr header{};
    if (program.size() < qsizetype(sizeof header))
        return {-1, 0};
    std::memcpy(&header, program.constData(), sizeof header);
    const auto sectionAt = [&](quint64 index) {
        Elf64_Shdr section{};
        const quint64 at = header.e_shoff + index * sizeof section;
        // A header that would reach past the end of the bytes is left all zero instead of being
        // read, as can happen with a program cut short.
        if (at + sizeof section <= quint64(program.size()))
            std::memcpy(&section, program.constData() + at, sizeof section);
        return section;
    };
    // Section headers hold no names, only offsets into this string table, so it has to be found
    // first.
    const Elf64_Shdr names = sectionAt(header.e_shstrndx);
    // Index 0 is the reserved null section of ELF.
    for (quint64 i = 1; i < header.e_shnum; ++i) {
        const Elf64_Shdr section = sectionAt(i);
        const quint64 at = names.sh_offset + section.sh_name;
        if (at < quint64(program.size()) && std::strcmp(program.constData() + at, name) == 0)
            return {qsizetype(section.sh_offset), qsizetype(section.sh_size)};
    }
    return {-1, 0};
}

// Puts another version into the marker of a program that carries the current one. Both must have
// the same length, since a longer or shorter text would shift all that follows and break the
// offsets in the file: 1.2.3 can become 1.2.4 but not 1.2.10. The marker must also occur exactly
// once.
QByteArray withVersion(const QByteArray &program, const QString &version)
{
    const QByteArray built = "ZYM-VERSION:" + currentFileVersion().toLatin1() + ';';
    const QByteArray wanted = "ZYM-VERSION:" + version.toLatin1() + ';';
    EXPECT_EQ(built.size(), wanted.size());
    EXPECT_EQ(program.count(built), 1);
    return QByteArray(program).replace(built, wanted);
}

QString runSigningTool(const QString &tool, const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(tool, arguments);
    // A tool that cannot be started or runs longer than 30 seconds fails here; its error output
    // goes into the message of the next check.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Waits for the record a started program leaves and reads its KEY=value lines. Reading begins as
// soon as the path exists, so the record must appear there complete. Nothing comes back if it
// cannot be opened, for instance because it never came.
std::optional<AppRecord> awaitAppRecord(const QString &path)
{
    const QDeadlineTimer cap(kSettleCap);
    while (!QFileInfo::exists(path) && !cap.hasExpired())
        QThread::msleep(10);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    AppRecord record;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Only the key at the front is cut off, so "ARG=X=1" gives the argument "X=1". ARG lines add
    // up in order, for the other keys the last line counts, and unknown lines are skipped.
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("ARG=")))
            record.arguments << line.mid(4);
        else if (line.startsWith(QLatin1String("STYLE=")))
            record.windowStyle = line.mid(6);
        else if (line.startsWith(QLatin1String("PASSWORD=")))
            record.password = line.mid(9);
        else if (line.startsWith(QLatin1String("VERSION=")))
            record.version = line.mid(8);
    }
    return record;
}

// Makes missing parent folders and replaces old content. The path comes back even if the file
// could not be opened, so calls can be nested.
QString writeText(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// What tells one state of a file from another: which file it is, its size, its times of change and
// its permissions.
std::optional<std::array<qint64, 7>> fileState(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    // readStill takes the size from index 2 and the mode from index 6, so the order matters. The
    // change time is included because it also moves when only the permissions change, and a
    // program cannot simply set it back as it can the modification time.
    return std::array<qint64, 7>{qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                                 qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                                 qint64(st.st_mode)};
}

// The mode travels with the bytes so that copyProgram can give the copy the same permissions.
struct ProgramRead {
    QByteArray bytes;
    mode_t mode = 0;
};

// The program at path, read once; nothing, and why in error, where the file was not the same whole
// and runnable file before and after the read.
std::optional<ProgramRead> readStill(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("\"%1\" cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const auto before = fileState(file.handle());
    const QByteArray bytes = file.readAll();
    // A file that a linker is still writing may stand still for a moment: it is whole once it
    // reaches every part its headers name, and done once the linker has made it runnable.
    const Status whole = checkProgramWhole(path);
    // Taken after both the read and the check for wholeness, so that a change during either shows.
    const auto after = fileState(file.handle());
    // Opens the path afresh: if another file was renamed over it, the first descriptor still sees
    // the old, unchanged one.
    QFile now(path);
    const auto there = now.open(QIODevice::ReadOnly) ? fileState(now.handle()) : std::nullopt;
    // The order protects the last test: once before is set and equals after, after is set too and
    // may be read.
    if (!before || before != after || after != there || bytes.size() != (*after)[2]) {
        *error = QStringLiteral("\"%1\" changed while it was read (%2 bytes read)").arg(path).arg(bytes.size());
        return std::nullopt;
    }
    // Comes after the test for change, so a file still being written is reported as changed, not
    // as damaged.
    if (!whole) {
        *error = whole.errorText();
        return std::nullopt;
    }
    const auto mode = mode_t((*after)[6]);
    if (!(mode & S_IXUSR)) {
        *error = QStringLiteral("\"%1\" is not runnable.").arg(path);
        return std::nullopt;
    }
    return ProgramRead{bytes, mode};
}

// Tries at least once, then every 100 ms for up to 60 seconds. After a failure error tells of the
// last try; after a success it may still hold the text of an earlier one, so callers must go by
// the result.
std::optional<ProgramRead> readWhenWhole(const QString &path, QString *error)
{
    const QDeadlineTimer deadline(60000);
    for (;;) {
        if (std::optional<ProgramRead> read = readStill(path, error))
            return read;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

} // namespace

std::optional<QByteArray> readProgram(const QString &path, QString *error)
{
    const std::optional<ProgramRead> read = readWhenWhole(path, error);
    return read ? std::optional<QByteArray>(read->bytes) : std::nullopt;
}

// Gives an empty string on success and the reason otherwise.
QString copyProgram(const QString &from, const QString &to)
{
    QString error;
    const std::optional<ProgramRead> read = readWhenWhole(from, &error);
    if (!read)
        return error;
    // The copy grows beside the target and is renamed over it, so nobody finds half a program at
    // the target. The rename also works while the old program runs, where Linux would refuse to
    // open it for writing.
    const QString beside = to + QStringLiteral(".copying");
    QFile file(beside);
    // QFile buffers what it writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(read->bytes) != read->bytes.size() || !file.flush())
        return QStringLiteral("\"%1\" cannot be written: %2").arg(beside, file.errorString());
    file.close();
    // The permissions are set before the rename, so the program can be run from the moment it is
    // in place. The mask drops the file type bits of the mode.
    if (::chmod(QFile::encodeName(beside).constData(), read->mode & 07777) != 0 ||
        ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(to).constData()) != 0)
        return QStringLiteral("\"%1\" cannot be put in place as \"%2\": %3").arg(beside, to, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

QString writeVersionedApp(const QString &path, const QString &version)
{
    // The marker goes behind the program's own bytes: version 1.2 adds "ZYM-VERSION:1.2;".
    writeText(path, readAll(fakeAppProgram()) + "ZYM-VERSION:" + version.toUtf8() + ';');
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner);
    return path;
}

QString writeVersionTable(const QString &path, const QStringList &versions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An older table must go first, as CREATE TABLE would fail on one that exists.
    QFile::remove(path);
    DatabaseOptions options;
    options.mode = OpenMode::CreateIfMissing;
    Result<Database> database = Database::open(path, options);
    EXPECT_TRUE(database.ok()) << database.errorText().toStdString();
    // EXPECT_TRUE lets the function run on, so it has to leave here before value() is used on a
    // failed open.
    if (!database)
        return path;
    EXPECT_TRUE(database.value().execute(QStringLiteral("CREATE TABLE xVersionNos (xVersionNo TEXT)")).ok());
    for (const QString &version : versions)
        EXPECT_TRUE(database.value().execute(QStringLiteral("INSERT INTO xVersionNos VALUES (?)"), {version}).ok());
    return path;
}

void LauncherFixture::SetUp()
{
    m_previousUi = UiServices::setCurrent(&m_ui);
    for (const QString &folder : {launcherFolder(), serverFolder(), localFolder()})
        QDir().mkpath(folder);
}

// The context goes first, while the scripted UI is still current, so a box shown during its end
// would still be recorded. This also ends it before the waiter it points to.
void LauncherFixture::TearDown()
{
    m_context.reset();
    UiServices::setCurrent(m_previousUi);
}

void LauncherFixture::setStartUp(const QString &section, const QString &key, const QString &value)
{
    // A failed ASSERT leaves only this helper; the test itself runs on, marked as failed.
    ASSERT_TRUE(IniFile(launcherFolder() + QStringLiteral("StartUp.Ini")).write(section, key, value).ok());
}

void LauncherFixture::setCopyDown(const QString &section, const QString &key, const QString &value)
{
    ASSERT_TRUE(IniFile(launcherFolder() + QStringLiteral("CopyDown.Ini")).write(section, key, value).ok());
}

QString LauncherFixture::startUpValue(const QString &section, const QString &key) const
{
    return IniFile(launcherFolder() + QStringLiteral("StartUp.Ini")).read(section, key);
}

bool LauncherFixture::startUpHasKey(const QString &section, const QString &key) const
{
    return IniFile(launcherFolder() + QStringLiteral("StartUp.Ini")).contains(section, key);
}

void LauncherFixture::configurePlainProgram(const QString &codeFile)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("fUseAccessExeYN"), QStringLiteral("NO"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), codeFile);
    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), serverFolder());
    setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), localFolder());
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN"), QStringLiteral("NO"));
    // A test writes the server's files just before it copies them: they count as settled, and one
    // that is not whole as damaged (no writer is still at it).
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("0"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DamagedAfterSecs"), QStringLiteral("0"));
}

// Builds the context on the first call and gives the same one afterwards. What goes into its
// options, such as the runner locator, must therefore be set before that call.
LauncherContext &LauncherFixture::context()
{
    if (!m_context)
        m_context = std::make_unique<LauncherContext>(LauncherOptions{launcherFolder(), lockFolder(), &m_waiter, m_runnerLocator});
    return *m_context;
}

// Keeps the order in which the boxes came and leaves out beeps, questions and the status window.
std::vector<UiCall> LauncherFixture::boxes() const
{
    std::vector<UiCall> result;
    for (const UiCall &call : m_ui.calls()) {
        if (call.kind == UiCallKind::Message || call.kind == UiCallKind::Warning || call.kind == UiCallKind::Error)
            result.push_back(call);
    }
    return result;
}

QStringList LauncherFixture::boxTexts() const
{
    QStringList texts;
    for (const UiCall &call : boxes())
        texts << call.text;
    return texts;
}

namespace {

bool mountQuietly(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("mount"), arguments);
    // A mount that could not be started, ran too long or crashed also counts as failed; the exit
    // code means something only after a normal exit.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Mounts the folder onto itself and then makes that mount read-only, in two steps because a plain
// bind takes over the flags of the original mount. m_mounted tells what must be undone, m_made
// whether the folder really is read-only; without the right to mount both stay false.
ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : m_folder(folder)
{
    m_mounted = mountQuietly({QStringLiteral("--bind"), folder, folder});
    m_made = m_mounted && mountQuietly({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder, folder});
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Goes by m_mounted, not m_made, so a bind whose remount failed is taken away too.
    if (!m_mounted)
        return;
    QProcess process;
    process.start(QStringLiteral("umount"), {m_folder});
    process.waitForFinished(30000);
}

// The old state is read in the initialisers, before the body overwrites the variable.
ScopedVariable::ScopedVariable(const char *name, const QByteArray &value)
    : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(m_name, value);
}

ScopedVariable::~ScopedVariable()
{
    // qgetenv gives an empty value for both an unset and an empty variable, so only m_wasSet can
    // tell which of the two to restore.
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace zym::test
