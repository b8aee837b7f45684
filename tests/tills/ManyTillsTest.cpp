/*
 * Stress test that starts four copies of the TILL_PROCESS program against one scratch server
 * database and reads their "saved ID NUMBER LINES" lines from standard output. While they run, it
 * kills one randomly chosen till and restarts the server once. It then compares the rows in 销售记录
 * and 销售详情 with what each till reported. Till holds each child process and its buffered output,
 * and Reported holds one parsed line.
 */
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "support/PgScratch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tillora;
using namespace tillora::test;

namespace {

// What one till reported as stored.
struct Reported {
    // The row ID, order number and line count exactly as printed after "saved".
    qint64 id = 0;
    QString number;
    int lines = 0;
};

// A till process and the lines it has printed so far.
struct Till {
    QString name;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    // Output after the last newline read so far, kept because a read can end in the middle of a
    // line.
    QByteArray pending;
    std::vector<Reported> saved;
    bool killed = false;

    // Takes every complete line from pending; e.g. pending "saved 7 X12 4\nsav" gives one Reported
    // {7, "X12", 4} and leaves "sav".
    void read()
    {
        pending += process->readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            // Any line that is not four words starting with "saved" is dropped.
            if (words.size() == 4 && words[0] == "saved")
                saved.push_back({ words[1].toLongLong(), QString::fromUtf8(words[2]), words[3].toInt() });
        }
    }
};

} // namespace

// Four tills save sales into one server database at once; one loses power
// halfway and the server restarts once while they work. Afterwards every sale
// is whole, no order number is used twice, no sale is stored twice, and every
// sale a till reported as saved is there as reported.
TEST(ManyTills, SalesStayWholeAndUniqueThroughAKilledTillAndAServerRestart)
{
    if (!ScratchDatabase::available())
        GTEST_SKIP() << "TILLORA_TEST_PG is not set";
    ScratchDatabase scratch;
    ASSERT_TRUE(scratch.isValid()) << scratch.error().toStdString();
    {
        ServerConnection db;
        ASSERT_TRUE(db.open(scratch.conninfo())) << db.lastError().toStdString();
        // The schema is ready before any till starts, and this connection closes at the end of the
        // block.
        ASSERT_EQ(Schema::prepareServer(db), Schema::ServerState::Ready) << db.lastError().toStdString();
    }

    constexpr int kTills = 4;
    constexpr int kSales = 250;
    QElapsedTimer clock;
    clock.start();
    std::vector<Till> tills(kTills);
    for (int t = 0; t < kTills; ++t) {
        tills[t].name = QStringLiteral("收银台%1").arg(t + 1);
        tills[t].process->start(
            QStringLiteral(TILL_PROCESS), { scratch.conninfo(), tills[t].name, QString::number(kSales) });
        ASSERT_TRUE(tills[t].process->waitForStarted(5000));
    }
    // killAfter is 20 to 219 saves, so the kill comes before the victim's 250th save unless it
    // runs ahead of the polling.
    Till& victim = tills[QRandomGenerator::global()->bounded(kTills)];
    const int killAfter = 20 + int(QRandomGenerator::global()->bounded(200));
    // 4 × 250 / 2 = 500 reported saves across all tills triggers the restart.
    constexpr int kRestartAfter = kTills * kSales / 2;
    bool restarted = false;
    QString error;
    for (;;) {
        int running = 0;
        int reported = 0;
        for (Till& till : tills) {
            // Each running till is polled for up to 5 ms, so one slow till cannot hold up the kill
            // and restart checks.
            if (till.process->state() != QProcess::NotRunning) {
                ++running;
                till.process->waitForReadyRead(5);
            }
            // Output is read even from tills that have stopped, so their last lines are not lost.
            till.read();
            reported += int(till.saved.size());
        }
        if (!victim.killed && int(victim.saved.size()) >= killAfter) {
            victim.process->kill();
            victim.process->waitForFinished(5000);
            // Reads what the victim printed before it died, so sales it had already reported are
            // still counted.
            victim.read();
            victim.killed = true;
        }
        if (!restarted && reported >= kRestartAfter) {
            // restartServer reports its failure in error, and the assertion ends the test.
            ASSERT_TRUE(restartServer(&error)) << error.toStdString();
            restarted = true;
        }
        // The loop ends only when every till, including the killed one, is no longer running.
        if (running == 0)
            break;
        ASSERT_LT(clock.elapsed(), 60000) << "the tills did not finish";
    }
    const qint64 elapsed = clock.elapsed();
    int retries = 0;
    // Retries are counted only for the summary line and are not asserted.
    for (Till& till : tills)
        retries += int(till.process->readAllStandardError().count("save failed"));
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(victim.killed) << "the chosen till ended before it was killed";
    int reported = 0;
    for (Till& till : tills) {
        till.read();
        reported += int(till.saved.size());
        // A till that was not killed must end normally with code 0 and report all 250 sales.
        if (!till.killed) {
            EXPECT_EQ(till.process->exitStatus(), QProcess::NormalExit) << till.name.toStdString();
            EXPECT_EQ(till.process->exitCode(), 0) << till.name.toStdString();
            EXPECT_EQ(int(till.saved.size()), kSales) << till.name.toStdString();
        }
    }

    ServerConnection db;
    ASSERT_TRUE(db.open(scratch.conninfo())) << db.lastError().toStdString();
    // Only rows whose till name begins with 收银台 are read, together with a count of the detail
    // lines belonging to each one.
    const auto records = db.query(QStringLiteral(
        "SELECT r.ID, r.销售票号, r.备注, r.收银台, (SELECT count(*) FROM 销售详情 d WHERE d.关联 = r.ID) "
        "AS lines FROM 销售记录 r WHERE r.收银台 LIKE '收银台%'"));
    ASSERT_TRUE(records) << db.lastError().toStdString();
    struct Stored {
        QString number;
        QString till;
        int lines;
    };
    QHash<qint64, Stored> byId;
    QHash<QString, int> numbers;
    QHash<QString, int> sales;
    for (const Row& row : *records) {
        // The remark is "TILL#K lines=N " as the till stored it.
        const QString remark = row.text(QStringLiteral("备注")).trimmed();
        // A remark such as "收银台2#17 lines=5" gives 5, which must equal the number of detail rows
        // actually stored.
        const int wanted = remark.section(QStringLiteral("lines="), 1).toInt();
        EXPECT_EQ(row.integer(QStringLiteral("lines")), wanted) << "a partial sale: " << remark.toStdString();
        ++numbers[row.text(QStringLiteral("销售票号"))];
        // The remark names one sale of one till, so a count above 1 means the sale was stored
        // twice.
        ++sales[remark];
        byId.insert(row.integer(QStringLiteral("ID")),
            { row.text(QStringLiteral("销售票号")), row.text(QStringLiteral("收银台")), wanted });
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "order number " << it.key().toStdString() << " is used " << it.value()
                                 << " times";
    for (auto it = sales.cbegin(); it != sales.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "sale " << it.key().toStdString() << " is stored " << it.value()
                                 << " times";
    // Detail rows whose 关联 matches no record would be left over from a half-stored sale.
    const auto orphans = db.query(
        QStringLiteral("SELECT count(*) FROM 销售详情 WHERE 关联 NOT IN (SELECT ID FROM 销售记录)"));
    ASSERT_TRUE(orphans);
    EXPECT_EQ(orphans->front().integer(1), 0);
    for (const Till& till : tills) {
        for (const Reported& sale : till.saved) {
            const auto found = byId.constFind(sale.id);
            // Each reported ID must exist and carry the reported number, till and line count.
            ASSERT_NE(found, byId.cend()) << till.name.toStdString() << " reported sale " << sale.id;
            EXPECT_EQ(found->number, sale.number);
            EXPECT_EQ(found->till, till.name);
            EXPECT_EQ(found->lines, sale.lines);
        }
    }
    // Only the killed till may have stored one sale it did not live to report.
    EXPECT_GE(records->size(), size_t(reported));
    // One extra row is allowed: a sale stored by the killed till before it could print its line.
    EXPECT_LE(records->size(), size_t(reported) + 1);
    std::printf("%d tills: %d sales reported, %zu stored, in %lld ms (one killed after %zu, one server "
                "restart, %d saves tried again)\n",
        kTills, reported, records->size(), static_cast<long long>(elapsed), victim.saved.size(), retries);
}
