/*
 * Checks the backup of a shop's PostgreSQL database into a single till file and the restore back
 * into the server, against a scratch database. The tests are skipped when TILLORA_TEST_PG is not
 * set. The fixture prepares the server's tables, fills in 300 sales with one line each, and points
 * the backup settings at a folder in a temporary directory. The tests check that the file and the
 * server match row for row, that a keyed backup needs the shop key, and that failures leave the
 * folder empty. They also cover the till's daily server backup, and a restore that first keeps the
 * server's rows as a backup.
 */
#include "store/ServerBackup.h"

#include "app/SalesWindow.h"
#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "store/KeyChange.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ShopKey.h"
#include "support/AppHarness.h"
#include "support/Mounts.h"
#include "support/PgScratch.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// Every backup here is stamped with this time, which gives the file name HH-20261212-213000.mdb.
const QDateTime kEvening(QDate(2026, 12, 12), QTime(21, 30, 0));

// A shop's database on the test server, made ready as a till makes it, with
// some sales and their lines.
class ServerBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
        ASSERT_TRUE(pg.isValid()) << pg.error().toStdString();
        ASSERT_TRUE(server.open(pg.conninfo())) << server.lastError().toStdString();
        // The schema must be reported Ready before any rows can be inserted.
        ASSERT_EQ(Schema::prepareServer(server), Schema::ServerState::Ready);
        ASSERT_TRUE(server.exec(QStringLiteral(
            "INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 收银台) "
            "SELECT lpad(i::text, 13, '0'), '2026-12-12 10:00:00', '2', '5', 'admin', '收银台2' "
            "FROM generate_series(1, 300) AS i")));
        // One line per sale, tied to it through its ID, so both tables hold 300 rows.
        ASSERT_TRUE(server.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后) "
                                               "SELECT ID, '商品', '1', '2.5', '2.5', '2.5' FROM 销售记录")));
        ASSERT_TRUE(folder.isValid());
        settings.folder = folder.filePath(QStringLiteral("备份"));
    }
    qint64 serverCount(const QString& table)
    {
        // Counts a table's rows on the server, for comparison with the file or with an earlier
        // count.
        return server.query(QStringLiteral("SELECT count(*) FROM ") + table)->front().integer(1);
    }

    ScratchDatabase pg;
    ServerConnection server;
    QTemporaryDir folder;
    BackupSettings settings;
};

} // namespace

TEST_F(ServerBackupTest, TheServersRowsGoIntoACheckedSingleTillFile)
{
    const ServerBackupOutcome outcome = backUpServer(pg.conninfo(), settings, kEvening);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(QFileInfo(outcome.target).fileName(), QStringLiteral("HH-20261212-213000.mdb"));
    Database copy;
    ASSERT_TRUE(copy.open(outcome.target, QString::fromLatin1(kDatabasePassword)));
    // Every table of the schema must hold as many rows in the file as on the server.
    for (const QString& table : Schema::tableNames()) {
        const auto rows = copy.query(QStringLiteral("SELECT count(*) FROM ") + table);
        ASSERT_TRUE(rows) << table.toStdString();
        EXPECT_EQ(rows->front().integer(1), serverCount(table)) << table.toStdString();
    }
    EXPECT_TRUE(Backups::inspect(outcome.target, true).sound);
    // Nothing but the backup is left in the folder.
    EXPECT_EQ(QDir(settings.folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("HH-20261212-213000.mdb") });
}

// The server's data is the server's to protect; the till's local copies are
// protected by the shop's key file, once a key is set.
TEST_F(ServerBackupTest, ALocalBackupIsUnderTheShopsKey)
{
    const QString key = ShopKey::generate();
    // Sets a shop key through the default ShopKey, after which the backup below must open only
    // with that key.
    ASSERT_TRUE(changeBackupKey(key, ShopKey()).changed);
    const ServerBackupOutcome outcome = backUpServer(pg.conninfo(), settings, kEvening);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    Database copy;
    // The fixed password no longer opens the backup.
    EXPECT_FALSE(copy.open(outcome.target, QString::fromLatin1(kDatabasePassword)));
    ASSERT_TRUE(copy.open(outcome.target, key));
    EXPECT_EQ(copy.query(QStringLiteral("SELECT count(*) FROM 销售记录"))->front().integer(1),
        serverCount(QStringLiteral("销售记录")));
    copy.close();

    // The restore into the server reads it through the key file as well.
    const RestoreOutcome restored = restoreServer(server, outcome.target, settings, kEvening);
    EXPECT_TRUE(restored.restored) << restored.message.toStdString();
    // The default key file must exist here for the removal to succeed, and removing it leaves no
    // key behind.
    ASSERT_TRUE(ShopKey().remove());
}

TEST_F(ServerBackupTest, FailuresAreReportedAndLeaveNoPartialFile)
{
    // A filesystem of 256 KiB; the test is skipped where one cannot be mounted.
    SmallFilesystem small(256 * 1024);
    if (!small.isMounted())
        GTEST_SKIP() << small.unavailableReason().toStdString();
    // Each 满 takes three bytes in UTF-8, so 2000 of them make about 6000 bytes per sale. Over 300
    // sales that is about 1.8 MB, far beyond the 256 KiB the small filesystem holds.
    ASSERT_TRUE(server.exec(QStringLiteral("UPDATE 销售记录 SET 备注 = repeat('满', 2000)")));
    struct Case {
        const char* what;
        QString conninfo;
        QString folder;
        QString message;
    };
    // Port 1 on the local host with a two-second connect timeout fails to connect quickly, and the
    // small filesystem gives the full disk.
    const Case cases[] = {
        { "server unreachable", QStringLiteral("host=127.0.0.1 port=1 connect_timeout=2"), settings.folder,
            QStringLiteral("备份失败：连接数据库失败！") },
        { "disk full", pg.conninfo(), small.path(), QStringLiteral("备份失败：磁盘空间不足！") },
    };
    for (const Case& c : cases) {
        BackupSettings where = settings;
        where.folder = c.folder;
        const ServerBackupOutcome outcome = backUpServer(c.conninfo, where, kEvening);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_TRUE(outcome.error.startsWith(c.message)) << c.what << ": " << outcome.error.toStdString();
        // After a failure, neither a listed backup nor any other file, hidden ones included, may
        // remain in the folder.
        EXPECT_TRUE(Backups::list(c.folder).isEmpty()) << c.what;
        const QStringList left = QDir(c.folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << c.what << ": " << left.join(' ').toStdString();
    }
}

// The till on the server takes the day's backup at its first start, on another
// thread, and again when it closes.
TEST_F(ServerBackupTest, TheTillTakesTheDailyBackupOfTheServer)
{
    AppHarness h;
    h.clock.time = kEvening;
    h.server = pg.conninfo();
    ASSERT_TRUE(server.exec(QStringLiteral("UPDATE 配置文件 SET 直接登录 = '1', 用户登录 = 'admin'")));
    ASSERT_EQ(h.start(), -1);
    ASSERT_NE(h.app->salesWindow(), nullptr);
    // Start returns while the backup still runs on another thread, so the test waits up to 60 s
    // for it.
    ASSERT_TRUE(QTest::qWaitFor([&h] { return !h.app->isBackingUp(); }, 60000));
    const QString backups = QDir(h.dir.path()).filePath(QStringLiteral("备份"));
    EXPECT_EQ(Backups::list(backups).size(), 1);
    // Ten minutes on, the close takes a second backup with a time of its own.
    h.clock.time = kEvening.addSecs(600);
    h.app->salesWindow()->close();
    EXPECT_EQ(Backups::list(backups).size(), 2);
    for (const auto& text : h.prompter.texts())
        EXPECT_FALSE(text.startsWith(QStringLiteral("备份失败"))) << text.toStdString();
}

TEST_F(ServerBackupTest, ARestoreReplacesTheServersRowsAfterKeepingThem)
{
    const ServerBackupOutcome taken = backUpServer(pg.conninfo(), settings, kEvening);
    ASSERT_TRUE(taken.ok) << taken.error.toStdString();
    // inBackup is 300, the count the backup holds. The insert below puts the server one sale ahead
    // of it.
    const qint64 inBackup = serverCount(QStringLiteral("销售记录"));
    ASSERT_TRUE(server.exec(
        QStringLiteral("INSERT INTO 销售记录 (销售票号, 收银员) VALUES ('9999999999999', '小王')")));

    // A damaged file is refused before anything on the server changes.
    const QString damaged = folder.filePath(QStringLiteral("坏的.mdb"));
    {
        QFile source(taken.target);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Only the first 8192 bytes of the backup are written, so the file is cut short.
        out.write(source.readAll().left(4096 * 2));
    }
    RestoreOutcome outcome = restoreServer(server, damaged, settings, kEvening.addSecs(60));
    EXPECT_FALSE(outcome.restored);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("恢复失败："))) << outcome.message.toStdString();
    EXPECT_EQ(serverCount(QStringLiteral("销售记录")), inBackup + 1);
    // The refused restore kept no backup of the server's rows, so the folder still holds only the
    // first one.
    EXPECT_EQ(Backups::list(settings.folder).size(), 1);

    outcome = restoreServer(server, taken.target, settings, kEvening.addSecs(120));
    ASSERT_TRUE(outcome.restored) << outcome.message.toStdString();
    EXPECT_EQ(serverCount(QStringLiteral("销售记录")), inBackup);
    // The backup kept before the restore holds the server's rows as they were, extra sale
    // included: inBackup + 1.
    EXPECT_EQ(Backups::inspect(outcome.keptBackup, true).sales, inBackup + 1);
    // The next sale gets an ID of its own after the restored ones.
    EXPECT_TRUE(server.exec(
        QStringLiteral("INSERT INTO 销售记录 (销售票号, 收银员) VALUES ('8888888888888', 'admin')")))
        << server.lastError().toStdString();
}
