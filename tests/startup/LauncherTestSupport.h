// LauncherTestSupport: a launcher laid out in a temporary folder, a waiter that spends no real seconds,
// and the stand-in application and installer programs.
#pragma once

#include "platform/ui/ScriptedUiServices.h"
#include "startup/LauncherContext.h"
#include "startup/Waiter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zym::test {

// Records every wait. A conditional wait returns at once in Instant mode; in Settle mode it waits
// for real until its condition holds (at most 30 seconds), so that a test with a real program
// running meets the condition without sleeping the seconds the launcher asked for.
class TestWaiter : public Waiter {
public:
    enum class Mode { Settle, Instant };

    void zWait(int seconds) override;
    void waitUntil(int seconds, const std::function<bool()> &ready) override;

    Mode mode = Mode::Settle;
    QList<int> plainWaits;       // zWait calls
    QList<int> conditionalWaits; // waitUntil calls
};

// What the stand-in application wrote down about its start.
struct AppRecord {
    QStringList arguments; // argv[0] first
    QString windowStyle;
    QString password; // "PASSWORD-UNSET" when none came
    QString version;  // the version the application file carries
};

QString fakeAppProgram();
QString fakeInstallerProgram();
QString startupProgram();
// The real agent as built, and the library that gives a program a file system with faults
// (FileSystemFaults.cpp).
QString agentProgram();
QString fileSystemFaultsLibrary();
// The share served through FUSE that stops answering at one read (StallingShare.cpp); empty where
// libfuse3 was not there to build it.
QString stallingShareProgram();

// A program that needs a library of its own beside it (run path "$ORIGIN"), and that library, as
// built side by side (LibraryProgram.cpp, OwnLibrary.cpp).
QString libraryProgram();
QString ownLibrary();
// The same program built against a library of two editions that share one versioned name: the
// library file (libzym_test_versioned.so.1.0) whose loader name (libzym_test_versioned.so.1) the
// program needs; each edition does a work the other lacks, so a program finds only its own.
enum class Edition { Newer, Older };
QString versionedProgram(Edition edition);
QString versionedLibrary(Edition edition);
// The same program that finds the library of its own in "lib" beside its folder (run path
// "$ORIGIN/../lib").
QString upLibraryProgram();
// The same program beside a library with pages of relocations and a long table of values
// (RelocatedLibrary.cpp); its run ends with status 5 when the library's work comes out wrong.
QString relocatedProgram();
QString relocatedLibrary();
// The same program bound lazily (a function of its library bound when first called), and its
// library (libzym_test_lazy.so): as built with it, or lacking (whole, of the same name) the function
// the program calls only when it does its work.
QString lazyProgram();
QString lazyLibrary(bool lacking);

// A program as a copy looks while it is written by a copier that sets the file's size first: its
// first bytes, and zeros up to its full size.
QByteArray writtenUpTo(const QByteArray &program, qsizetype written);
// The same, its writer past the program's version marker by past bytes: a copy that already says
// which version it is, whatever the size of the code before the marker.
QByteArray writtenPastMarker(const QByteArray &program, qsizetype past);
// The program with the bytes from..to (not included) still zeros: a stretch its writer has not
// reached yet while it wrote the rest.
QByteArray withZeros(const QByteArray &program, qsizetype from, qsizetype to);
// Where the section of that name (".text", ".got") lies in an ELF file: its offset and size in the
// file; {-1, 0} when there is none.
std::pair<qsizetype, qsizetype> sectionOf(const QByteArray &program, const char *name);
// The program with the version in its marker changed to another of the same length.
QByteArray withVersion(const QByteArray &program, const QString &version);

// Reads the stand-in application's record; waits for it when it is not there yet (at most 30 s).
std::optional<AppRecord> awaitAppRecord(const QString &path);

// Writes an application file: the stand-in application, an executable of this machine, with the
// version marker after its end, so that it carries that version and says so when it runs.
QString writeVersionedApp(const QString &path, const QString &version);
// Writes a database application file: an SQLite file with an xVersionNos table holding the versions.
QString writeVersionTable(const QString &path, const QStringList &versions);
QString writeText(const QString &path, const QByteArray &content);
// The bytes of a program as the build made it (the launcher, the agent, the installer), read whole
// while its file stands still: the same file, size, times of change and permissions before and
// after the read, as many bytes read as it holds, every part its headers name there
// (checkProgramWhole), and runnable. A file the build writes anew meanwhile (it relinks the
// program) is read again once it is whole, for up to a minute. Nothing, and why in error, where it
// cannot be read so.
std::optional<QByteArray> readProgram(const QString &path, QString *error);
// A copy of such a program at to, with the permissions it had when it was read: read as readProgram
// reads it, written beside to and renamed into place, so that to holds the whole copy or nothing.
// Empty when it is made; why not otherwise.
QString copyProgram(const QString &from, const QString &to);
// Runs the maker's signing tool (the program at tool) in folder with the arguments; its standard
// output. A tool that fails fails the test.
QString runSigningTool(const QString &tool, const QString &folder, const QStringList &arguments);
QByteArray readAll(const QString &path);

// A launcher in launcher/, with its server folder server/ and local folder local/ beside it. The
// scripted UI services are current while the test runs.
class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString root() const { return m_temp.path() + QLatin1Char('/'); }
    QString launcherFolder() const { return root() + QStringLiteral("launcher/"); }
    QString serverFolder() const { return root() + QStringLiteral("server/"); }
    QString localFolder() const { return root() + QStringLiteral("local/"); }
    QString lockFolder() const { return root() + QStringLiteral("locks"); }

    void setStartUp(const QString &section, const QString &key, const QString &value);
    void setCopyDown(const QString &section, const QString &key, const QString &value);
    QString startUpValue(const QString &section, const QString &key) const;
    bool startUpHasKey(const QString &section, const QString &key) const;
    // The usual plain-program set-up: server and local folders, copy-down off-line, the server's
    // files copied however new they are (SettleSecs 0).
    void configurePlainProgram(const QString &codeFile);

    // Made on first use, after the settings the test wrote.
    LauncherContext &context();

    std::vector<UiCall> boxes() const;
    QStringList boxTexts() const;

    TempFolder m_temp;
    ScriptedUiServices m_ui;
    TestWaiter m_waiter;
    // Given to the context when it is made.
    StartUpSettings::RunnerLocator m_runnerLocator;

private:
    UiServices *m_previousUi = nullptr;
    std::unique_ptr<LauncherContext> m_context;
};

// A folder made read-only for the lifetime of the object, by a read-only mount of it over itself
// (the one read-only folder that root cannot write to either); made() says whether the system
// allowed the mount.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool made() const { return m_made; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_made = false;
};

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace zym::test
