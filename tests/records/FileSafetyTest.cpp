/*
 * Tests the two guards that keep writes away from user data. TemporaryFiles names scratch files
 * beside a target and recognises those names. It also removes such files once the process that
 * wrote them has ended. writesOntoDatabase tells whether a path reaches the database, its -wal,
 * -shm or -journal files, or the folder's .tillora.lock, under any spelling or link. Each test
 * builds its files inside a QTemporaryDir, so nothing outside it is created or removed.
 */
#include "platform/InstanceLock.h"
#include "records/DatabaseTarget.h"
#include "store/TemporaryFiles.h"
#include "support/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tillora;
using tillora::test::endedProcess;

namespace {

// Builds a name of the form isOurs is checked against: a dot, the file's name, the mark with the
// pid, then the random part. For example, ourName("HH.mdb", 123) starts ".HH.mdb.tillora-123-" and
// ends with the default random part.
QString ourName(const QString& file, qint64 pid, const QString& rest = QStringLiteral("0badc0de.tmp"))
{
    return QStringLiteral(".%1.tillora-%2-%3").arg(file).arg(pid).arg(rest);
}

// Creates or truncates path and writes bytes. It is true only when the open succeeded and every
// byte went out, so ASSERT_TRUE on it also catches a short write.
bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(TemporaryFiles, NamesCarryTheMarkAndThisProcess)
{
    QTemporaryDir dir;
    // A name with non-ASCII characters, so the temporary name must carry them through and still be
    // recognised by isOurs.
    const QString target = QDir(dir.path()).filePath(QStringLiteral("170607查询结果.xls"));
    const QString first = TemporaryFiles::besideTarget(target);
    const QString second = TemporaryFiles::besideTarget(target);
    // Two calls for one target must give different names, so two writes of the same file in one
    // process do not share a temporary.
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(target).absolutePath());
    qint64 pid = 0;
    // The optional out-parameter receives the pid read back from the name; for a fresh name it
    // must be this process.
    EXPECT_TRUE(TemporaryFiles::isOurs(QFileInfo(first).fileName(), &pid));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());

    // Each name is paired with whether isOurs must accept it. On top of the plain .tmp form, only
    // the -journal and -wal tails are accepted; any other tail is refused, even one that merely
    // starts like them.
    const std::vector<std::pair<QString, bool>> names = {
        { ourName(QStringLiteral("HH.mdb"), 123), true },
        { ourName(QStringLiteral("HH.mdb"), 123) + QStringLiteral("-journal"), true },
        { ourName(QStringLiteral("HH.mdb"), 123) + QStringLiteral("-wal"), true },
        { ourName(QStringLiteral("a b.xls"), 99999), true },
        { QStringLiteral("HH.mdb"), false },
        { QStringLiteral(".tillora.lock"), false },
        // No leading dot, a pid of 0, no pid, a random part that is not ours, more after ".tmp".
        { ourName(QStringLiteral("HH.mdb"), 123).mid(1), false },
        { ourName(QStringLiteral("HH.mdb"), 0), false },
        { QStringLiteral(".HH.mdb.tillora--0badc0de.tmp"), false },
        { ourName(QStringLiteral("HH.mdb"), 123, QStringLiteral("notes.tmp")), false },
        { ourName(QStringLiteral("HH.mdb"), 123) + QStringLiteral(".bak"), false },
        { ourName(QStringLiteral("HH.mdb"), 123) + QStringLiteral("-journal2"), false },
    };
    for (const auto& [name, ours] : names)
        EXPECT_EQ(TemporaryFiles::isOurs(name), ours) << name.toStdString();
}

// Only our names of ended processes go; everything else in the folder stays.
TEST(TemporaryFiles, LeftoversOfEndedProcessesAreRemovedAndNothingElse)
{
    // A positive pid of a process known to have ended is required before any file is made; only
    // names carrying such a pid may be removed.
    const qint64 ended = endedProcess();
    ASSERT_GT(ended, 0);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // A user's file that must survive, and the target of the link made below.
    const QString userFile = folder.filePath(QStringLiteral("report.xls"));
    ASSERT_TRUE(writeFile(userFile));

    // Each of these matches the name form with an ended pid, so each must be deleted. The third
    // shows that a random part other than the default is accepted too.
    const QStringList gone { ourName(QStringLiteral("HH.mdb"), ended),
        ourName(QStringLiteral("HH.mdb"), ended) + QStringLiteral("-journal"),
        ourName(QStringLiteral("backup.mdb"), ended, QStringLiteral("00000001.tmp")) };
    const QStringList kept { QStringLiteral("report.xls"), QStringLiteral(".tillora.lock"),
        QStringLiteral(".report.xls.tillora-notes.tmp"),
        // This process is running: it may be writing this file right now.
        ourName(QStringLiteral("HH.mdb"), QCoreApplication::applicationPid()),
        // pid 1 always runs.
        ourName(QStringLiteral("HH.mdb"), 1) };
    // report.xls already exists, so it is skipped rather than rewritten.
    for (const QString& name : gone + kept) {
        if (name != QLatin1String("report.xls")) {
            ASSERT_TRUE(writeFile(folder.filePath(name)));
        }
    }
    // A link with our name is not a file we wrote: neither it nor its target is touched.
    const QString link = ourName(QStringLiteral("link.xls"), ended);
    // On POSIX QFile::link makes a symbolic link; its name matches the form and carries the ended
    // pid.
    ASSERT_TRUE(QFile::link(userFile, folder.filePath(link)));
    // A directory with a matching name and an ended pid must also stay.
    const QString directory = ourName(QStringLiteral("dir.xls"), ended);
    ASSERT_TRUE(folder.mkdir(directory));

    // The count covers removed files only: the three in gone, not the link or the directory.
    EXPECT_EQ(TemporaryFiles::removeLeftovers(dir.path()), int(gone.size()));
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    for (const QString& name : kept + QStringList { link, directory })
        EXPECT_TRUE(QFileInfo(folder.filePath(name)).isSymLink() || QFileInfo::exists(folder.filePath(name)))
            << name.toStdString();
    // Still a link, so removal neither deleted nor replaced it.
    EXPECT_TRUE(QFileInfo(folder.filePath(link)).isSymLink());

    // A folder that does not exist gives 0 rather than failing.
    EXPECT_EQ(TemporaryFiles::removeLeftovers(folder.filePath(QStringLiteral("no such folder"))), 0);
}

// Every way of naming the database, its journals or its lock file is found.
TEST(DatabaseTarget, TheDatabaseItsJournalsAndItsLockFileUnderAnyName)
{
    QTemporaryDir dir;
    const QDir data(dir.path());
    // sub becomes the current folder below, so ../HH.mdb and the relative link resolve against it.
    ASSERT_TRUE(data.mkdir(QStringLiteral("sub")));
    const QString database = data.filePath(QStringLiteral("HH.mdb"));
    ASSERT_TRUE(writeFile(database));
    ASSERT_TRUE(writeFile(database + QStringLiteral("-wal")));
    // tryLock(0) must succeed at once; the folder's .tillora.lock is then among the targets
    // expected to be found.
    InstanceLock lock(dir.path());
    ASSERT_TRUE(lock.tryLock(0));
    ASSERT_TRUE(writeFile(data.filePath(QStringLiteral("other.mdb"))));
    ASSERT_TRUE(QFile::link(database, data.filePath(QStringLiteral("sub/link.mdb"))));
    // A relative link target resolves from the link's own folder, sub. It therefore points at
    // HH.mdb-journal, which does not exist, so even a dangling link must be followed.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../HH.mdb-journal"), data.filePath(QStringLiteral("sub/journal.mdb"))));
    ASSERT_TRUE(QFile::link(
        data.filePath(QStringLiteral("other.mdb")), data.filePath(QStringLiteral("sub/other.mdb"))));
    // ::link makes a hard link: a second name for the same file, with no link to follow.
    ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                  QFile::encodeName(data.filePath(QStringLiteral("sub/hard.mdb"))).constData()),
        0);

    // The current folder is process-wide, so it is saved here and put back after the relative
    // cases.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(data.filePath(QStringLiteral("sub"))));
    // hh.mdb differs only in letter case and must not count. sub/HH.mdb has the right file name in
    // the wrong folder, so the comparison is not by file name alone.
    const std::vector<std::pair<QString, bool>> targets = {
        { database, true },
        { QStringLiteral("../HH.mdb"), true }, // relative to the current folder
        { data.filePath(QStringLiteral("sub/../HH.mdb")), true },
        { data.path() + QStringLiteral("//./HH.mdb"), true },
        { data.filePath(QStringLiteral("sub/link.mdb")), true },
        { data.filePath(QStringLiteral("sub/hard.mdb")), true },
        { database + QStringLiteral("-wal"), true },
        { database + QStringLiteral("-shm"), true }, // not there yet
        { database + QStringLiteral("-journal"), true },
        { data.filePath(QStringLiteral("sub/journal.mdb")), true }, // a link to a journal not there yet
        { data.filePath(QStringLiteral(".tillora.lock")), true },
        { data.filePath(QStringLiteral("other.mdb")), false },
        { data.filePath(QStringLiteral("sub/other.mdb")), false },
        { data.filePath(QStringLiteral("HH.mdb.bak")), false },
        { data.filePath(QStringLiteral("sub/HH.mdb")), false },
        { data.filePath(QStringLiteral("hh.mdb")), false },
        { data.filePath(QStringLiteral("no/such/HH.mdb")), false },
    };
    // onto tells whether writing to target would reach the database or one of its files.
    for (const auto& [target, onto] : targets)
        EXPECT_EQ(writesOntoDatabase(target, database), onto) << target.toStdString();
    // The database named relatively is still found.
    EXPECT_TRUE(writesOntoDatabase(database, QStringLiteral("../HH.mdb")));
    // Restored so later tests in the same process start from the folder they expect.
    QDir::setCurrent(previous);
}
