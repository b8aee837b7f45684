/*
 * Exercises automatic backups and restores of the sales database through a live connection. Each
 * test adds generated sales rows, runs an AutoBackup or restoreDatabase against a temporary backup
 * folder, then checks the folder's file names, whether the copies open and pass inspection, their
 * sale counts, and that the live file's SHA-256 digest is unchanged when an operation fails. The
 * AutoBackupTest fixture gives each test a fresh data directory and points the settings at an
 * empty temporary folder. RestoreTest adds a helper that makes backups from a throwaway copy, so
 * the live data differs from them. Fault cases use a small mounted filesystem, skipped when it
 * cannot be mounted, and a separate worker process that is killed at random moments.
 */
#include "store/AutoBackup.h"

#include "store/BackupRestore.h"
#include "store/Database.h"
#include "store/TemporaryFiles.h"
#include "support/DataDir.h"
#include "support/Mounts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::DataDir;
using tillora::test::SmallFilesystem;

namespace {

// Password used to open the live database and every copy; the other-key case below opens with a
// different one so that refusal can be tested.
const QString kPassword = QString::fromLatin1(kDatabasePassword);
// Fixed moment passed to backups in place of the clock, so every file name is known in advance
// from its date and time.
const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0, 0));

// Returns the SHA-256 of the whole file, or an empty array when it cannot be opened. Digests taken
// before and after an operation prove the live file's bytes were not touched.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Returns -1 when the query fails, so a failed query can never equal a real count.
qint64 salesIn(Database& db)
{
    const auto rows = db.query(QStringLiteral("SELECT count(*) FROM 销售记录"));
    return rows ? rows->front().integer(1) : -1;
}

// Inserts count rows in one statement: the recursive CTE yields 1..count, each ticket is i
// zero-padded to 13 digits (count 3 gives 0000000000001 to 0000000000003), and each remark is the
// given prefix followed by 200 hex characters from 100 random bytes. The random bulk makes a few
// thousand rows span many pages. Returns whether the statement succeeded.
bool addSales(Database& db, int count, const QString& remark = QStringLiteral("备注"))
{
    return db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                       "SELECT printf('%013d', i), '2026-12-12 10:00:00', '1', '2.5', 'admin', "
                       "? || hex(randomblob(100)) FROM n"),
        { count, remark });
}

// Includes hidden files so dot-named leftovers are seen, and sorts by name so lists compare
// directly with sorted expectations.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Each test gets a fresh data directory, a connection to its database, and an empty temporary
// folder set as the backup target.
class AutoBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.openSecondConnection(db);
        ASSERT_TRUE(folder.isValid());
        settings.folder = folder.path();
    }
    DataDir dir;
    Database db;
    QTemporaryDir folder;
    BackupSettings settings;
};

} // namespace

TEST_F(AutoBackupTest, TheCopyIsNamedByItsTimeOpensAndHoldsTheSales)
{
    ASSERT_TRUE(addSales(db, 500));
    AutoBackup backup(db, settings);
    ASSERT_TRUE(backup.runToEnd(kNoon)) << backup.error().toStdString();
    // The name is HH- followed by the passed time as yyyyMMdd-HHmmss, not the wall clock.
    EXPECT_EQ(filesIn(folder.path()), QStringList { QStringLiteral("HH-20261212-120000.mdb") });
    const Backups::Summary summary = Backups::inspect(backup.target(), true);
    EXPECT_TRUE(summary.opens && summary.sound);
    EXPECT_EQ(summary.sales, salesIn(db));

    // A second backup in the same second keeps the first.
    AutoBackup again(db, settings);
    ASSERT_TRUE(again.runToEnd(kNoon));
    // The second copy taken in the same second gets a -2 suffix. Sorted by name it comes first,
    // because '-' sorts before '.' at the character after 120000.
    EXPECT_EQ(filesIn(folder.path()),
        (QStringList {
            QStringLiteral("HH-20261212-120000-2.mdb"), QStringLiteral("HH-20261212-120000.mdb") }));
    // takenOn is expected to see a backup on the day of kNoon and none on the next day.
    EXPECT_TRUE(Backups::takenOn(folder.path(), kNoon.date()));
    EXPECT_FALSE(Backups::takenOn(folder.path(), kNoon.date().addDays(1)));
}

// Only exact HH-yyyyMMdd-HHmmss.mdb names, optionally with a -N suffix, are expected to count. An
// impossible month, lower case, an extra suffix, or a dot-prefixed temporary name does not.
TEST(BackupNames, OnlyTheProgramsOwnNamesCount)
{
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        { "HH-20261212-223015.mdb", true },
        { "HH-20261212-223015-3.mdb", true },
        { "HH.mdb", false },
        { "HH-20261312-223015.mdb", false }, // no 13th month
        { "HH-20261212-223015.mdb.bak", false },
        { "hh-20261212-223015.mdb", false },
        { "2026-12-12查询结果.mdb", false },
        { ".HH-20261212-223015.mdb.tillora-12-ab.tmp", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Backups::isOurs(QString::fromUtf8(c.name)), c.ours) << c.name;
}

TEST_F(AutoBackupTest, PruningKeepsTheNewestOfOurFilesAndNothingElseGoes)
{
    // With keep 3 and one backup on each of five days, days 1 and 2 are pruned and days 3 to 5
    // stay. The three foreign files, one of them ending in .mdb, must survive untouched.
    settings.keep = 3;
    const QStringList others
        = { QStringLiteral("HH.mdb"), QStringLiteral("说明.txt"), QStringLiteral("2026-01-01查询结果.mdb") };
    for (const QString& name : others) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    for (int day = 1; day <= 5; ++day) {
        AutoBackup backup(db, settings);
        ASSERT_TRUE(backup.runToEnd(QDateTime(QDate(2026, 12, day), QTime(9, 0))))
            << backup.error().toStdString();
    }
    QStringList expected = others;
    expected << QStringLiteral("HH-20261203-090000.mdb") << QStringLiteral("HH-20261204-090000.mdb")
             << QStringLiteral("HH-20261205-090000.mdb");
    expected.sort();
    EXPECT_EQ(filesIn(folder.path()), expected);
}

// Sales saved between the steps go through the connection the backup reads:
// the copy holds them, and the live file keeps every one.
TEST_F(AutoBackupTest, SalesSavedDuringTheBackupAreInTheCopyAndTheLiveFile)
{
    // Enough rows that the copy needs many 16-page steps; the test later requires more than 10.
    ASSERT_TRUE(addSales(db, 20000));
    const qint64 before = salesIn(db);
    for (int round = 0; round < 3; ++round) {
        AutoBackup backup(db, settings);
        // Small steps give the zero-interval timer many turns between them to save a sale through
        // the same connection.
        backup.setPagesPerStep(16);
        int saved = 0;
        QTimer seller;
        seller.setInterval(0);
        QObject::connect(&seller, &QTimer::timeout, [&] {
            if (addSales(db, 1, QStringLiteral("during")))
                ++saved;
        });
        bool done = false;
        bool ok = false;
        QObject::connect(&backup, &AutoBackup::finished, [&](bool result) {
            done = true;
            ok = result;
        });
        // Each round uses a different second, so each copy gets its own name instead of a suffix.
        ASSERT_TRUE(backup.start(kNoon.addSecs(round)));
        seller.start();
        // Processes events for up to 100000 rounds of at most 10 ms each, until the finished
        // handler sets done. The timer's sales and the backup's steps interleave here.
        for (int i = 0; i < 100000 && !done; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        seller.stop();
        ASSERT_TRUE(done && ok) << backup.error().toStdString();
        EXPECT_GT(backup.steps(), 10);
        EXPECT_GT(saved, 0) << "no sale was saved while the backup ran";
        const Backups::Summary summary = Backups::inspect(backup.target(), true);
        EXPECT_TRUE(summary.opens && summary.sound) << "round " << round;
        // The copy is the live file as it was when the last page was copied:
        // every sale up to its newest, and some of those saved during it.
        Database copy;
        ASSERT_TRUE(copy.open(backup.target(), kPassword));
        // The newest ID in the copy marks how far it got. The live file's count up to that ID must
        // equal the copy's count, so the copy holds no gaps before that point.
        const qint64 newest = copy.query(QStringLiteral("SELECT max(ID) FROM 销售记录"))->front().integer(1);
        const auto upToNewest
            = db.query(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE ID <= ?"), { newest });
        EXPECT_EQ(summary.sales, upToNewest->front().integer(1));
        EXPECT_GT(summary.sales, before) << "round " << round;
    }
    // The LIKE matches because each remark starts with the prefix passed to addSales. The earlier
    // rows plus every sale saved during the three rounds must equal the live total, so no sale was
    // lost.
    const auto during = db.query(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 备注 LIKE 'during%'"));
    EXPECT_EQ(before + during->front().integer(1), salesIn(db));
}

TEST_F(AutoBackupTest, AFullDiskIsReportedAndLeavesNoPartialFile)
{
    // A 512 KiB filesystem cannot hold a copy of 20000 rows, so the backup must hit a full disk
    // part way through.
    SmallFilesystem small(512 * 1024);
    if (!small.isMounted())
        GTEST_SKIP() << small.unavailableReason().toStdString();
    ASSERT_TRUE(addSales(db, 20000)); // several megabytes
    const QByteArray live = digest(db.path());
    // The backup folder does not exist yet on the small filesystem.
    settings.folder = small.filePath(QStringLiteral("备份"));
    AutoBackup backup(db, settings);
    EXPECT_FALSE(backup.runToEnd(kNoon));
    EXPECT_TRUE(backup.error().startsWith(QStringLiteral("备份失败：磁盘空间不足！")))
        << backup.error().toStdString();
    // Hidden files are listed too, so even a dot-named partial copy would fail this check.
    EXPECT_TRUE(filesIn(settings.folder).isEmpty()) << filesIn(settings.folder).join(' ').toStdString();
    EXPECT_EQ(digest(db.path()), live);
    // After the failure, the live connection must still accept writes.
    EXPECT_TRUE(addSales(db, 1)) << "the live file takes sales again";
}

TEST_F(AutoBackupTest, AFolderThatCannotBeWrittenIsReported)
{
    SmallFilesystem small;
    if (!small.isMounted())
        GTEST_SKIP() << small.unavailableReason().toStdString();
    // The folder is made before the remount, so one case hits an existing read-only folder and the
    // other a folder that cannot be created. Each expects its own message prefix.
    ASSERT_TRUE(QDir().mkpath(small.filePath(QStringLiteral("备份"))));
    ASSERT_TRUE(small.remountReadOnly());
    const QByteArray live = digest(db.path());
    struct Case {
        QString folder;
        QString message;
    };
    const Case cases[] = {
        { small.filePath(QStringLiteral("备份")), QStringLiteral("备份失败：备份文件夹不能写入！") },
        { small.filePath(QStringLiteral("新文件夹")), QStringLiteral("备份失败：无法创建备份文件夹！") },
    };
    for (const Case& c : cases) {
        settings.folder = c.folder;
        AutoBackup backup(db, settings);
        EXPECT_FALSE(backup.runToEnd(kNoon));
        EXPECT_TRUE(backup.error().startsWith(c.message)) << backup.error().toStdString();
    }
    EXPECT_EQ(digest(db.path()), live);
}

TEST(BackupSettingsFile, DefaultsAndStoredValues)
{
    QTemporaryDir data;
    const QString conf = QDir(data.path()).filePath(QStringLiteral("tillora.conf"));
    // With no stored values, the test expects the default: a 备份 folder in the data directory and
    // 30 kept copies.
    BackupSettings read = BackupSettings::read(conf);
    EXPECT_EQ(read.folder, QDir(data.path()).filePath(QStringLiteral("备份")));
    EXPECT_EQ(read.keep, 30);

    // Unusable numbers fall back to the default rather than pruning every backup.
    for (const char* keep : { "0", "-4", "many", "" }) {
        QSettings file(conf, QSettings::IniFormat);
        file.setValue(QStringLiteral("backup/keep"), QString::fromLatin1(keep));
        file.sync();
        // Each unusable kept-count value written under backup/keep must read back as 30.
        EXPECT_EQ(BackupSettings::read(conf).keep, 30) << keep;
    }
    const BackupSettings chosen { QStringLiteral("/media/usb/收银备份"), 7 };
    ASSERT_TRUE(chosen.write(conf));
    read = BackupSettings::read(conf);
    EXPECT_EQ(read.folder, chosen.folder);
    EXPECT_EQ(read.keep, 7);
}

// ---- restore ----

class RestoreTest : public AutoBackupTest {
protected:
    // Makes a backup that differs from the live data. It copies the live file into the backup
    // folder, adds sales to that copy, backs it up at the given time, deletes the copy and returns
    // the backup's path. EXPECT is used instead of ASSERT because gtest's ASSERT macros only work
    // in functions returning void.
    QString backupWith(int sales, const QDateTime& when)
    {
        Database other;
        const QString copy = QDir(folder.path()).filePath(QStringLiteral("source.mdb"));
        EXPECT_TRUE(QFile::copy(db.path(), copy));
        EXPECT_TRUE(other.open(copy, kPassword));
        EXPECT_TRUE(addSales(other, sales));
        AutoBackup backup(other, settings);
        EXPECT_TRUE(backup.runToEnd(when));
        other.close();
        QFile::remove(copy);
        return backup.target();
    }
};

TEST_F(RestoreTest, TheChosenCopyReplacesTheDataAndTheCurrentDataIsKept)
{
    const qint64 initial = salesIn(db);
    const QString chosen = backupWith(300, kNoon);
    ASSERT_TRUE(addSales(db, 7));
    // Restoring a minute later gives the backup of the current data a different name from the
    // chosen one.
    const RestoreOutcome outcome = restoreDatabase(db, chosen, settings, kNoon.addSecs(60));
    ASSERT_TRUE(outcome.restored) << outcome.message.toStdString();
    // The restore is expected to close the passed connection, so the result is read through a new
    // one.
    EXPECT_FALSE(db.isOpen());
    Database restored;
    ASSERT_TRUE(restored.open(dir.databasePath(), kPassword));
    EXPECT_EQ(salesIn(restored), initial + 300);
    // keptBackup holds the data that was replaced: the starting sales plus the 7 added after the
    // chosen backup was made.
    EXPECT_EQ(Backups::inspect(outcome.keptBackup, true).sales, initial + 7);
    // Nothing temporary is left beside HH.mdb.
    for (const QString& name : filesIn(dir.path()))
        EXPECT_FALSE(TemporaryFiles::isOurs(name)) << name.toStdString();
}

// Restoring the oldest backup when the kept number is reached: keeping the
// current data prunes that very file, which must not lose the restore.
TEST_F(RestoreTest, TheOldestBackupCanBeRestoredWhenKeepingTheCurrentDataPrunesIt)
{
    // Two backups already exist. Keeping the current data makes a third, which by keep 2 prunes
    // the oldest, the very file being restored.
    settings.keep = 2;
    const QString oldest = backupWith(11, kNoon);
    backupWith(22, kNoon.addSecs(1));
    const RestoreOutcome outcome = restoreDatabase(db, oldest, settings, kNoon.addSecs(2));
    ASSERT_TRUE(outcome.restored) << outcome.message.toStdString();
    Database restored;
    ASSERT_TRUE(restored.open(dir.databasePath(), kPassword));
    // The restored file holds what backupWith copied, the one starting sale, plus the 11 it added.
    EXPECT_EQ(salesIn(restored), 11 + 1);
}

TEST_F(RestoreTest, ADamagedOrForeignFileIsRefusedAndTheLiveFileStaysOpen)
{
    const QString good = backupWith(5, kNoon);
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QByteArray damaged = bytes;
    // Starting at offset 8192 and stepping by 4096, XORs the byte 100 past each step (8292, 12388,
    // ...), which damages many places while leaving the file's start intact.
    for (qsizetype i = 4096 * 2; i < damaged.size(); i += 4096)
        damaged[i + 100] = char(damaged[i + 100] ^ 0x5a);

    // A file of the program keyed with another password.
    const QString otherKey = QDir(folder.path()).filePath(QStringLiteral("other-key.mdb"));
    {
        Database other;
        // Creates a fresh file with one sales table, opened with a key other than kPassword.
        ASSERT_TRUE(other.open(otherKey, QStringLiteral("12345678"), Database::OpenMode::CreateIfMissing));
        ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE 销售记录 (ID INTEGER PRIMARY KEY)")));
    }
    struct Case {
        const char* what;
        QByteArray content;
        QString path;
    };
    // Cases with an empty path have their content written to chosen.mdb; the others use their path
    // as it stands, including one that does not exist and the live database itself.
    const Case cases[] = {
        { "damaged pages", damaged, {} },
        { "cut short", bytes.left(bytes.size() / 2), {} },
        { "not a database", QByteArray(8192, 'x'), {} },
        { "empty", QByteArray(), {} },
        { "another password", {}, otherKey },
        { "missing", {}, QDir(folder.path()).filePath(QStringLiteral("无.mdb")) },
        { "the live file itself", {}, dir.databasePath() },
    };
    const QByteArray live = digest(db.path());
    const QStringList backupsBefore = filesIn(folder.path());
    for (const Case& c : cases) {
        QString path = c.path;
        if (path.isEmpty()) {
            path = QDir(folder.path()).filePath(QStringLiteral("chosen.mdb"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.content);
        }
        const RestoreOutcome outcome = restoreDatabase(db, path, settings, kNoon.addSecs(30));
        EXPECT_FALSE(outcome.restored) << c.what;
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("恢复失败："))) << c.what;
        EXPECT_TRUE(db.isOpen()) << c.what;
        EXPECT_EQ(digest(db.path()), live) << c.what;
        // Removing chosen.mdb after each case lets the folder match its earlier listing at the
        // end.
        QFile::remove(QDir(folder.path()).filePath(QStringLiteral("chosen.mdb")));
    }
    // A refused file must not produce a backup of the current data.
    EXPECT_EQ(filesIn(folder.path()), backupsBefore) << "no backup is made for a refused file";
    for (const QString& name : filesIn(dir.path()))
        EXPECT_FALSE(TemporaryFiles::isOurs(name)) << name.toStdString();
}

// ---- kill -9 ----

namespace {

// Starts the worker once per kill and waits for its first output as a sign it has begun. It then
// sleeps 10 to 159 ms (bounded(150) yields 0 to 149), requires that the worker is still running,
// and kills it; on Unix QProcess::kill sends SIGKILL, giving the process no chance to clean up.
void killAtRandom(const QStringList& arguments, int kills)
{
    for (int kill = 0; kill < kills; ++kill) {
        QProcess worker;
        worker.start(QStringLiteral(BACKUP_WORKER), arguments);
        ASSERT_TRUE(worker.waitForReadyRead(10000)) << "the worker did not start";
        QThread::msleep(10 + QRandomGenerator::global()->bounded(150));
        ASSERT_EQ(worker.state(), QProcess::Running)
            << "the worker stopped on its own: " << worker.exitCode();
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(5000));
    }
}

// Passes when the file opens, passes inspection, and its sale count equals one of the allowed
// values.
void expectWholeDatabase(const QString& path, const std::vector<qint64>& allowedSales)
{
    const Backups::Summary summary = Backups::inspect(path, true);
    EXPECT_TRUE(summary.opens && summary.sound) << path.toStdString();
    EXPECT_NE(std::find(allowedSales.begin(), allowedSales.end(), summary.sales), allowedSales.end())
        << summary.sales;
}

} // namespace

TEST_F(AutoBackupTest, KilledDuringABackupTheLiveFileAndEveryBackupAreWhole)
{
    ASSERT_TRUE(addSales(db, 8000));
    const qint64 sales = salesIn(db);
    const QByteArray live = digest(db.path());
    // Closed so that only the worker touches the file while it is being killed.
    db.close();
    killAtRandom({ QStringLiteral("backup"), dir.databasePath(), folder.path() }, 15);
    // Backups only read the live file, so its bytes must be identical after 15 kills.
    EXPECT_EQ(digest(dir.databasePath()), live);
    expectWholeDatabase(dir.databasePath(), { sales });
    for (const Backups::Entry& entry : Backups::list(folder.path()))
        expectWholeDatabase(entry.path, { sales });
    // The next backup clears the partial copies the killed ones left.
    const QStringList files = filesIn(folder.path());
    const auto partial = std::count_if(
        files.begin(), files.end(), [](const QString& name) { return !Backups::isOurs(name); });
    // The number of partial copies is only printed, since it depends on when each kill landed.
    std::printf("%d partial copies left by 15 kills\n", int(partial));
    ASSERT_TRUE(db.open(dir.databasePath(), kPassword));
    AutoBackup backup(db, settings);
    // A year later gives a fresh name. Afterwards every file in the folder must be one of the
    // program's own, so the killed runs' partial copies were removed.
    ASSERT_TRUE(backup.runToEnd(kNoon.addYears(1)));
    for (const QString& name : filesIn(folder.path()))
        EXPECT_TRUE(Backups::isOurs(name)) << name.toStdString();
}

TEST_F(RestoreTest, KilledDuringARestoreTheLiveFileIsOneWholeVersion)
{
    const qint64 initial = salesIn(db);
    const QString a = backupWith(3000, kNoon);
    const QString b = backupWith(6000, kNoon.addSecs(1));
    // The worker's kept backups must not prune the two it restores from.
    const QString sources = QDir(dir.path()).filePath(QStringLiteral("sources"));
    ASSERT_TRUE(QDir().mkpath(sources));
    // Moving both backups out of the backup folder keeps the worker's pruning from deleting its
    // sources.
    ASSERT_TRUE(QFile::rename(a, sources + QStringLiteral("/a.mdb")));
    ASSERT_TRUE(QFile::rename(b, sources + QStringLiteral("/b.mdb")));
    db.close();
    killAtRandom({ QStringLiteral("restore"), dir.databasePath(), folder.path(),
                     sources + QStringLiteral("/a.mdb"), sources + QStringLiteral("/b.mdb") },
        15);
    // Each kill may land before, during or after either restore, so the live file may hold the
    // starting data or either backup's, but never a mix.
    expectWholeDatabase(dir.databasePath(), { initial, initial + 3000, initial + 6000 });
}
