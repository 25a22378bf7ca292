// The kept set on the road, on a copy of the demo office with the real launcher: a list planted or damaged, files placed by hand before a put-back, and kills across a put-back and the copy-down after it.
#include "tests/startup/CopyDownRoad.h"

#include "common/FileIdentity.h"
#include "platform/files/Sha256.h"
#include "startup/StagedCopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace zym {
namespace {

// The identity of the file (or folder) at path, as the launcher takes it.
FileIdentity identityOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const FileIdentity identity = identityOfOpenFile(fd);
    if (fd >= 0)
        ::close(fd);
    return identity;
}

QByteArray field(const FileIdentity &identity) { return QUrl::toPercentEncoding(identitiesText({identity})); }

// The versioned program with its library, older in the agent's folder and newer on the share: the
// older program cannot start with the newer library, nor the newer with the older.
class KeptSetRoadTest : public ProgramSetRoadTest {
protected:
    void SetUp() override
    {
        ProgramSetRoadTest::SetUp();
        m_libraryName = QFileInfo(test::versionedLibrary(test::Edition::Newer)).fileName();
        m_olderProgram = marked(test::versionedProgram(test::Edition::Older), "2.0.0.0");
        m_olderLibrary = test::readAll(test::versionedLibrary(test::Edition::Older));
        m_newerProgram = marked(test::versionedProgram(test::Edition::Newer), "2.1.0.0");
        m_newerLibrary = test::readAll(test::versionedLibrary(test::Edition::Newer));
        m_share = m_layout.serverFolder;
        useProgram(QStringLiteral("VersionedProgram"), {m_libraryName});
        const QString loaderName = m_libraryName.left(m_libraryName.lastIndexOf(QLatin1Char('.')));
        ASSERT_TRUE(QFile::link(m_libraryName, agentFile(loaderName)));
        placeProgram(serverFile(QStringLiteral("VersionedProgram")), m_newerProgram);
        placeProgram(serverFile(m_libraryName), m_newerLibrary);
        placeOlderSet();
    }

    QString program() const { return agentFile(QStringLiteral("VersionedProgram")); }
    QString library() const { return agentFile(m_libraryName); }
    QString keptFolder() const { return agentFile(StagedCopy::keptFolderName()); }
    // The folders under which kept sets were set aside.
    QStringList setAside() const
    {
        return QDir(m_layout.agentFolder).entryList({StagedCopy::setAsidePrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    }
    void clearSetAside()
    {
        for (const QString &aside : setAside())
            ASSERT_TRUE(QDir(agentFile(aside)).removeRecursively());
    }
    void placeOlderSet()
    {
        placeProgram(program(), m_olderProgram);
        placeProgram(library(), m_olderLibrary);
    }
    bool olderSetIn() const { return test::readAll(program()) == m_olderProgram && test::readAll(library()) == m_olderLibrary; }
    bool newerSetIn() const { return test::readAll(program()) == m_newerProgram && test::readAll(library()) == m_newerLibrary; }
    void shareAway()
    {
        setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), m_temp.filePath(QStringLiteral("share-out-of-reach/")));
    }
    void shareThere() { setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), m_share); }
    // A copy-down of the newer set cut off after the renames that put that many files in place
    // (the program, which the version check reads, comes last).
    void cutOff(int renames = 1)
    {
        shareThere();
        EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder},
                               {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QString::number(renames)}}),
                  -1);
        ASSERT_TRUE(test::readAll(library()) == m_newerLibrary);
        ASSERT_TRUE(test::readAll(program()) == m_olderProgram);
        ASSERT_TRUE(QFileInfo(keptFolder() + QStringLiteral("/set")).isFile());
    }
    // The launcher's list as it writes it, with a line per place: each the identities of what was
    // placed, of what was kept (or "-"), the kept name (or "-") and the place. It names itself by
    // the identity of file, and the kept set's folder by its own.
    void plantList(const FileIdentity &file, const QList<QByteArray> &places)
    {
        QByteArray text = "kept-set 2\nfile " + field(file) + "\nfolder " + field(identityOf(keptFolder())) + "\nstate placing\n";
        for (const QByteArray &place : places)
            text += place + '\n';
        test::writeText(keptFolder() + QStringLiteral("/set"), "digest " + files::Sha256::hash(text).toHex() + '\n' + text);
    }

    QString m_libraryName;
    QString m_share;
    QByteArray m_olderProgram;
    QByteArray m_olderLibrary;
    QByteArray m_newerProgram;
    QByteArray m_newerLibrary;
};

// A list planted in the program folder, written as a copy-down cut off leaves one, is not the
// launcher's: it is set aside with a message that names it, and nothing it names is put back or
// removed, with the share there or away: not the program itself (named as a copy placed where
// nothing stood), not a file outside reached through a folder that is a link, not a file outside
// whose second name the list names as the kept program. The set runs.
TEST_F(KeptSetRoadTest, AListPlantedInTheProgramFolderIsSetAsideAndRemovesNothing)
{
    const QString outside = m_temp.filePath(QStringLiteral("outside/"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const struct {
        const char *name;
        std::function<QList<QByteArray>()> plant;
    } lists[] = {
        {"the program, as a copy where nothing stood",
         [&] { return QList<QByteArray>{field(identityOf(program())) + " - - VersionedProgram"}; }},
        {"a file outside, through a folder that is a link",
         [&] {
             test::writeText(outside + QStringLiteral("victim"), "someone else's file");
             if (!QFileInfo::exists(agentFile(QStringLiteral("sub")))) {
                 EXPECT_TRUE(QFile::link(outside, agentFile(QStringLiteral("sub"))));
             }
             return QList<QByteArray>{field(identityOf(outside + QStringLiteral("victim"))) + " - - sub%2Fvictim"};
         }},
        {"a file outside, its second name kept in place of the program",
         [&] {
             test::writeText(outside + QStringLiteral("precious"), "someone else's file");
             EXPECT_EQ(::link(QFile::encodeName(outside + QStringLiteral("precious")).constData(),
                              QFile::encodeName(keptFolder() + QStringLiteral("/old-1")).constData()),
                       0);
             return QList<QByteArray>{field(identityOf(program())) + ' ' + field(identityOf(outside + QStringLiteral("precious"))) +
                                      " old-1 VersionedProgram"};
         }},
    };
    for (const bool there : {false, true}) {
        for (const auto &list : lists) {
            SCOPED_TRACE(std::string(list.name) + (there ? ", the share there" : ", the share away"));
            placeOlderSet();
            clearSetAside();
            ASSERT_TRUE(QDir().mkpath(keptFolder()));
            plantList(identityOf(program()), list.plant());
            there ? shareThere() : shareAway();

            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran());
            EXPECT_TRUE(there ? newerSetIn() : olderSetIn());
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("The kept set \"%1\" is not the one this launcher keeps: its list \"%1/set\" "
                                                         "is not taken: it is not the file that was written there")
                                              .arg(keptFolder())))
                << m_stderr.toStdString();
            ASSERT_EQ(setAside().size(), 1);
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("It is set aside as \"%1\"").arg(agentFile(setAside().first()))))
                << m_stderr.toStdString();
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));
            for (const char *name : {"victim", "precious"}) {
                const QString file = outside + QLatin1String(name);
                if (QFileInfo::exists(file) || std::string(list.name).find(name) != std::string::npos) {
                    EXPECT_EQ(test::readAll(file), QByteArray("someone else's file")) << name;
                }
            }
            // A later start says nothing more of it.
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran());
            EXPECT_FALSE(m_stderr.contains(QStringLiteral("not the one this launcher keeps"))) << m_stderr.toStdString();
        }
    }
}

// A list whose last bytes are cut off, or whose first line is changed, is set aside whole with the
// files it kept, and a message names it: nothing is removed. With the share there the new set
// comes down and runs; with the share away the set stands as the cut-off copy left it, and the
// files of the last working set wait in the folder set aside.
TEST_F(KeptSetRoadTest, ADamagedListIsSetAsideWithItsFilesAndRemovesNothing)
{
    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage;
    } damages[] = {
        {"its last bytes cut off", [](const QByteArray &list) { return list.chopped(5); }},
        {"its first line changed", [](QByteArray list) { return list.replace("kept-set 2", "kept-set 9"); }},
    };
    for (const bool there : {false, true}) {
        for (const auto &damage : damages) {
            SCOPED_TRACE(std::string(damage.name) + (there ? ", the share there" : ", the share away"));
            placeOlderSet();
            clearSetAside();
            cutOff();
            const QString list = keptFolder() + QStringLiteral("/set");
            test::writeText(list, damage.damage(test::readAll(list)));
            there ? shareThere() : shareAway();

            const int status = runLauncher();
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("The kept set \"%1\" is not the one this launcher keeps: its list \"%2\" "
                                                         "is not taken: its text is not whole as it was written")
                                              .arg(keptFolder(), list)))
                << m_stderr.toStdString();
            ASSERT_EQ(setAside().size(), 1);
            // The older library, kept when the newer took its place, is still there.
            bool olderKept = false;
            for (const QString &name : QDir(agentFile(setAside().first())).entryList(QDir::Files))
                olderKept = olderKept || test::readAll(agentFile(setAside().first()) + QLatin1Char('/') + name) == m_olderLibrary;
            EXPECT_TRUE(olderKept);
            if (there) {
                EXPECT_EQ(status, 0) << m_stderr.toStdString();
                EXPECT_TRUE(ran());
                EXPECT_TRUE(newerSetIn());
            } else {
                EXPECT_TRUE(test::readAll(library()) == m_newerLibrary);
                EXPECT_TRUE(test::readAll(program()) == m_olderProgram);
                shareThere();
                EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
                EXPECT_TRUE(ran());
                EXPECT_TRUE(newerSetIn());
            }
        }
    }
}

// A copy-down cut off after it placed a file where none stood and the library, and then files
// placed by hand before the next start: the older library copied back by hand, and a file of the
// administrator's in the new file's place. The put-back takes back only the copy-down's own files:
// it writes no kept file over the one placed by hand, and removes no file from the place that was
// empty, with the share away and with the share there and its release still being written; the
// set runs, and the log names what it left. With the release whole the new set comes down.
TEST_F(KeptSetRoadTest, APutBackTakesBackOnlyTheCopyDownsOwnFiles)
{
    useProgram(QStringLiteral("VersionedProgram"), {QStringLiteral("notes.dat"), m_libraryName});
    test::writeText(serverFile(QStringLiteral("notes.dat")), "notes 2");
    const QByteArray byHand = m_olderLibrary + "# copied back by hand";
    const struct {
        const char *name;
        std::function<void()> share;
        bool newer;
    } starts[] = {
        {"the share away", [&] { shareAway(); }, false},
        {"the share there, its release still being written",
         [&] {
             shareThere();
             beingWritten(serverFile(QStringLiteral("VersionedProgram")));
             placeProgram(serverFile(QStringLiteral("VersionedProgram")), m_newerProgram);
         },
         false},
        {"the share there, its release whole", [&] { shareThere(); }, true},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        settled();
        placeOlderSet();
        QFile::remove(agentFile(QStringLiteral("notes.dat")));
        cutOff(2);
        ASSERT_EQ(test::readAll(agentFile(QStringLiteral("notes.dat"))), QByteArray("notes 2"));
        test::writeText(library() + QStringLiteral(".hand"), byHand);
        ASSERT_TRUE(::rename(QFile::encodeName(library() + QStringLiteral(".hand")).constData(), QFile::encodeName(library()).constData()) == 0);
        test::writeText(agentFile(QStringLiteral("notes.dat.hand")), "the administrator's notes");
        ASSERT_TRUE(::rename(QFile::encodeName(agentFile(QStringLiteral("notes.dat.hand"))).constData(),
                             QFile::encodeName(agentFile(QStringLiteral("notes.dat"))).constData()) == 0);
        start.share();

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(ran());
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("Left as they are: %1 (neither the copy-down's nor the kept file stands there), "
                                                     "notes.dat (not the copy-down's).")
                                          .arg(m_libraryName)))
            << m_stderr.toStdString();
        if (start.newer) {
            EXPECT_TRUE(newerSetIn());
            EXPECT_EQ(test::readAll(agentFile(QStringLiteral("notes.dat"))), QByteArray("notes 2"));
        } else {
            EXPECT_TRUE(test::readAll(program()) == m_olderProgram);
            EXPECT_TRUE(test::readAll(library()) == byHand);
            EXPECT_EQ(test::readAll(agentFile(QStringLiteral("notes.dat"))), QByteArray("the administrator's notes"));
        }
    }
}

// The name in the kept set of the kept file that holds bytes; empty when none does.
QString keptNameOf(const QString &keptFolder, const QByteArray &bytes)
{
    for (const QString &name : QDir(keptFolder).entryList(QDir::Files | QDir::Hidden)) {
        if (test::readAll(keptFolder + QLatin1Char('/') + name) == bytes)
            return name;
    }
    return QString();
}

// Puts a file of someone else's at the name in the folder, in place of what stands there.
void plantAt(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString planted = test::writeText(folder + QStringLiteral("/planted"), bytes);
    ASSERT_EQ(::rename(QFile::encodeName(planted).constData(), QFile::encodeName(folder + QLatin1Char('/') + name).constData()), 0);
}

// A set put in place whole by a launcher killed before the set's first start, its library then
// damaged where it lies (a server's page of text written over it): the loader cannot load its
// program, so the set has not started. The next start, the share away, puts the kept set back and
// runs it, and says why in the loader's own words; the same whether the launcher waits for the
// program (a scheduled run) or starts it and ends (the filer's start), where the launcher never
// sees the program end, and whether the launcher was killed right after its last rename (its kept
// list still says the set is being placed) or after its list said that every file is in place.
// With the share there the new set comes down again and runs.
TEST_F(KeptSetRoadTest, ASetWhoseProgramTheLoaderRefusesHasNotStartedAndItsKeptSetComesBack)
{
    const struct {
        const char *name;
        QString commandLine;
    } starts[] = {
        {"a scheduled run", QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1")},
        {"the filer's start", QStringLiteral("FILEONE_MAILBOXID=1")},
    };
    const struct {
        const char *name;
        QString renamesInto; // the launcher is killed after its second rename into this folder
        QByteArray state;    // what its kept list then says
    } cuts[] = {
        {"killed after its last rename", m_layout.agentFolder, "\nstate placing\n"},
        {"killed once its list says every file is in place", keptFolder() + QLatin1Char('/'), "\nstate placed\n"},
    };
    for (const auto &cut : cuts) {
        for (const auto &start : starts) {
            SCOPED_TRACE(std::string(cut.name) + ", " + start.name);
            placeOlderSet();
            shareThere();
            EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), cut.renamesInto},
                                   {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QStringLiteral("2")}}),
                      -1);
            ASSERT_TRUE(newerSetIn());
            ASSERT_TRUE(test::readAll(keptFolder() + QStringLiteral("/set")).contains(cut.state));
            test::writeText(library(), "502 Bad Gateway\n");

            shareAway();
            // What the start says, in the log, which every start writes.
            QFile::remove(m_layout.startupFolder + QStringLiteral("Log/StartUp.txt"));
            m_commandLine = start.commandLine;
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            m_commandLine = QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1");
            // Started without waiting, the program says that it ran once it has.
            const QDeadlineTimer said(60000);
            while (!test::readAll(m_echo).endsWith('\n') && !said.hasExpired())
                QThread::msleep(20);
            EXPECT_TRUE(test::readAll(m_echo).startsWith("RAN " + start.commandLine.toLatin1())) << m_stderr.toStdString();
            QFile::remove(m_echo);
            EXPECT_TRUE(olderSetIn());
            const QString logged = log();
            EXPECT_TRUE(logged.contains(QStringLiteral("The files put in place in \"%1\" by the last copy-down have not started: The "
                                                     "program \"%2\" cannot start: it ended with status 127 when asked its version.")
                                          .arg(m_layout.agentFolder, program())))
                << logged.toStdString();
            EXPECT_TRUE(logged.contains(QStringLiteral("file too short"))) << logged.toStdString();
            EXPECT_TRUE(logged.contains(QStringLiteral("The files of the last working set are put back (VersionedProgram, %1).")
                                          .arg(m_libraryName)))
                << logged.toStdString();
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));

            shareThere();
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran()) << m_stderr.toStdString();
            EXPECT_TRUE(newerSetIn());
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        }
    }
}

// With the version file checked (IsUpToDateMethod 1), a set put back has its own version file
// beside it again, or none where none stood: a set placed whole whose library is then damaged where
// it lies (the loader refuses its program before its first start), and a set half placed by a
// launcher killed after its first rename. The put-back (the share away) leaves the older set
// running and the local version file saying its version; once the share is there, the next start
// copies the release again, and the newer set runs.
TEST_F(KeptSetRoadTest, ASetPutBackTakesItsVersionFileBackWithIt)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
    const QString version = agentFile(QStringLiteral("VersionNo.txt"));
    const struct {
        const char *name;
        int renames;    // the launcher is killed after that many renames into the program's folder
        bool damaged;   // the library placed is then written over with a server's page of text
    } cuts[] = {
        {"placed whole, its library damaged before its first start", 3, true},
        {"half placed by a launcher killed", 1, false},
    };
    for (const auto &cut : cuts) {
        for (const bool hadVersion : {true, false}) {
            SCOPED_TRACE(std::string(cut.name) + (hadVersion ? ", a version file there before" : ", no version file before"));
            placeOlderSet();
            QFile::remove(version);
            if (hadVersion)
                test::writeText(version, "2.0\n");
            shareThere();
            EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder},
                                   {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QString::number(cut.renames)}}),
                      -1);
            if (cut.damaged) {
                ASSERT_TRUE(newerSetIn());
                ASSERT_EQ(test::readAll(version), QByteArray("2.1\n"));
                test::writeText(library(), "502 Bad Gateway\n");
            } else {
                // The version file goes in last: the set half placed still reads as the older one.
                EXPECT_EQ(test::readAll(version), hadVersion ? QByteArray("2.0\n") : QByteArray());
                EXPECT_EQ(QFileInfo::exists(version), hadVersion);
            }

            shareAway();
            takeLog();
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran()) << m_stderr.toStdString();
            EXPECT_TRUE(olderSetIn());
            if (hadVersion) {
                EXPECT_EQ(test::readAll(version), QByteArray("2.0\n"));
            } else {
                EXPECT_FALSE(QFileInfo::exists(version));
            }
            const QString logged = takeLog();
            EXPECT_TRUE(logged.contains(cut.damaged ? QStringLiteral("by the last copy-down have not started")
                                                    : QStringLiteral("were half replaced by a copy-down that was cut off")))
                << logged.toStdString();
            if (cut.damaged) {
                EXPECT_TRUE(logged.contains(QStringLiteral("VersionNo.txt"))) << logged.toStdString();
            }

            shareThere();
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran()) << m_stderr.toStdString();
            EXPECT_TRUE(newerSetIn());
            EXPECT_EQ(test::readAll(version), QByteArray("2.1\n"));
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        }
    }
}

// A launcher killed while it writes the kept set's list (the first list, before anything is kept,
// or the one that says that every file is in place) leaves the list it was writing under its own
// temporary name. The next start takes that file for the launcher's own: it sets nothing aside and
// says nothing of it, the share away and there, the set runs, and nothing of the kept set is left.
TEST_F(KeptSetRoadTest, AKillWhileTheKeptListIsWrittenLeavesNothingBehind)
{
    for (const char *list : {"1", "2"}) {
        SCOPED_TRACE(std::string("killed while it writes list ") + list);
        placeOlderSet();
        QDir(keptFolder()).removeRecursively();
        shareThere();
        EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AT_SYNC_BELOW"), keptFolder() + QLatin1Char('/')},
                               {QStringLiteral("ZYM_TEST_KILL_AT_SYNCS"), QLatin1String(list)}}),
                  -1);
        ASSERT_EQ(QDir(keptFolder()).entryList({QStringLiteral(".zymtmp-*")}, QDir::Files | QDir::Hidden).size(), 1);

        for (const bool there : {false, true}) {
            SCOPED_TRACE(there ? "the share there" : "the share away");
            there ? shareThere() : shareAway();
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran()) << m_stderr.toStdString();
            EXPECT_FALSE(m_stderr.contains(QStringLiteral("not the one this launcher keeps"))) << m_stderr.toStdString();
            EXPECT_TRUE(setAside().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        }
        EXPECT_TRUE(newerSetIn());
    }
}

// A cut-off copy-down whose put-back fails (the folder of one of its files is made read-only
// meanwhile) leaves the set half replaced: the start runs what stands, and keeps the kept set,
// which the copy-down has not finished placing. Once the folder takes writes again, the next start
// puts the last working files back.
TEST_F(KeptSetRoadTest, AKeptSetStillBeingPlacedOutlivesAStartWhosePutBackFailed)
{
    const QString notes = QStringLiteral("lib/notes.dat");
    ASSERT_TRUE(QDir().mkpath(agentFile(QStringLiteral("lib"))));
    useProgram(QStringLiteral("VersionedProgram"), {notes, m_libraryName});
    test::writeText(agentFile(notes), "notes 1");
    test::writeText(serverFile(notes), "notes 2");
    EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), agentFile(QStringLiteral("lib/"))}}), -1);
    ASSERT_EQ(test::readAll(agentFile(notes)), QByteArray("notes 2"));
    ASSERT_TRUE(olderSetIn());

    shareAway();
    {
        const test::ReadOnlyFolder readOnly(agentFile(QStringLiteral("lib")));
        if (!readOnly.made())
            GTEST_SKIP() << "no read-only mount can be made here";
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(ran()) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("and the files of the last working set cannot be put back: \"%1\" cannot be "
                                                     "put back")
                                          .arg(notes)))
            << m_stderr.toStdString();
        EXPECT_EQ(test::readAll(agentFile(notes)), QByteArray("notes 2"));
    }
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_EQ(test::readAll(agentFile(notes)), QByteArray("notes 1"));
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("the files of the last working set are put back (%1)").arg(notes)))
        << m_stderr.toStdString();
    EXPECT_TRUE(olderSetIn());
    EXPECT_FALSE(QFileInfo::exists(keptFolder()));
}

// A file of someone else's put at a kept file's name in the kept set is not the file kept: the
// put-back of a cut-off copy-down (the share away) leaves that place as the copy-down left it, and
// says so; the file put there is never put in place. With the share there the new set comes down
// and runs.
TEST_F(KeptSetRoadTest, APutBackRestoresOnlyTheVeryFileItKept)
{
    cutOff();
    const QString keptLibrary = keptNameOf(keptFolder(), m_olderLibrary);
    ASSERT_FALSE(keptLibrary.isEmpty());
    plantAt(keptFolder(), keptLibrary, "someone else's file");

    shareAway();
    runLauncher();
    EXPECT_TRUE(test::readAll(library()) == m_newerLibrary);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("Left as they are: %1 (its kept file is gone).").arg(m_libraryName)))
        << m_stderr.toStdString();

    shareThere();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_TRUE(newerSetIn());
}

// A set put in place whole that has not started yet (its launcher killed right after), and in its
// kept set a file of someone else's at the name of the kept notes. The copy-down of the next
// release, cut off after its first file, does not take that file for the one kept: it keeps the
// notes that stand in the place anew. The put-back after it (the share away) then takes back every
// file of the cut-off copy-down: the program the set kept, and those notes; the file put at the
// kept name goes nowhere, and the set runs.
TEST_F(KeptSetRoadTest, AKeptFileIsTakenForKeptOnlyWhileItIsTheVeryFile)
{
    const QString program = agentFile(QStringLiteral("StandIn"));
    const QString notes = agentFile(QStringLiteral("notes.dat"));
    useProgram(QStringLiteral("StandIn"), {QStringLiteral("notes.dat")});
    placeProgram(program, standAs(QStringLiteral("2.0.0.0"), "working"));
    test::writeText(notes, "notes 1");
    placeProgram(serverFile(QStringLiteral("StandIn")), standAs(QStringLiteral("2.1.0.0"), "release"));
    test::writeText(serverFile(QStringLiteral("notes.dat")), "notes 2");
    EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), keptFolder() + QLatin1Char('/')},
                           {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QStringLiteral("2")}}),
              -1);
    ASSERT_TRUE(test::readAll(program) == standAs(QStringLiteral("2.1.0.0"), "release"));
    ASSERT_EQ(test::readAll(notes), QByteArray("notes 2"));
    const QString keptNotes = keptNameOf(keptFolder(), "notes 1");
    ASSERT_FALSE(keptNotes.isEmpty());
    plantAt(keptFolder(), keptNotes, "someone else's file");

    placeProgram(serverFile(QStringLiteral("StandIn")), standAs(QStringLiteral("2.2.0.0"), "next"));
    test::writeText(serverFile(QStringLiteral("notes.dat")), "notes 3");
    EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder}}), -1);
    ASSERT_EQ(test::readAll(notes), QByteArray("notes 3"));

    shareAway();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_echo)) << m_stderr.toStdString();
    QFile::remove(m_echo);
    EXPECT_TRUE(test::readAll(program) == standAs(QStringLiteral("2.0.0.0"), "working"));
    EXPECT_EQ(test::readAll(notes), QByteArray("notes 2"));
    EXPECT_FALSE(m_stderr.contains(QStringLiteral("its kept file is gone"))) << m_stderr.toStdString();
}

// Two kills: one at each step of the put-back of a cut-off copy-down (the share away), one at each
// step of the copy-down after it (the share there). After every pair the set runs, with the share
// away (the last working set, or the new one whole) and with the share there (the new one).
class KeptSetKillSweepTest : public KeptSetRoadTest, public ::testing::WithParamInterface<int> {
protected:
    int killedAfter(int step)
    {
        if (step <= 0)
            return runLauncher();
        return runLauncher({{QStringLiteral("ZYM_TEST_STEPS_IN"), m_layout.agentFolder},
                            {QStringLiteral("ZYM_TEST_KILL_AFTER_STEP"), QString::number(step)}});
    }
};

TEST_P(KeptSetKillSweepTest, AfterKillsAcrossAPutBackAndTheCopyDownAfterItTheSetRuns)
{
    const int putBackStep = GetParam();
    for (int copyDownStep = 1;; ++copyDownStep) {
        SCOPED_TRACE("the put-back killed after step " + std::to_string(putBackStep) + ", the copy-down after step " +
                     std::to_string(copyDownStep));
        placeOlderSet();
        QDir(keptFolder()).removeRecursively();
        for (const QString &name : {QStringLiteral(".copydown.from"), QStringLiteral(".copydown.seen"), QStringLiteral(".VersionedProgram.crashed")})
            QFile::remove(agentFile(name));
        cutOff();

        shareAway();
        const int putBack = killedAfter(putBackStep);
        if (putBack != -1) {
            // The put-back has fewer steps: it ran whole.
            EXPECT_EQ(putBack, 0) << m_stderr.toStdString();
            if (putBackStep > 0)
                GTEST_SKIP() << "the put-back makes fewer steps than " << putBackStep;
        }
        shareThere();
        const bool copyDownWhole = killedAfter(copyDownStep) != -1;

        shareAway();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(ran()) << m_stderr.toStdString();
        EXPECT_TRUE(olderSetIn() || newerSetIn());
        shareThere();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(ran()) << m_stderr.toStdString();
        EXPECT_TRUE(newerSetIn());
        if (copyDownWhole || HasFailure()) {
            // The copy-down keeps, places and notes each file a step at a time: a sweep that found
            // only a few steps did not reach them.
            EXPECT_GT(copyDownStep, 8);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PutBackKilledAfterStep, KeptSetKillSweepTest, ::testing::Range(0, 6));

} // namespace
} // namespace zym
