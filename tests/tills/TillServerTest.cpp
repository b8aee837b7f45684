#include "ServerTill.h"
#include "sales/SaleStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class TillServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
        ASSERT_TRUE(scratch.isValid()) << scratch.error().toStdString();
    }
    ScratchDatabase scratch;
};

// A loopback port that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString loopback(quint16 port)
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=shop user=till password=x").arg(port);
}

SaleRecord oneLineSale(const QString& number)
{
    Sale sale;
    sale.add({ QStringLiteral("商品"), QStringLiteral("1"), QStringLiteral("2.5"), false, {} });
    return { number, QDateTime::currentDateTime(), sale.totalQuantity(), sale.totalAmount(),
        QStringLiteral("admin"), QString(), sale.lines(), QStringLiteral("收银台1"), true, {}, {}, {} };
}

} // namespace

// A server that cannot be used is given up within seconds, however it fails:
// the connection call returns, and the program says "连接数据库失败！！" and ends
// with status 2 before any window, leaving nothing in its data folder.
TEST_F(TillServer, AnUnusableServerFailsWithinSecondsAndTheProgramEnds)
{
    // Takes connections (the system completes them) and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case {
        const char* what;
        QString conninfo;
    };
    const std::vector<Case> cases = {
        { "wrong password", scratch.conninfo() + QStringLiteral(" password=not-the-password") },
        { "nothing listens", loopback(closedPort()) },
        { "never answers", loopback(silent.serverPort()) },
        { "no such host", QStringLiteral("host=tillora-no-such-host.invalid dbname=shop user=till") },
        { "not a connection string", QStringLiteral("host='127.0.0.1") },
    };
    constexpr qint64 kBoundMs = 12000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        ServerConnection db;
        EXPECT_FALSE(db.open(c.conninfo));
        const qint64 openMs = timer.elapsed();
        EXPECT_LT(openMs, kBoundMs);
        EXPECT_FALSE(db.lastError().isEmpty());
        EXPECT_FALSE(db.exec(QStringLiteral("SELECT 1")));

        AppHarness h(DataDir::Content::Empty);
        h.server = c.conninfo;
        timer.restart();
        EXPECT_EQ(h.start(), 2);
        const qint64 startMs = timer.elapsed();
        EXPECT_LT(startMs, kBoundMs);
        EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("连接数据库失败！！") });
        EXPECT_EQ(h.app->salesWindow(), nullptr);
        EXPECT_EQ(h.app->loginWindow(), nullptr);
        EXPECT_FALSE(QFile::exists(h.dir.databasePath())) << "the till made a file of its own";
        std::printf("%-24s open %5lld ms, program %5lld ms: %s\n", c.what, static_cast<long long>(openMs),
            static_cast<long long>(startMs), qPrintable(db.lastError()));
    }
    // The wrong password left the shop's database as empty as it was.
    EXPECT_EQ(
        sqlValue(scratch.conninfo(),
            QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema='public'")),
        QStringLiteral("0"));
}

// tillora.conf names the server where the command line does not.
TEST_F(TillServer, AServerNamedInTheTillsFileIsUsed)
{
    {
        ServerTill till(loopback(closedPort()), QStringLiteral("收银台1"));
        EXPECT_EQ(till.h.start(), 2);
        EXPECT_EQ(till.h.prompter.texts(), std::vector<QString> { QStringLiteral("连接数据库失败！！") });
    }
    prepareShop(scratch);
    ServerTill till(scratch.conninfo(), QStringLiteral("收银台1"));
    ASSERT_NO_THROW(till.open());
    EXPECT_TRUE(till.window().isVisible());
    EXPECT_EQ(till.h.app->database().dialect(), Connection::Dialect::PostgreSQL);
}

// A server that stops answering in the middle of a sale (here: the server
// process of this connection is halted) costs the till its answer deadline,
// not its life; nothing of the sale is stored, and the next sale goes through
// on a new connection once the server answers again.
TEST_F(TillServer, AStatementWithoutAnAnswerGivesUpAndNothingIsHalfStored)
{
    prepareShop(scratch);
    ServerConnection db;
    ASSERT_TRUE(db.open(scratch.conninfo())) << db.lastError().toStdString();
    const auto backend = db.query(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(backend && !backend->empty());
    const pid_t pid = pid_t(backend->front().integer(1));
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 收银台) VALUES (?, ?)"),
        { QStringLiteral("1706070000001"), QStringLiteral("收银台1") }));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume { pid };
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称) VALUES (?, ?)"),
        { db.lastInsertId(), QStringLiteral("商品") }));
    const qint64 stalledMs = timer.elapsed();
    const QString stalledError = db.lastError();
    EXPECT_FALSE(db.commit());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_GE(stalledMs, ServerConnection::kAnswerTimeoutMs - 500);
    std::printf("a halted server process: the statement gave up after %lld ms (%s)\n",
        static_cast<long long>(stalledMs), qPrintable(stalledError));
    kill(pid, SIGCONT);

    QString stored;
    EXPECT_GT(storeSale(db, oneLineSale(QStringLiteral("1706070000001")), &stored), 0)
        << db.lastError().toStdString();
    EXPECT_EQ(stored, QStringLiteral("1706070000001")) << "the half-stored sale took the number";
    EXPECT_EQ(
        sqlValue(scratch.conninfo(), QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 收银台='收银台1'")),
        QStringLiteral("1"));
    EXPECT_EQ(sqlValue(scratch.conninfo(),
                  QStringLiteral("SELECT count(*) FROM 销售详情 d JOIN 销售记录 r ON r.ID = d.关联 "
                                 "WHERE r.收银台='收银台1'")),
        QStringLiteral("1"));
}

// Two tills open on the same next number. The one that saves second stores
// its sale under the next free number, prints that number on its receipt and
// shows it in its number box.
TEST_F(TillServer, TwoTillsOnOneNumberStoreAndPrintDifferentNumbers)
{
    prepareShop(scratch);
    ServerTill first(scratch.conninfo(), QStringLiteral("收银台A"));
    ServerTill second(scratch.conninfo(), QStringLiteral("收银台B"));
    ASSERT_NO_THROW(first.open());
    ASSERT_NO_THROW(second.open());
    ASSERT_EQ(first.ui().编辑框_单号->text(), second.ui().编辑框_单号->text());

    first.add(QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10"));
    second.add(QStringLiteral("电源线"), QStringLiteral("2"), QStringLiteral("6"));
    first.window().PrintReceiptButton();
    second.window().PrintReceiptButton();
    EXPECT_TRUE(first.h.prompter.calls.empty()) << first.h.prompter.calls.front().text.toStdString();
    EXPECT_TRUE(second.h.prompter.calls.empty()) << second.h.prompter.calls.front().text.toStdString();

    ASSERT_EQ(first.printers->titles.size(), 1);
    ASSERT_EQ(second.printers->titles.size(), 1);
    const QString firstNumber = first.printers->titles.front().mid(QStringLiteral("receipt").size());
    const QString secondNumber = second.printers->titles.front().mid(QStringLiteral("receipt").size());
    const auto sequence = [](const QString& number) { return number.right(7).toLongLong(); };
    EXPECT_TRUE(firstNumber.startsWith(QLatin1String("170607"))) << firstNumber.toStdString();
    EXPECT_EQ(secondNumber.size(), 13);
    EXPECT_EQ(secondNumber.left(6), firstNumber.left(6));
    EXPECT_EQ(sequence(secondNumber), sequence(firstNumber) + 1);
    EXPECT_EQ(second.ui().编辑框_单号->text(), secondNumber);
    EXPECT_EQ(sqlValue(scratch.conninfo(),
                  QStringLiteral("SELECT 收银台 FROM 销售记录 WHERE 销售票号='%1'").arg(firstNumber)),
        QStringLiteral("收银台A"));
    EXPECT_EQ(sqlValue(scratch.conninfo(),
                  QStringLiteral("SELECT 收银台 FROM 销售记录 WHERE 销售票号='%1'").arg(secondNumber)),
        QStringLiteral("收银台B"));
    EXPECT_EQ(sqlValue(scratch.conninfo(),
                  QStringLiteral("SELECT string_agg(名称, ',') FROM 销售详情 d JOIN 销售记录 r ON r.ID = "
                                 "d.关联 WHERE r.销售票号='%1'")
                      .arg(secondNumber)),
        QStringLiteral("电源线"));

    // The first till's next sale goes on after the second's number.
    first.add(QStringLiteral("耳机"), QStringLiteral("1"), QStringLiteral("8"));
    first.window().PrintReceiptButton();
    ASSERT_EQ(first.printers->titles.size(), 2);
    const QString thirdNumber = first.printers->titles.back().mid(QStringLiteral("receipt").size());
    EXPECT_EQ(sequence(thirdNumber), sequence(secondNumber) + 1);
    EXPECT_EQ(first.ui().编辑框_单号->text(), thirdNumber);
}
