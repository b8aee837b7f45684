/*
 * Tests for resetting the shop's database on a PostgreSQL server. They are skipped unless
 * TILLORA_TEST_PG is set. Each fixture stores twenty sales split over two tills, adds a product
 * and renames the shop, and also records the rows a freshly written template file holds. Tests
 * either run the whole DataReset flow, with the recording prompter confirming and supplying a
 * backup path, or call ServerReset's lock, backUp, clear and commit in that order. They check that
 * a good reset puts the server's rows into the backup and leaves the server with the template's
 * rows. They also check that a failed backup or an uncommitted reset leaves the server as it was.
 */
#include "store/ServerReset.h"

#include "records/DataReset.h"
#include "store/Database.h"
#include "store/Sales.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/Session.h"
#include "store/TemplateDatabase.h"
#include "support/Mounts.h"
#include "support/PgScratch.h"
#include "support/RecordingPrompter.h"
#include "support/Seams.h"
#include "support/TableContents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// The administrator session handed to every DataReset in these tests.
Session administrator()
{
    Session session;
    session.currentUser = QStringLiteral("admin");
    session.currentRole = Session::administratorRole();
    return session;
}

// Every sale has two lines, 1 × 10.00 and 2 × 8.00, giving 3 items and 26.00. Only the number and
// the till vary.
StoredSale saleNumbered(const QString& number, const QString& till)
{
    StoredSale sale;
    sale.orderNumber = number;
    sale.time = QStringLiteral("2017-06-07 09:00:00");
    sale.totalQuantity = QStringLiteral("3");
    sale.totalAmount = QStringLiteral("26.00");
    sale.cashier = QStringLiteral("admin");
    sale.till = till;
    sale.lines = { { QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10.00"),
                       QStringLiteral("10.00"), QStringLiteral("10.00"), QString() },
        { QStringLiteral("电源线"), QStringLiteral("2"), QStringLiteral("8.00"), QStringLiteral("16.00"),
            QStringLiteral("16.00"), QStringLiteral("备注") } };
    return sale;
}

// The shop's database on the server with sales of two tills and a product
// added, and the template's rows as a new file holds them.
class ServerResetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
        ASSERT_TRUE(pg.isValid()) << text(pg.error());
        ASSERT_TRUE(server.open(pg.conninfo())) << text(server.lastError());
        ASSERT_EQ(Schema::prepareServer(server), Schema::ServerState::Ready) << text(server.lastError());
        // Numbers are zero-padded to two digits, so i = 7 gives 1706070000007. Odd numbers go to
        // 收银台1 and even ones to 收银台2. A store that returns 0 counts as failed.
        for (int i = 1; i <= 20; ++i)
            ASSERT_NE(Sales::store(server,
                          saleNumbered(QStringLiteral("17060700000%1").arg(i, 2, 10, QLatin1Char('0')),
                              i % 2 ? QStringLiteral("收银台1") : QStringLiteral("收银台2"))),
                0)
                << text(server.lastError());
        ASSERT_TRUE(
            server.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES ('话筒', '12.00')")));
        ASSERT_TRUE(server.exec(QStringLiteral("UPDATE 配置文件 SET 店名 = '新店'")));

        // The template file is written and reopened with the same password, so its rows are what a
        // new file holds.
        const QString templatePath = QDir(dir.path()).filePath(QStringLiteral("template.mdb"));
        ASSERT_TRUE(writeTemplateDatabase(templatePath, QString::fromLatin1(kDatabasePassword)));
        Database templateFile;
        ASSERT_TRUE(templateFile.open(templatePath, QString::fromLatin1(kDatabasePassword)));
        templateRows = contentsOf(templateFile);
    }
    QString target(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Each call builds a fresh DataReset whose restart callback only counts how often it was asked
    // to restart.
    DataReset reset()
    {
        return DataReset(Services { server, prompter, clock, shell, session }, [this] { ++restarts; });
    }

    QTemporaryDir dir;
    ScratchDatabase pg;
    ServerConnection server;
    std::map<QString, TableContents> templateRows;
    RecordingPrompter prompter;
    FixedClock clock;
    RecordingShell shell;
    Session session = administrator();
    int restarts = 0;
};

} // namespace

TEST_F(ServerResetting, TheBackupOpensInTheSingleTillProgramAndTheServerStartsAfresh)
{
    const auto before = contentsOf(server);
    const QString backup = target(QStringLiteral("170607查询结果.mdb"));
    // One confirmation and then the backup path are what the reset flow asks the prompter for.
    prompter.answers = { true };
    prompter.files = { backup };
    reset().run(nullptr);
    EXPECT_EQ(prompter.texts().back(), QStringLiteral("初始化完成，并已备份！"));
    EXPECT_EQ(restarts, 1);

    Database copy;
    ASSERT_TRUE(copy.open(backup, QString::fromLatin1(kDatabasePassword))) << text(copy.lastError());
    EXPECT_TRUE(Schema::isPresent(copy));
    EXPECT_EQ(contentsOf(copy), before);
    // One more sales row than the twenty stored in SetUp was already on the server after it was
    // prepared.
    EXPECT_EQ(before.at(QStringLiteral("销售记录")).rows, 21);

    EXPECT_EQ(contentsOf(server), templateRows);
    // The next sale numbers on from the template's, as in a new file.
    EXPECT_EQ(
        Sales::store(server, saleNumbered(QStringLiteral("1706070000001"), QStringLiteral("收银台1"))), 402);
    // Nothing but the backup is left in its folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "template.mdb and the backup";
}

TEST_F(ServerResetting, ASaleWhileTheResetHoldsTheLockFailsAtOnceAndLeavesNothing)
{
    // A second connection stands in for another till while this one holds the reset's lock.
    ServerConnection otherTill;
    ASSERT_TRUE(otherTill.open(pg.conninfo()));
    ServerReset serverReset(server);
    ASSERT_TRUE(serverReset.lock()) << text(serverReset.error());

    QElapsedTimer waited;
    waited.start();
    StoredSale late = saleNumbered(QStringLiteral("1706070000099"), QStringLiteral("收银台2"));
    late.takeFreeNumber = true;
    // The store must fail with 0 while the lock is held, and within 2000 ms.
    EXPECT_EQ(Sales::store(otherTill, late), 0);
    EXPECT_LT(waited.elapsed(), 2000) << "the other till must not wait for the reset";

    const QString backup = target(QStringLiteral("b.mdb"));
    // The steps run in order: back up, clear, then commit.
    ASSERT_TRUE(serverReset.backUp(backup)) << text(serverReset.error());
    ASSERT_TRUE(serverReset.clear()) << text(serverReset.error());
    ASSERT_TRUE(serverReset.commit()) << text(serverReset.error());

    EXPECT_EQ(contentsOf(otherTill), templateRows);
    Database copy;
    ASSERT_TRUE(copy.open(backup, QString::fromLatin1(kDatabasePassword)));
    EXPECT_EQ(copy.query(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 销售票号 = '1706070000099'"))
                  ->front()
                  .integer(1),
        0);
    // Once the reset is over the other till saves again.
    EXPECT_NE(Sales::store(otherTill, late), 0) << text(otherTill.lastError());
}

TEST_F(ServerResetting, ABackupThatCannotBeWrittenLeavesTheServerWhole)
{
    // A directory with this name occupies the path the backup file would need.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a folder")));
    const QString targets[] = {
        target(QStringLiteral("no/such/folder/backup.mdb")),
        target(QStringLiteral("a folder")), // a folder of that name cannot be replaced by the file
    };
    const auto before = contentsOf(server);
    // Each target gets a fresh prompter run, and the server must match its state from before the
    // loop.
    for (const QString& backup : targets) {
        SCOPED_TRACE(text(backup));
        prompter.clear();
        prompter.answers = { true };
        prompter.files = { backup };
        reset().run(nullptr);
        EXPECT_EQ(prompter.texts().back(), QStringLiteral("初始化错误！"));
        EXPECT_EQ(contentsOf(server), before);
    }
    // No temporary copy is left behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "template.mdb only";
    // The tills save as before: the reset's lock went with its transaction.
    EXPECT_NE(
        Sales::store(server, saleNumbered(QStringLiteral("1706070000050"), QStringLiteral("收银台1"))), 0);
}

TEST_F(ServerResetting, AReadOnlyOrFullDiskForTheBackupLeavesTheServerWhole)
{
    const auto before = contentsOf(server);
    // Each round mounts its own small filesystem. If mounting fails, GTEST_SKIP ends the whole
    // test, not just that round.
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        SmallFilesystem disk;
        if (!disk.isMounted())
            GTEST_SKIP() << text(disk.unavailableReason());
        ASSERT_TRUE(full ? disk.fill() : disk.remountReadOnly());
        prompter.clear();
        prompter.answers = { true };
        prompter.files = { disk.filePath(QStringLiteral("backup.mdb")) };
        reset().run(nullptr);
        EXPECT_EQ(prompter.texts().back(), QStringLiteral("初始化错误！"));
        EXPECT_EQ(contentsOf(server), before);
        const QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // On a full disk only the filler file remains. On a read-only disk nothing could have been
        // written.
        EXPECT_EQ(left, full ? QStringList { QStringLiteral("filler") } : QStringList {});
    }
}

TEST_F(ServerResetting, AResetThatEndsBeforeItsCommitLeavesTheServerWhole)
{
    const auto before = contentsOf(server);
    {
        // The program ends, or the connection breaks, after the rows were deleted.
        ServerReset serverReset(server);
        ASSERT_TRUE(serverReset.lock());
        ASSERT_TRUE(serverReset.backUp(target(QStringLiteral("b.mdb"))));
        ASSERT_TRUE(serverReset.clear());
    }
    EXPECT_EQ(contentsOf(server), before);
}
