// Tests of the staged copy: all files in place, or the folder exactly as it was.
#include "startup/StagedCopy.h"

#include "tests/startup/LauncherTestSupport.h"

#include "platform/files/FileOps.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include <chrono>

namespace zym {
namespace {

class StagedCopyTest : public ::testing::Test {
protected:
    QString source(const QString &name) const { return m_temp.filePath(QStringLiteral("server/") + name); }
    QString target(const QString &name) const { return m_temp.filePath(QStringLiteral("local/") + name); }
    QString targetFolder() const { return m_temp.filePath(QStringLiteral("local")); }
    // Nothing but the listed files: no staging folder left behind.
    QStringList targetEntries() const
    {
        return QDir(targetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    test::TempFolder m_temp;
};

TEST_F(StagedCopyTest, CommitReplacesEveryFile)
{
    test::writeText(source(QStringLiteral("app")), "new app");
    test::writeText(source(QStringLiteral("Forms/f.txt")), "new form");
    test::writeText(target(QStringLiteral("app")), "old app");
    QDir().mkpath(target(QStringLiteral("Forms")));

    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
    copy.add(source(QStringLiteral("Forms/f.txt")), QStringLiteral("Forms/f.txt"));
    ASSERT_TRUE(copy.stage().ok()) << copy.lastFailure().reason.toStdString();
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    ASSERT_TRUE(copy.commit().ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("new app"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("Forms/f.txt"))), QByteArray("new form"));
    // The replaced file waits in the kept set until the new set has started.
    EXPECT_EQ(targetEntries(), (QStringList{StagedCopy::keptFolderName(), QStringLiteral("Forms"), QStringLiteral("app")}));
    StagedCopy::keptSetStarted(targetFolder());
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("Forms"), QStringLiteral("app")}));
}

// A file on the share is copied only once this computer has seen it as it stands for the settle
// age, by its own clock: seen first, then 5 and 56 seconds later it is refused, at the settle age
// copied; two new files seen together are copied together. The share's own times count for
// nothing: a file whose time of change lies a day before this computer's clock, or an hour after
// it, is seen for the first time all the same.
TEST_F(StagedCopyTest, ASourceIsCopiedOnlyOnceThisComputerHasSeenItUnchangedForTheSettleAge)
{
    using namespace std::chrono_literals;
    for (const std::chrono::seconds shareClock : {-24h, 1h}) {
        SCOPED_TRACE(shareClock.count());
        QFile::remove(target(SeenRecord::fileName()));
        for (const QString &name : {QStringLiteral("app"), QStringLiteral("lib")}) {
            test::writeText(source(name), "new " + name.toUtf8());
            test::writeText(target(name), "old " + name.toUtf8());
            const timespec when{std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + shareClock), 0};
            const timespec times[2] = {when, when};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source(name)).constData(), times, 0), 0);
        }
        const struct {
            std::chrono::seconds after;
            const char *refusal; // nullptr: copied
        } readings[] = {
            {0s, "is still being written, as far as this computer can tell: it sees the file as it stands now for the first "
                 "time; it is copied once this computer has seen it unchanged for 60 seconds."},
            {5s, "it has seen the file unchanged for 5 seconds"},
            {56s, "it has seen the file unchanged for 56 seconds"},
            {60s, nullptr},
        };
        for (const auto &reading : readings) {
            SCOPED_TRACE(reading.after.count());
            StagedCopy copy(targetFolder());
            copy.setSettleAge(60s);
            copy.setClock([&] { return OwnClockReading{"boot-a", 1000s + reading.after}; });
            copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
            copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
            Result<void> done = copy.stage();
            if (done)
                done = copy.commit();
            EXPECT_EQ(done.ok(), reading.refusal == nullptr) << copy.lastFailure().reason.toStdString();
            EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), reading.refusal ? QByteArray("old app") : QByteArray("new app"));
            EXPECT_EQ(test::readAll(target(QStringLiteral("lib"))), reading.refusal ? QByteArray("old lib") : QByteArray("new lib"));
            if (reading.refusal) {
                EXPECT_TRUE(copy.lastFailure().reason.startsWith(QStringLiteral("The file \"%1\" ").arg(source(QStringLiteral("lib")))))
                    << copy.lastFailure().reason.toStdString();
                EXPECT_TRUE(copy.lastFailure().reason.contains(QLatin1String(reading.refusal))) << copy.lastFailure().reason.toStdString();
            }
        }
    }
}

// Whatever happens to the file between two sightings, or to this computer's clock, the file is
// seen anew and waits the settle age again: written again with the same bytes, given other bytes
// of its size with its times put back, replaced by another, the computer started again, its clock
// read back before the first sighting.
TEST_F(StagedCopyTest, ASourceChangedBetweenTwoSightingsIsSeenAnew)
{
    using namespace std::chrono_literals;
    const QByteArray app = QByteArray("new app, version 2.1\n").repeated(50);
    const auto sameTimes = [&](const std::function<void()> &write) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(source(QStringLiteral("app"))).constData(), &before), 0);
        write();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source(QStringLiteral("app"))).constData(), times, 0), 0);
    };
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        OwnClockReading later;
        bool copied;
    } cases[] = {
        {"nothing", [] {}, {"boot-a", 1070s}, true},
        {"the same bytes written again", [&] { test::writeText(source(QStringLiteral("app")), app); }, {"boot-a", 1070s}, false},
        {"other bytes of its size, its times put back",
         [&] {
             sameTimes([&] {
                 QByteArray other = app;
                 other[10] = '#';
                 test::writeText(source(QStringLiteral("app")), other);
             });
         },
         {"boot-a", 1070s},
         false},
        {"another file renamed over it",
         [&] {
             test::writeText(source(QStringLiteral("app.new")), app);
             ASSERT_TRUE(::rename(QFile::encodeName(source(QStringLiteral("app.new"))).constData(),
                                  QFile::encodeName(source(QStringLiteral("app"))).constData()) == 0);
         },
         {"boot-a", 1070s},
         false},
        {"the computer started again", [] {}, {"boot-b", 2000s}, false},
        {"the clock read before the first sighting", [] {}, {"boot-a", 900s}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target(SeenRecord::fileName()));
        test::writeText(source(QStringLiteral("app")), app);
        test::writeText(target(QStringLiteral("app")), "old app");
        OwnClockReading now{"boot-a", 1000s};
        const auto copyAt = [&](const OwnClockReading &reading) {
            StagedCopy copy(targetFolder());
            copy.setSettleAge(60s);
            copy.setClock([reading] { return reading; });
            copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
            Result<void> done = copy.stage();
            if (done)
                done = copy.commit();
            return done.ok();
        };
        EXPECT_FALSE(copyAt(now));
        c.meanwhile();
        EXPECT_EQ(copyAt(c.later), c.copied);
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))) != "old app", c.copied);
        // Seen anew, it is copied once it has stood the settle age since.
        OwnClockReading then = c.later;
        then.sinceBoot += 60s;
        EXPECT_TRUE(copyAt(then));
        EXPECT_FALSE(test::readAll(target(QStringLiteral("app"))) == "old app");
    }
}

// With a watch, files this computer has not seen stand unchanged for the settle age are watched
// in the same copy, by the computer's own clock, for what is left of it, and then placed; the
// status line says what the copy waits for. A file seen 56 seconds before by an earlier copy is
// watched for the 4 seconds left. One written again while it is watched, or given other bytes of
// its size with its times put back, is held back as soon as its state shows it (its time of
// status change moves on): nothing is placed, and the reason names the file.
TEST_F(StagedCopyTest, AWatchPlacesFilesOnceSeenUnchangedAndHoldsBackOneThatChanges)
{
    using namespace std::chrono_literals;
    const QByteArray lib = QByteArray("new lib, version 2.1\n").repeated(50);
    const auto sameTimes = [&](const QByteArray &bytes) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(source(QStringLiteral("lib"))).constData(), &before), 0);
        test::writeText(source(QStringLiteral("lib")), bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source(QStringLiteral("lib"))).constData(), times, 0), 0);
    };
    QByteArray other = lib;
    other[10] = '#';
    const struct {
        const char *name;
        std::chrono::seconds seenBefore; // an earlier copy saw the files that long before; 0: never
        int changeAtWait;                // the wait during which lib changes; 0: none
        std::function<void()> change;
        std::chrono::seconds waited;
        const char *heldBack; // nullptr: placed
    } cases[] = {
        {"nothing changes", 0s, 0, [] {}, 60s, nullptr},
        {"seen 56 seconds before", 56s, 0, [] {}, 4s, nullptr},
        {"written again while watched", 0s, 3, [&] { test::writeText(source(QStringLiteral("lib")), lib); }, 3s,
         "it changed while this computer waited for it to stand unchanged"},
        {"other bytes of its size, its times put back", 0s, 3, [&] { sameTimes(other); }, 3s,
         "it changed while this computer waited for it to stand unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target(SeenRecord::fileName()));
        test::writeText(source(QStringLiteral("app")), "new app");
        test::writeText(source(QStringLiteral("lib")), lib);
        test::writeText(target(QStringLiteral("app")), "old app");
        test::writeText(target(QStringLiteral("lib")), "old lib");
        std::chrono::nanoseconds clock = 1000s;
        if (c.seenBefore.count() > 0) {
            StagedCopy earlier(targetFolder());
            earlier.setSettleAge(60s);
            earlier.setClock([&] { return OwnClockReading{"boot-a", clock}; });
            earlier.add(source(QStringLiteral("app")), QStringLiteral("app"));
            earlier.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
            ASSERT_FALSE(earlier.stage().ok());
            clock += c.seenBefore;
        }
        std::chrono::milliseconds waited{0};
        int waits = 0;
        QStringList told;
        StagedCopy copy(targetFolder());
        copy.setSettleAge(60s);
        copy.setClock([&] { return OwnClockReading{"boot-a", clock}; });
        copy.setWatch(StagedCopy::Watch{[&](const QString &text) { told << text; },
                                        [&](std::chrono::milliseconds time) {
                                            waited += time;
                                            clock += time;
                                            if (++waits == c.changeAtWait)
                                                c.change();
                                        }});
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
        Result<void> done = copy.stage();
        if (done)
            done = copy.commit();
        EXPECT_EQ(done.ok(), c.heldBack == nullptr) << copy.lastFailure().reason.toStdString();
        EXPECT_EQ(waited, std::chrono::milliseconds(c.waited));
        EXPECT_EQ(told, QStringList{QStringLiteral("Waiting %1 seconds for app, lib on the server to stand unchanged before copying...")
                                        .arg(c.seenBefore.count() > 0 ? 4 : 60)});
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), c.heldBack ? QByteArray("old app") : QByteArray("new app"));
        EXPECT_EQ(test::readAll(target(QStringLiteral("lib"))), c.heldBack ? QByteArray("old lib") : lib);
        if (c.heldBack) {
            EXPECT_EQ(copy.lastFailure().kind, StagedCopy::Failure::Kind::Unsettled);
            EXPECT_EQ(copy.lastFailure().reason,
                      QStringLiteral("The file \"%1\" is still being written: %2. It is copied down at a later start, once this "
                                     "computer has seen it unchanged for 60 seconds.")
                          .arg(source(QStringLiteral("lib")), QLatin1String(c.heldBack)));
        }
        StagedCopy::keptSetStarted(targetFolder());
    }
}

// Where the record of what this computer saw cannot be kept (a folder stands at its name) or the
// computer's start cannot be told from another (no boot id), the watch still places the files; the
// copy says once why the record is of no help.
TEST_F(StagedCopyTest, AWatchPlacesFilesWhereTheRecordOfWhatWasSeenCannotBeKept)
{
    using namespace std::chrono_literals;
    const struct {
        const char *name;
        bool folder;
        QByteArray boot;
        QString said;
    } cases[] = {
        {"a folder at the record's name", true, "boot-a",
         QStringLiteral("The record \"%1\" of the server's files this computer has seen cannot be kept: ").arg(target(SeenRecord::fileName()))},
        {"no boot id", false, QByteArray(),
         QStringLiteral("This computer's start cannot be told from another (its boot id, /proc/sys/kernel/random/boot_id, cannot be "
                        "read), so what an earlier start saw of the server's files counts for nothing. Each start that finds a file "
                        "of the server not yet seen unchanged for 60 seconds watches it that long itself before it copies it.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target(SeenRecord::fileName())).removeRecursively();
        QFile::remove(target(SeenRecord::fileName()));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(target(SeenRecord::fileName() + QStringLiteral("/inside"))));
        }
        test::writeText(source(QStringLiteral("app")), "new app " + QByteArray(c.name));
        test::writeText(source(QStringLiteral("lib")), "new lib");
        test::writeText(target(QStringLiteral("app")), "old app");
        std::chrono::nanoseconds clock = 1000s;
        StagedCopy copy(targetFolder());
        copy.setSettleAge(60s);
        copy.setClock([&] { return OwnClockReading{c.boot, clock}; });
        copy.setWatch(StagedCopy::Watch{{}, [&](std::chrono::milliseconds time) { clock += time; }});
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
        Result<void> done = copy.stage();
        if (done)
            done = copy.commit();
        EXPECT_TRUE(done.ok()) << copy.lastFailure().reason.toStdString();
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), "new app " + QByteArray(c.name));
        ASSERT_EQ(copy.logged().size(), 1) << copy.logged().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(copy.logged().first().startsWith(c.said)) << copy.logged().first().toStdString();
        EXPECT_TRUE(copy.notes().isEmpty()) << copy.notes().join(QLatin1Char('|')).toStdString();
        StagedCopy::keptSetStarted(targetFolder());
    }
}

// A copy that fails the checks of a whole file is still being written (its writer has paused) until
// the set has stood unchanged, as this computer has seen it, for the damaged age: held back
// (Unsettled) until then, refused (File) after. The set's file seen last tells: a library of the set
// written again starts its time anew. One that is whole and refused all the same (it cannot start)
// is refused at once, however new, and only such a refusal names the copy's files as they stood
// when copied, and what the check found the program drew on of this computer, for the release to be
// noted as refused: not one refused past the damaged age, nor one whose check could not be made on
// this computer.
TEST_F(StagedCopyTest, ACopyNotWholeIsHeldBackUntilItsSetHasStoodPastTheDamagedAge)
{
    using namespace std::chrono_literals;
    test::writeText(source(QStringLiteral("app")), "half an app");
    test::writeText(target(QStringLiteral("app")), "old app");
    test::writeText(target(QStringLiteral("lib")), "old lib");
    const struct {
        const char *name;
        std::chrono::seconds at; // by this computer's clock, from the first sighting of the app
        const char *lib;         // what the share's library holds then
        bool unwritten;          // the set check's refusal looks as a copy not wholly written does
        bool here;               // the set check could not be made on this computer
        StagedCopy::Failure::Kind kind;
        bool noted; // the failure names the release
    } starts[] = {
        {"first seen", 0s, "lib", true, false, StagedCopy::Failure::Kind::Unsettled, false},
        {"half an hour on", 1800s, "lib", true, false, StagedCopy::Failure::Kind::Unsettled, false},
        {"past the age", 3700s, "lib", true, false, StagedCopy::Failure::Kind::File, false},
        {"the library written again", 3800s, "lib, again", true, false, StagedCopy::Failure::Kind::Unsettled, false},
        {"the set past the age again", 7500s, "lib, again", true, false, StagedCopy::Failure::Kind::File, false},
        {"whole, and refused", 7600s, "lib, again", false, false, StagedCopy::Failure::Kind::File, true},
        {"whole, and not checked here", 7700s, "lib, again", false, true, StagedCopy::Failure::Kind::File, false},
    };
    // What the refused program drew on of this computer, as the check tells it.
    const QList<LocalStanding> drawn{LocalStanding::of(QStringLiteral("$LD_LIBRARY_PATH")), LocalStanding::of(source(QStringLiteral("lib")))};
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        if (test::readAll(source(QStringLiteral("lib"))) != start.lib)
            test::writeText(source(QStringLiteral("lib")), start.lib);
        std::chrono::nanoseconds clock = 1000s + start.at;
        StagedCopy copy(targetFolder());
        copy.setSettleAge(60s);
        copy.setDamagedAge(3600s);
        copy.setClock([&] { return OwnClockReading{"boot-a", clock}; });
        copy.setWatch(StagedCopy::Watch{{}, [&](std::chrono::milliseconds time) { clock += time; }});
        const bool unwritten = start.unwritten;
        if (unwritten) {
            copy.setChecker([](const QString &from, const QString &, const QString &) -> Status {
                if (from.endsWith(QLatin1String("/app")))
                    return makeError(QStringLiteral("The program file \"%1\" is cut short or damaged.").arg(from));
                return {};
            });
        } else {
            copy.setSetChecker([here = start.here, drawn](const QList<StagedCopy::Staged> &, const QString &) {
                return std::optional<StagedCopy::Refusal>(StagedCopy::Refusal{0, QStringLiteral("It cannot start."), false, here, drawn});
            });
        }
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
        ASSERT_FALSE(copy.stage().ok());
        EXPECT_EQ(copy.lastFailure().kind, start.kind) << copy.lastFailure().reason.toStdString();
        EXPECT_EQ(copy.lastFailure().source, source(QStringLiteral("app")));
        EXPECT_EQ(copy.lastFailure().reason.contains(QStringLiteral("is not whole yet")),
                  start.kind == StagedCopy::Failure::Kind::Unsettled)
            << copy.lastFailure().reason.toStdString();
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
        const QList<RefusedRecord::Source> release = copy.lastFailure().release;
        if (!start.noted) {
            EXPECT_TRUE(release.isEmpty());
            EXPECT_TRUE(copy.lastFailure().local.isEmpty());
            continue;
        }
        EXPECT_EQ(copy.lastFailure().local, drawn);
        ASSERT_EQ(release.size(), 2);
        for (qsizetype i = 0; i < release.size(); ++i) {
            const QString path = source(i == 0 ? QStringLiteral("app") : QStringLiteral("lib"));
            EXPECT_EQ(release.at(i).path, path);
            EXPECT_EQ(release.at(i).state, ShareFileState::of(path));
        }
    }
}

// A copy placed from the share notes where it came from: the share's file changed since (written
// again, even with the same bytes) is told, an unchanged one or a copy written over since in its
// place is not. A record that is not the launcher's own (a copy of it in its place) is told of once
// and goes.
TEST_F(StagedCopyTest, ACopyPlacedFromTheShareIsToldWhenTheSharesFileHasChangedSince)
{
    test::writeText(source(QStringLiteral("app")), "app 2");
    test::writeText(source(QStringLiteral("lib")), "lib 2");
    test::writeText(target(QStringLiteral("app")), "app 1");
    StagedCopy copy(targetFolder());
    copy.recordSources(true);
    copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
    copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
    ASSERT_TRUE(copy.stage().ok()) << copy.lastFailure().reason.toStdString();
    ASSERT_TRUE(copy.commit().ok());
    const auto changed = [&] {
        QString note;
        const std::optional<QStringList> found = StagedCopy::changedOnShare(targetFolder(), nullptr, note);
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        return found.value_or(QStringList{QStringLiteral("nothing")});
    };
    EXPECT_EQ(changed(), QStringList());
    test::writeText(source(QStringLiteral("lib")), "lib 2");
    EXPECT_EQ(changed(), QStringList{QStringLiteral("lib")});
    test::writeText(target(QStringLiteral("lib")), "lib by hand");
    EXPECT_EQ(changed(), QStringList());

    const QString record = target(FromRecord::fileName());
    test::writeText(record + QStringLiteral(".copy"), test::readAll(record));
    ASSERT_EQ(::rename(QFile::encodeName(record + QStringLiteral(".copy")).constData(), QFile::encodeName(record).constData()), 0);
    QString note;
    EXPECT_EQ(StagedCopy::changedOnShare(targetFolder(), nullptr, note), std::optional<QStringList>(QStringList()));
    EXPECT_TRUE(note.startsWith(QStringLiteral("The record \"%1\" of where the copies in the folder came from is not taken: ").arg(record)))
        << note.toStdString();
    EXPECT_FALSE(QFile::exists(record));
    note.clear();
    EXPECT_EQ(StagedCopy::changedOnShare(targetFolder(), nullptr, note), std::optional<QStringList>(QStringList()));
    EXPECT_TRUE(note.isEmpty());
}

// A source that another program writes while it is copied is not put in place, whatever it
// writes: the same bytes again, other bytes of the same size, or a new file renamed over it.
TEST_F(StagedCopyTest, ASourceThatChangesWhileItIsCopiedIsNeverPutInPlace)
{
    const QByteArray app = QByteArray("new app, version 2.1\n").repeated(50);
    const struct {
        const char *name;
        std::function<void(const QString &)> write;
    } cases[] = {
        {"the same bytes written again", [&](const QString &path) { test::writeText(path, app); }},
        {"other bytes of the same size",
         [&](const QString &path) {
             QByteArray other = app;
             other[10] = '#';
             test::writeText(path, other);
         }},
        {"a file renamed over it",
         [&](const QString &path) {
             test::writeText(path + QStringLiteral(".new"), app);
             ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()) == 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(source(QStringLiteral("app")), app);
        test::writeText(target(QStringLiteral("app")), "old app");
        StagedCopy copy(targetFolder(), [&c](const QString &from, const QString &staged) -> Status {
            const Status copied = files::copyFile(from, staged, files::Overwrite::No);
            c.write(from);
            return copied;
        });
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        EXPECT_FALSE(copy.stage().ok());
        EXPECT_EQ(copy.lastFailure().reason,
                  QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(source(QStringLiteral("app"))));
        EXPECT_FALSE(copy.commit().ok());
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    }
}

// A second copy-down before the first set has started keeps the files of the set that last worked:
// when its moves fail, those come back, not the set it replaces.
TEST_F(StagedCopyTest, ASecondCopyBeforeTheStartKeepsTheFilesOfTheSetThatLastWorked)
{
    test::writeText(target(QStringLiteral("app")), "app 1");
    test::writeText(target(QStringLiteral("lib")), "lib 1");
    QDir().mkpath(target(QStringLiteral("sub")));
    const auto copyDown = [&](const QByteArray &version, bool withSub) {
        test::writeText(source(QStringLiteral("app")), "app " + version);
        test::writeText(source(QStringLiteral("lib")), "lib " + version);
        test::writeText(source(QStringLiteral("extra")), "extra " + version);
        StagedCopy copy(targetFolder());
        copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        if (withSub)
            copy.add(source(QStringLiteral("extra")), QStringLiteral("sub/extra"));
        EXPECT_TRUE(copy.stage().ok()) << copy.lastFailure().reason.toStdString();
        if (withSub) {
            EXPECT_TRUE(QDir(target(QStringLiteral("sub"))).removeRecursively());
        }
        return copy.commit();
    };
    ASSERT_TRUE(copyDown("2", false).ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("app 2"));
    // The third cannot place its last file: what comes back is the set before the second.
    EXPECT_FALSE(copyDown("3", true).ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("app 1"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("lib"))), QByteArray("lib 1"));
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("app"), QStringLiteral("lib")}));
}

// A share that hands out other bytes than the file holds (a copy cut short, a byte changed on
// the way): each copy is checked against its source, and a copy that differs is never put in place.
TEST_F(StagedCopyTest, ACopyThatDiffersFromItsSourceIsNeverPutInPlace)
{
    const QByteArray app = QByteArray("new app, version 2.1\n").repeated(50);
    test::writeText(source(QStringLiteral("app")), app);
    test::writeText(source(QStringLiteral("lib.so")), "new library");
    test::writeText(target(QStringLiteral("app")), "old app");
    test::writeText(target(QStringLiteral("lib.so")), "old library");
    const QStringList before = targetEntries();

    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage;
    } cases[] = {
        {"a byte changed", [](QByteArray bytes) { bytes[bytes.size() / 2] = '#'; return bytes; }},
        {"cut short", [](const QByteArray &bytes) { return bytes.left(bytes.size() - 1); }},
        {"bytes added", [](const QByteArray &bytes) { return bytes + '\0'; }},
    };
    for (const auto &c : cases) {
        StagedCopy copy(targetFolder(), [&c](const QString &from, const QString &staged) -> Status {
            const QByteArray bytes = test::readAll(from);
            test::writeText(staged, from.endsWith(QLatin1String("/app")) ? c.damage(bytes) : bytes);
            return {};
        });
        copy.add(source(QStringLiteral("lib.so")), QStringLiteral("lib.so"));
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        const Result<void> staged = copy.stage();
        ASSERT_FALSE(staged.ok()) << c.name;
        EXPECT_EQ(copy.lastFailure().source, source(QStringLiteral("app"))) << c.name;
        EXPECT_TRUE(copy.lastFailure().reason.contains(QStringLiteral("does not match its source"))) << c.name;
        EXPECT_FALSE(copy.commit().ok()) << c.name;
    }
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("lib.so"))), QByteArray("old library"));
    EXPECT_EQ(targetEntries(), before);
}

TEST_F(StagedCopyTest, MissingSourceChangesNothing)
{
    test::writeText(source(QStringLiteral("a")), "new a");
    test::writeText(target(QStringLiteral("a")), "old a");
    test::writeText(target(QStringLiteral("b")), "old b");

    {
        StagedCopy copy(targetFolder());
        copy.add(source(QStringLiteral("a")), QStringLiteral("a"));
        copy.add(source(QStringLiteral("b")), QStringLiteral("b"));
        ASSERT_FALSE(copy.stage().ok());
        EXPECT_EQ(copy.lastFailure().source, source(QStringLiteral("b")));
        EXPECT_EQ(copy.lastFailure().destination, targetFolder() + QStringLiteral("/b"));
        EXPECT_FALSE(copy.commit().ok());
        EXPECT_EQ(test::readAll(target(QStringLiteral("a"))), QByteArray("old a"));
        EXPECT_EQ(test::readAll(target(QStringLiteral("b"))), QByteArray("old b"));
    }
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(StagedCopyTest, FailedPlacementPutsReplacedFilesBack)
{
    test::writeText(source(QStringLiteral("a")), "new a");
    test::writeText(source(QStringLiteral("b")), "new b");
    test::writeText(target(QStringLiteral("a")), "old a");
    QDir().mkpath(target(QStringLiteral("sub")));

    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("a")), QStringLiteral("a"));
    copy.add(source(QStringLiteral("b")), QStringLiteral("sub/b"));
    ASSERT_TRUE(copy.stage().ok());
    // The folder that would take the second file is taken away while the copy waits: the first
    // file, already replaced, must come back.
    ASSERT_TRUE(QDir(target(QStringLiteral("sub"))).removeRecursively());
    EXPECT_FALSE(copy.commit().ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("a"))), QByteArray("old a"));
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("sub/b"))));
}

TEST_F(StagedCopyTest, RefusesEntriesOutsideTheFolderAndMissingFolders)
{
    test::writeText(source(QStringLiteral("a")), "a");
    for (const QString &entry : {QStringLiteral("../a"), QStringLiteral("/tmp/a"), QStringLiteral("nosuch/a")}) {
        StagedCopy copy(targetFolder());
        QDir().mkpath(targetFolder());
        copy.add(source(QStringLiteral("a")), entry);
        EXPECT_FALSE(copy.stage().ok()) << entry.toStdString();
        EXPECT_FALSE(copy.lastFailure().reason.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(m_temp.filePath(QStringLiteral("a"))));
}

TEST_F(StagedCopyTest, ProgressNamesEachFile)
{
    test::writeText(source(QStringLiteral("a")), "a");
    test::writeText(source(QStringLiteral("b")), "b");
    QDir().mkpath(targetFolder());
    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("one"));
    copy.add(source(QStringLiteral("b")), QStringLiteral("b"), QStringLiteral("two"));
    QStringList notes;
    ASSERT_TRUE(copy.stage([&](const QString &note) { notes << note; }).ok());
    EXPECT_EQ(notes, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

} // namespace
} // namespace zym
