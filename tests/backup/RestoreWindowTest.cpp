/*
 * Drives the restore window and the daily backup rule of a till on a local data file through the
 * test harness, with prompts answered from queued answers and files. The fixture opens the sales
 * window and lets the startup backup settle. It then empties the backup folder and writes two
 * backups of its own from copies of the live file, so each test knows exactly which backups exist
 * and how many sales each holds. The window is built over the harness's services and counts
 * restart requests instead of restarting. The daily tests start the application several times over
 * one data folder with a set clock, and count the backups after each start and close.
 */
#include "records/RestoreWindow.h"

#include "app/SalesWindow.h"
#include "store/AutoBackup.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "support/SalesFixture.h"
#include "ui_RestoreWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// The fixed password that the template file and the copies made here are opened with.
const QString kPassword = QString::fromLatin1(kDatabasePassword);

// Counts the rows of 销售记录, or returns -1 when the query fails, so a failed query never matches an
// expected count.
qint64 salesIn(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT count(*) FROM 销售记录"));
    return rows ? rows->front().integer(1) : -1;
}

// Inserts count sales with thirteen-digit zero-padded ticket numbers counted from 0, all carrying
// the given sale time, and returns false at the first insert that fails.
bool addSales(Connection& db, int count, const QString& time)
{
    for (int i = 0; i < count; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员) "
                                    "VALUES (?, ?, '1', '2.5', 'admin')"),
                { QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0')), time }))
            return false;
    }
    return true;
}

// The sales window of the administrator over a data folder with backups of
// its own: one of 2 more sales, and a newer one of 5 more.
class RestoreWindowTest : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override
    {
        open();
        // The backup folder is whatever tillora.conf in the data folder names.
        folder = BackupSettings::read(QDir(h.dir.path()).filePath(QStringLiteral("tillora.conf"))).folder;
        waitForStartBackup();
        // The startup backup must be finished before the folder is emptied, so that it cannot add
        // a file afterwards. After this the folder holds only the two backups made below: initial
        // + 2 and initial + 5 sales.
        QDir(folder).removeRecursively();
        initial = salesIn(h.app->database());
        older = backupWithMore(
            2, QStringLiteral("2026/12/10 18:00:00"), QDateTime(QDate(2026, 12, 10), QTime(20, 0)));
        newer = backupWithMore(
            5, QStringLiteral("2026/12/11 19:30:00"), QDateTime(QDate(2026, 12, 11), QTime(21, 0)));
    }
    // Waits up to 30 s until there is no backup object or it has stopped running.
    void waitForStartBackup()
    {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !h.app->backup() || !h.app->backup()->isRunning(); }, 30000));
    }
    // Works on a throwaway copy.mdb so the live file keeps its initial sales. The extra sales all
    // carry newestSale as their time, taken fixes the backup's time, and the return value is the
    // path the backup was written to.
    QString backupWithMore(int sales, const QString& newestSale, const QDateTime& taken)
    {
        const QString copyPath = QDir(h.dir.path()).filePath(QStringLiteral("copy.mdb"));
        QFile::remove(copyPath);
        EXPECT_TRUE(QFile::copy(h.dir.databasePath(), copyPath));
        Database copy;
        EXPECT_TRUE(copy.open(copyPath, kPassword));
        EXPECT_TRUE(addSales(copy, sales, newestSale));
        AutoBackup backup(copy, BackupSettings { folder, 30 });
        EXPECT_TRUE(backup.runToEnd(taken)) << backup.error().toStdString();
        copy.close();
        QFile::remove(copyPath);
        return backup.target();
    }
    // The callback takes the place of a real restart, so restarts counts how many times the window
    // asked for one.
    std::unique_ptr<RestoreWindow> makeWindow()
    {
        auto w = std::make_unique<RestoreWindow>(
            Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() },
            [this] { ++restarts; }, &window());
        // The counts come in from a thread of the window's own.
        EXPECT_TRUE(QTest::qWaitFor([&w] { return !w->isListing(); }, 30000));
        return w;
    }
    // Counts through a connection of its own, so the count comes from the file on disk after a
    // restore, not from the application's connection.
    qint64 salesInLiveFile()
    {
        Database db;
        h.dir.openSecondConnection(db);
        return salesIn(db);
    }

    QString folder;
    QString older;
    QString newer;
    qint64 initial = 0;
    int restarts = 0;
};

} // namespace

TEST_F(RestoreWindowTest, ListsTheBackupsNewestFirstWithTheirSales)
{
    // The newer backup comes first. Column 0 is the backup time with dashes, column 1 the sale
    // count, and column 2 the newest sale's time as it was stored. The shown window is then saved
    // as a picture into SCREENSHOT_DIR.
    const auto w = makeWindow();
    QTreeWidget* list = w->ui().列表_备份;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    struct Row {
        const char* taken;
        qint64 sales;
        const char* newest;
    };
    const Row rows[] = {
        { "2026-12-11 21:00:00", initial + 5, "2026/12/11 19:30:00" },
        { "2026-12-10 20:00:00", initial + 2, "2026/12/10 18:00:00" },
    };
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromUtf8(rows[i].taken));
        EXPECT_EQ(item->text(1), QString::number(rows[i].sales));
        EXPECT_EQ(item->text(2), QString::fromUtf8(rows[i].newest));
    }
    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    w->show();
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/RestoreWindow.png")));
}

TEST_F(RestoreWindowTest, RestoringAskFirstThenReplacesTheDataAndRestarts)
{
    const auto w = makeWindow();
    // Row 1 is the older backup, the one holding initial + 2 sales.
    w->ui().列表_备份->setCurrentItem(w->ui().列表_备份->topLevelItem(1));

    // No: nothing happens.
    h.prompter.answers = { false };
    w->ui().按钮_恢复->click();
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(h.app->database().isOpen());
    EXPECT_EQ(salesInLiveFile(), initial);

    h.prompter.clear();
    h.prompter.answers = { true };
    w->ui().按钮_恢复->click();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(h.prompter.texts().back(), QStringLiteral("恢复完成！"));
    EXPECT_EQ(salesInLiveFile(), initial + 2);
    // The data before the restore is one more backup.
    EXPECT_EQ(Backups::list(folder).size(), 3);
}

TEST_F(RestoreWindowTest, AFileChosenByHandThatIsDamagedIsRefused)
{
    // The damaged copy is only the first 12288 bytes (three 4096-byte blocks) of the newer backup.
    const QString damaged = QDir(h.dir.path()).filePath(QStringLiteral("坏的.mdb"));
    {
        QFile source(newer);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(source.readAll().left(4096 * 3));
    }
    const auto w = makeWindow();
    h.prompter.files = { damaged };
    h.prompter.answers = { true };
    w->ui().按钮_选择文件->click();
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(h.prompter.texts().back().startsWith(QStringLiteral("恢复失败：")))
        << h.prompter.texts().back().toStdString();
    EXPECT_TRUE(h.app->database().isOpen());
    // After the refusal the application's own connection is still open, so it is counted directly.
    EXPECT_EQ(salesIn(h.app->database()), initial);

    // A good copy chosen by hand goes in like a listed one.
    h.prompter.files = { newer };
    h.prompter.answers = { true };
    w->ui().按钮_选择文件->click();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(salesInLiveFile(), initial + 5);
}

// A copy written under another shop key (another PC's, or this shop's before
// a key change whose key file is gone) is restored once its key file is chosen.
TEST_F(RestoreWindowTest, ABackupUnderAnotherKeyAsksForItsKeyFile)
{
    const QString key = QStringLiteral("另一个店的密钥");
    const QString foreign = QDir(h.dir.path()).filePath(QStringLiteral("别的店.mdb"));
    const QString keyFile = QDir(h.dir.path()).filePath(QStringLiteral("别的店.key"));
    ASSERT_TRUE(QFile::copy(newer, foreign));
    // The newer backup is re-keyed from the fixed password to key, and key is exported into a key
    // file of its own.
    ASSERT_TRUE(rekeyFile(foreign, kPassword, key));
    ASSERT_TRUE(ShopKey::exportTo(keyFile, key));
    const auto w = makeWindow();

    // Without its key file the restore is refused and nothing changes.
    h.prompter.files = { foreign };
    // The first answer confirms the restore. Only the copy is offered as a file, and the second
    // question is answered no.
    h.prompter.answers = { true, false };
    w->ui().按钮_选择文件->click();
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(h.prompter.texts().back().startsWith(QStringLiteral("恢复失败：")));
    EXPECT_EQ(salesIn(h.app->database()), initial);

    h.prompter.clear();
    // This time the key file is offered after the copy, and both questions are answered yes.
    h.prompter.files = { foreign, keyFile };
    h.prompter.answers = { true, true };
    w->ui().按钮_选择文件->click();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(h.prompter.texts().back(), QStringLiteral("恢复完成！"));
    // The restored data is under the till's own key.
    EXPECT_EQ(salesInLiveFile(), initial + 5);
}

// ---- the daily rule ----

namespace {

// One run of the application: the clock at its start, whether a sale is added before closing, and
// how many backups the folder must hold after the start and after the close. The counts add up
// across the runs.
struct Day {
    QDateTime start;
    bool closeWithSale;
    int backupsAfterStart;
    int backupsAfterClose;
};

} // namespace

TEST(DailyBackup, TakenAtTheFirstStartOfADayAndAtEachCloseWithChanges)
{
    DataDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("备份"));
    const Day days[] = {
        // The first start of a day takes one; a close after a sale another.
        { QDateTime(QDate(2026, 12, 1), QTime(8, 0)), true, 1, 2 },
        // A second start that day takes none; the close with a sale does.
        { QDateTime(QDate(2026, 12, 1), QTime(13, 0)), true, 2, 3 },
        // Nothing changed since this run's own backup: the close adds none.
        { QDateTime(QDate(2026, 12, 2), QTime(8, 0)), false, 4, 4 },
        // Nothing changed, but this run took no backup: the close takes one.
        { QDateTime(QDate(2026, 12, 2), QTime(18, 0)), false, 4, 5 },
    };
    {
        const auto db = dir.connect();
        // Written once before any run, so that each start below reaches the sales window, which
        // every run asserts.
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE 配置文件 SET 直接登录 = '1', 用户登录 = 'admin'")));
    }
    for (const Day& day : days) {
        SCOPED_TRACE(day.start.toString().toStdString());
        // A fresh harness for each run over the same data folder, so backups pile up across runs
        // while the application starts anew.
        AppHarness h;
        h.clock.time = day.start;
        h.dataDir = dir.path();
        ASSERT_EQ(h.start(), -1);
        Application& app = *h.app;
        ASSERT_NE(app.salesWindow(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&app] { return !app.backup() || !app.backup()->isRunning(); }, 30000));
        EXPECT_EQ(Backups::list(folder).size(), day.backupsAfterStart);
        if (day.closeWithSale) {
            // A sale written through the application's connection is the change that the close is
            // expected to back up.
            ASSERT_TRUE(addSales(app.database(), 1, day.start.toString()));
        }
        // The clock moves on an hour before the close, so a backup at the close is not taken at
        // the same time as one taken at the start.
        h.clock.time = day.start.addSecs(3600);
        app.salesWindow()->close();
        EXPECT_EQ(Backups::list(folder).size(), day.backupsAfterClose);
        for (const auto& message : h.prompter.texts())
            EXPECT_FALSE(message.startsWith(QStringLiteral("备份失败"))) << message.toStdString();
    }
}

TEST(DailyBackup, AFolderThatCannotBeMadeIsReportedAtTheStart)
{
    OpenSales sales;
    // A plain file named 备份 sits where the backup folder would be made, so making the folder
    // fails. The start must still report it and reach the sales window.
    QFile blocker(QDir(sales.h.dir.path()).filePath(QStringLiteral("备份")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    sales.open();
    const auto texts = sales.h.prompter.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("备份失败：无法创建备份文件夹！")))
        << texts.back().toStdString();
    EXPECT_NE(sales.h.app->salesWindow(), nullptr);
}

// The window closes before the day's first backup is done: the close finishes
// that backup instead of leaving a partial copy or taking a second one.
TEST(DailyBackup, ClosingDuringTheFirstBackupFinishesIt)
{
    AppHarness h;
    {
        const auto db = h.dir.connect();
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE 配置文件 SET 直接登录 = '1', 用户登录 = 'admin'")));
        // Each of the 30000 rows carries 120 hex characters of random data. This makes the first
        // backup slow enough to still be running when start returns, which the next assert checks.
        ASSERT_TRUE(db->exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                           "INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                           "SELECT printf('%013d', i), '2026-12-12 10:00:00', '1', '2.5', 'admin', "
                           "hex(randomblob(60)) FROM n")));
    }
    h.clock.time = QDateTime(QDate(2026, 12, 12), QTime(8, 0));
    ASSERT_EQ(h.start(), -1);
    ASSERT_TRUE(h.app->isBackingUp());
    // The close must finish that backup before it returns, since the folder is checked right
    // after.
    h.app->salesWindow()->close();
    const QString folder = QDir(h.dir.path()).filePath(QStringLiteral("备份"));
    const auto backups = Backups::list(folder);
    ASSERT_EQ(backups.size(), 1);
    const Backups::Summary summary = Backups::inspect(backups.front().path, true);
    EXPECT_TRUE(summary.sound);
    EXPECT_GT(summary.sales, 30000);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a partial copy is left";
    for (const auto& text : h.prompter.texts())
        EXPECT_FALSE(text.startsWith(QStringLiteral("备份失败"))) << text.toStdString();
}
