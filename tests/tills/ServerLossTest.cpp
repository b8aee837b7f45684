/*
 * Checks a single ServerTill against a scratch server while that server is stopped and then
 * available again. One sale is stored normally. Then, with the server stopped, both saving and
 * printing must be refused, with no receipt and the list left intact. After the server is back,
 * one print stores the waiting sale. Counts are read through a separate connection with sqlValue.
 */
#include "ServerTill.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

// The server goes away while the sales window is open: a sale saved meanwhile
// is refused with "添加失败！" and stays in the list, no receipt is printed for
// a sale that is not stored, and once the server is back the same window
// stores the sale, once, without being started again.
TEST(ServerLoss, ASaleRefusedWhileTheServerIsDownIsStoredOnceWhenItIsBack)
{
    if (!ScratchDatabase::available())
        GTEST_SKIP() << "TILLORA_TEST_PG is not set";
    ScratchDatabase scratch;
    ASSERT_TRUE(scratch.isValid()) << scratch.error().toStdString();
    prepareShop(scratch);
    // The till's file names no server; the harness gets the connection string through h.server
    // instead.
    ServerTill till(QString(), QStringLiteral("收银台1"));
    till.h.server = scratch.conninfo();
    ASSERT_NO_THROW(till.open());
    // A query that returns no value shows up as "failed" and so fails whichever comparison uses
    // it.
    const auto count = [&](const QString& sql) {
        return sqlValue(scratch.conninfo(), sql).value_or(QStringLiteral("failed"));
    };

    till.add(QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10"));
    till.window().SaveSale();
    // An empty prompter means the first save succeeded without showing any message.
    ASSERT_TRUE(till.h.prompter.calls.empty()) << till.h.prompter.calls.front().text.toStdString();
    ASSERT_EQ(
        count(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 收银台='收银台1'")), QStringLiteral("1"));

    // These two lines stay in the list for both refused attempts and are only stored after the
    // server is back.
    till.add(QStringLiteral("电源线"), QStringLiteral("2"), QStringLiteral("6"));
    till.add(QStringLiteral("耳机"), QStringLiteral("1"), QStringLiteral("8"));
    {
        // The block's end marks the point where the test expects the server to be usable again.
        StoppedServer stopped;
        ASSERT_TRUE(stopped.isValid()) << stopped.error().toStdString();
        // Saving and printing each take the storing path, so each must be refused on its own.
        for (const bool print : { false, true }) {
            SCOPED_TRACE(print ? "print" : "save only");
            QElapsedTimer timer;
            timer.start();
            if (print)
                till.window().PrintReceiptButton();
            else
                till.window().SaveSale();
            // A refusal must come within 12 s instead of waiting on the dead server.
            EXPECT_LT(timer.elapsed(), 12000);
            std::printf("%s with the server down: refused after %lld ms\n", print ? "print" : "save",
                static_cast<long long>(timer.elapsed()));
            EXPECT_EQ(till.h.prompter.texts(), std::vector<QString> { QStringLiteral("添加失败！") });
            // Clearing the prompter lets the next pass expect exactly one message of its own.
            till.h.prompter.clear();
            EXPECT_EQ(till.ui().超级列表框1->topLevelItemCount(), 2);
            EXPECT_TRUE(till.printers->titles.isEmpty()) << "a receipt for a sale that is not stored";
        }
    }

    till.window().PrintReceiptButton();
    EXPECT_TRUE(till.h.prompter.calls.empty()) << till.h.prompter.calls.front().text.toStdString();
    EXPECT_EQ(till.ui().超级列表框1->topLevelItemCount(), 0);
    ASSERT_EQ(till.printers->titles.size(), 1);
    // The title is "receipt" followed by the order number, so cutting off that prefix leaves the
    // number.
    const QString number = till.printers->titles.front().mid(QStringLiteral("receipt").size());
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 收银台='收银台1'")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 销售票号='%1'").arg(number)),
        QStringLiteral("1"));
    // Names in ID order confirm that the retried sale kept both its lines.
    EXPECT_EQ(
        count(QStringLiteral("SELECT string_agg(d.名称, ',' ORDER BY d.ID) FROM 销售详情 d JOIN 销售记录 r "
                             "ON r.ID = d.关联 WHERE r.销售票号='%1'")
                  .arg(number)),
        QStringLiteral("电源线,耳机"));
    // 1 line from the first sale plus 2 from this one gives 3 detail rows in total.
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT count(*) FROM 销售详情 d JOIN 销售记录 r ON r.ID = d.关联 WHERE r.收银台='收银台1'")),
        QStringLiteral("3"));
}
