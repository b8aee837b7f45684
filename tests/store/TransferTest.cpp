/*
 * Tests moving a single till's HH.mdb into a PostgreSQL server, both through
 * Transfer::importIntoServer and through the program's --import command line. makeTillFile builds
 * the file from the template plus generated sales with gapped IDs, null and empty values and
 * quoted text. The Importing fixture supplies a scratch server database already prepared by
 * Schema::prepareServer. After an import, each table must match the file in row count, IDs and a
 * digest of values, and the records window's totals must agree. An import is refused, leaving the
 * server as it was, once the server holds anything beyond the template's sample sale.
 */
#include "store/Transfer.h"

#include "common/Money.h"
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/Sales.h"
#include "store/SalesRecords.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ShopKey.h"
#include "store/TemplateDatabase.h"
#include "support/PgScratch.h"
#include "support/Processes.h"
#include "support/TableContents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace tillora;
using namespace tillora::test;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Reports the connection's last error as a test failure and returns false, so a builder can end
// with return failed(db).
bool failed(Connection& db)
{
    ADD_FAILURE() << text(db.lastError());
    return false;
}

// A single till's HH.mdb: the template's rows and `sales` generated sales of
// 1 to 10 lines each, in one transaction. withTillColumn false makes a file as
// versions before the till column wrote it.
bool makeTillFile(const QString& path, int sales, bool withTillColumn = true)
{
    // The template is written first, so the file holds its rows, the sample sale 401 among them,
    // before the generated ones.
    if (!writeTemplateDatabase(path, QString::fromLatin1(kDatabasePassword)))
        return false;
    Database db;
    if (!db.open(path, QString::fromLatin1(kDatabasePassword)))
        return false;
    // The table as older versions made it; the engine here has no DROP COLUMN.
    if (!withTillColumn
        && !db.execScript(QStringLiteral(
            "PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON;"
            "ALTER TABLE 销售记录 RENAME TO 旧销售记录;"
            "CREATE TABLE 销售记录 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 销售票号 TEXT, 销售时间 TEXT, "
            "数量 TEXT, 金额 TEXT, 收银员 TEXT, 备注 TEXT);"
            "INSERT INTO 销售记录 SELECT ID, 销售票号, 销售时间, 数量, 金额, 收银员, 备注 FROM 旧销售记录;"
            "DROP TABLE 旧销售记录; PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON;")))
        return failed(db);
    // All sales go in one transaction that is committed only at the end; an early return skips the
    // commit.
    Transaction transaction(db);
    // The statement naming 收银台 is used only when the file has that column.
    const QString record = withTillColumn
        ? QStringLiteral("INSERT INTO 销售记录 (ID, 销售票号, 销售时间, 数量, 金额, 收银员, 备注, 收银台) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        : QStringLiteral("INSERT INTO 销售记录 (ID, 销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Pre-incremented below, so line IDs run 1001, 1002, … in insertion order, independent of the
    // sale IDs.
    qint64 lineId = 1000;
    for (int i = 0; i < sales; ++i) {
        // Sale IDs step by 3: 1000, 1003, 1006, …; for 10,000 sales the last is 1000 + 9,999 × 3 =
        // 30,997.
        const qint64 id = 1000 + qint64(i) * 3; // gaps, as deleted sales leave them
        // Between 1 and 10 lines: sale 0 has 1, sale 1 has 8 (7 % 10 + 1), sale 2 has 5 (14 % 10 +
        // 1).
        const int lines = 1 + (i * 7) % 10;
        money::Cents total = 0;
        int quantity = 0;
        std::vector<QVariantList> lineValues;
        for (int l = 0; l < lines; ++l) {
            // Quantity 1 to 4, cycling with sale and line index.
            const int q = 1 + (i + l) % 4;
            const money::Cents price = 50 + (i * 13 + l * 101) % 99'950;
            // The record's totals are sums over its lines, so they agree with its 销售详情 rows.
            total += q * price;
            quantity += q;
            // The remark of a few lines is missing, as the program leaves it.
            const QVariant remark
                = l % 3 == 0 ? QVariant() : QVariant(QStringLiteral("备注 'x' \r\n%1").arg(l));
            lineValues.push_back({ ++lineId, id, QStringLiteral("商品%1").arg(l), QString::number(q),
                money::text(price), money::text(q * price), money::text(q * price), remark });
        }
        // Order numbers are 17060700 followed by the index in five digits, so sale 42 is
        // 1706070000042. Sale 30's time is 2017-06-03 06:30:00 (day 1 + 30 % 28, hour 30 % 24,
        // minute 30). The remark is a null QString except on every fifth sale, which gets an empty
        // one, so both kinds must survive the import.
        QVariantList values { id, QStringLiteral("17060700%1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("2017-06-%1 %2:%3:00")
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 24, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')),
            QString::number(quantity), money::text(total),
            i % 2 ? QStringLiteral("admin") : QStringLiteral("小王"),
            i % 5 ? QString() : QStringLiteral("") };
        // Every fourth sale (index 0, 4, 8, …) has no till.
        if (withTillColumn)
            values << (i % 4 ? QVariant(QStringLiteral("收银台1")) : QVariant());
        if (!db.exec(record, values))
            return failed(db);
        for (const QVariantList& line : lineValues) {
            if (!db.exec(QStringLiteral("INSERT INTO 销售详情 (ID, 关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    line))
                return failed(db);
        }
    }
    // Only a committed transaction counts as success.
    return transaction.commit();
}

// The records window's totals over every sale: the summed quantity and amount
// in exact cents, and how many sales there are.
struct Totals {
    qint64 sales = 0;
    // The quantity text goes through money::read and money::rounded like the amount, so both are
    // summed exactly in the same unit.
    money::Cents quantity = 0;
    money::Cents amount = 0;
    // Defaulted comparison lets optional Totals be compared with EXPECT_EQ.
    bool operator==(const Totals&) const = default;
};

// Asks SalesRecords for every sale from 2000 to 2100, which spans all generated 2017 sales. A
// failed query gives std::nullopt.
std::optional<Totals> totalsOf(Connection& db)
{
    SalesQuery all;
    all.firstDay = QDate(2000, 1, 1);
    all.end = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
    const auto sales = SalesRecords(db).matching(all);
    if (!sales)
        return std::nullopt;
    Totals totals;
    for (const SavedSale& sale : *sales) {
        ++totals.sales;
        totals.quantity += money::rounded(money::read(sale.quantity));
        totals.amount += money::rounded(money::read(sale.amount));
    }
    return totals;
}

// Each test gets a fresh scratch server database prepared to Ready, so it holds the template's
// tables and rows before any import. The whole suite is skipped when no test server is configured.
class Importing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
        ASSERT_TRUE(pg.isValid()) << text(pg.error());
        ASSERT_TRUE(server.open(pg.conninfo())) << text(server.lastError());
        ASSERT_EQ(Schema::prepareServer(server), Schema::ServerState::Ready) << text(server.lastError());
    }
    // The till file lives in a temporary folder that is removed with the fixture.
    QString filePath() const { return QDir(dir.path()).filePath(QStringLiteral("HH.mdb")); }
    void openFile()
    {
        ASSERT_TRUE(file.open(filePath(), QString::fromLatin1(kDatabasePassword))) << text(file.lastError());
    }

    QTemporaryDir dir;
    ScratchDatabase pg;
    ServerConnection server;
    Database file;
};

} // namespace

TEST_F(Importing, TenThousandSalesArriveWithTheirIdsLinksAndTotals)
{
    // 10,000 generated sales plus the template's sample sale make the 10,001 rows expected below.
    ASSERT_TRUE(makeTillFile(filePath(), 10'000));
    openFile();
    // Taken before the import, to show at the end that the import did change the server.
    const auto before = contentsOf(server);

    QElapsedTimer took;
    took.start();
    Transfer::Counts counts;
    QString error;
    ASSERT_EQ(Transfer::importIntoServer(file, server, counts, &error), Transfer::ImportResult::Imported)
        << text(error);
    // The elapsed time is only printed; no limit is asserted.
    std::cout << "import of 10,000 sales: " << took.elapsed() << " ms\n";

    const auto inFile = contentsOf(file);
    const auto onServer = contentsOf(server);
    for (const QString& table : Schema::tableNames()) {
        SCOPED_TRACE(text(table));
        EXPECT_EQ(onServer.at(table).rows, inFile.at(table).rows);
        EXPECT_EQ(onServer.at(table).ids, inFile.at(table).ids);
        EXPECT_EQ(onServer.at(table).digest, inFile.at(table).digest) << "values differ";
    }
    // One count per table, with 销售记录 sixth and 销售详情 seventh.
    ASSERT_EQ(counts.size(), 7u);
    EXPECT_EQ(counts[5].table, QStringLiteral("销售记录"));
    EXPECT_EQ(counts[5].rows, 10'001);
    EXPECT_EQ(counts[6].rows, inFile.at(QStringLiteral("销售详情")).rows);
    const auto fileTotals = totalsOf(file);
    ASSERT_TRUE(fileTotals);
    EXPECT_EQ(totalsOf(server), fileTotals);
    EXPECT_EQ(fileTotals->sales, 10'001);

    // New rows go on after the imported IDs.
    StoredSale sale;
    sale.orderNumber = QStringLiteral("1706080000001");
    sale.time = QStringLiteral("2017-06-08 10:00:00");
    sale.lines = { { QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("1.00"),
        QStringLiteral("1.00"), QString() } };
    // The last imported sale ID is 30,997, so the next stored sale must get 30,998.
    EXPECT_EQ(Sales::store(server, sale), 1000 + 9'999 * 3 + 1) << text(server.lastError());

    // A second import finds sales on the server and changes nothing.
    const auto afterImport = contentsOf(server);
    // The server now holds sales besides the sample, so importing again is refused.
    EXPECT_EQ(Transfer::importIntoServer(file, server, counts, &error), Transfer::ImportResult::Refused);
    EXPECT_EQ(contentsOf(server), afterImport);
    EXPECT_NE(afterImport, before);
}

TEST_F(Importing, AFileWithoutTheTillColumnIsImportedAsItIs)
{
    // 30 sales in a file whose 销售记录 lacks the 收银台 column.
    ASSERT_TRUE(makeTillFile(filePath(), 30, false));
    openFile();
    Transfer::Counts counts;
    QString error;
    ASSERT_EQ(Transfer::importIntoServer(file, server, counts, &error), Transfer::ImportResult::Imported)
        << text(error);
    EXPECT_EQ(contentsOf(server, false), contentsOf(file, false));
    // The server's 收银台 column stays null for every imported row.
    EXPECT_EQ(
        sqlValue(pg.conninfo(), QStringLiteral("SELECT count(*) FROM 销售记录 WHERE 收银台 IS NOT NULL")),
        QStringLiteral("0"));
    // The file itself is left as it was.
    const auto columns = file.query(QStringLiteral("PRAGMA table_info(销售记录)"));
    ASSERT_TRUE(columns);
    // Still the seven columns the old table was made with: importing does not add 收银台 to the file.
    EXPECT_EQ(columns->size(), 7u);
}

TEST_F(Importing, OnlyTheTemplatesSampleSaleMayBeOnTheServer)
{
    ASSERT_TRUE(makeTillFile(filePath(), 5));
    openFile();
    struct Case {
        const char* what;
        const char* change;
    };
    // Each change leaves the server holding more than the template's sample sale alone: either a
    // second sale at 402, or sale 401 under a different order number.
    const Case cases[] = {
        { "another sale", "INSERT INTO 销售记录 (ID, 销售票号) VALUES (402, '1706070000001')" },
        { "the sample's ID with another number",
            "UPDATE 销售记录 SET 销售票号 = '1706070000001' WHERE ID = 401" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scratch database per case, so the first change does not carry into the second.
        ScratchDatabase other;
        ASSERT_TRUE(other.isValid());
        ServerConnection db;
        ASSERT_TRUE(db.open(other.conninfo()));
        ASSERT_EQ(Schema::prepareServer(db), Schema::ServerState::Ready);
        ASSERT_TRUE(runSql(other.conninfo(), QString::fromUtf8(c.change)));
        const auto before = contentsOf(db);
        Transfer::Counts counts;
        EXPECT_EQ(Transfer::importIntoServer(file, db, counts), Transfer::ImportResult::Refused);
        EXPECT_EQ(contentsOf(db), before);
    }
}

TEST_F(Importing, TheCommandLineImportsOnceAndSaysSo)
{
    ASSERT_TRUE(makeTillFile(filePath(), 200));
    const auto run = [](const QStringList& arguments, QString* out = nullptr, QString* err = nullptr) {
        return test::runProgram(QStringLiteral(TILLORA_BINARY), arguments, out, err);
    };
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("none.mdb"));
    // Port 1 with a 2-second connect timeout makes the connection fail quickly.
    const QString unreachable = QStringLiteral("host=127.0.0.1 port=1 dbname=x user=x connect_timeout=2");
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
    };
    // Each refusal has its own exit code: 64 when --server is missing, 1 for a file that does not
    // exist, 2 when the server cannot be reached. In each case, output goes only to standard
    // error.
    const Case refusals[] = {
        { "no server", { QStringLiteral("--import"), filePath() }, 64 },
        { "no such file", { QStringLiteral("--import"), missing, QStringLiteral("--server"), pg.conninfo() },
            1 },
        { "server unreachable",
            { QStringLiteral("--import"), filePath(), QStringLiteral("--server"), unreachable }, 2 },
    };
    const auto before = contentsOf(server);
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        QString out;
        QString err;
        EXPECT_EQ(run(c.arguments, &out, &err), c.exitCode) << text(err);
        EXPECT_TRUE(out.isEmpty()) << text(out);
        EXPECT_FALSE(err.isEmpty());
    }
    // No refusal changed the server.
    EXPECT_EQ(contentsOf(server), before);

    const QStringList import { QStringLiteral("--import"), filePath(), QStringLiteral("--server"),
        pg.conninfo() };
    QString out;
    QString err;
    ASSERT_EQ(run(import, &out, &err), 0) << text(err);
    // 201 sales = 200 generated plus the sample; the template has one 用户登录 row.
    EXPECT_TRUE(out.contains(QStringLiteral("已导入：销售记录 201 行\n"))) << text(out);
    EXPECT_TRUE(out.contains(QStringLiteral("已导入：用户登录 1 行\n"))) << text(out);
    openFile();
    const auto imported = contentsOf(server);
    EXPECT_EQ(imported, contentsOf(file));

    // A second run is refused with exit code 3 and a message that the server already has sales.
    EXPECT_EQ(run(import, &out, &err), 3);
    EXPECT_TRUE(err.contains(QStringLiteral("服务器上已有销售记录"))) << text(err);
    EXPECT_EQ(contentsOf(server), imported);
}

TEST_F(Importing, AnEmptyServerDatabaseGetsItsTablesFromTheCommand)
{
    ASSERT_TRUE(makeTillFile(filePath(), 3));
    // This database was never prepared, so the command itself must create the tables before
    // importing.
    ScratchDatabase empty;
    ASSERT_TRUE(empty.isValid());
    QProcess process;
    process.start(QStringLiteral(TILLORA_BINARY),
        { QStringLiteral("--import"), filePath(), QStringLiteral("--server"), empty.conninfo() });
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // 4 = 3 generated sales plus the template's sample.
    EXPECT_EQ(
        sqlValue(empty.conninfo(), QStringLiteral("SELECT count(*) FROM 销售记录")), QStringLiteral("4"));
}

// A till's file under its shop's own key, imported on a PC that does not hold
// that key: the key file exported from the till comes with --key.
TEST_F(Importing, AFileUnderAnotherKeyIsImportedWithItsKeyFile)
{
    ASSERT_TRUE(makeTillFile(filePath(), 3));
    const QString key = ShopKey::generate();
    // The file is rekeyed to a generated key, so the fixed key no longer opens it and --key is
    // needed.
    ASSERT_TRUE(rekeyFile(filePath(), QString::fromLatin1(kDatabasePassword), key));
    const QString keyFile = QDir(dir.path()).filePath(QStringLiteral("till.key"));
    ASSERT_TRUE(ShopKey::exportTo(keyFile, key));
    ScratchDatabase empty;
    ASSERT_TRUE(empty.isValid());
    struct Case {
        const char* what;
        QStringList extra;
        int exitCode;
        const char* said;
    };
    // Without --key the program exits with 1 and names the option. The till file itself given as
    // --key is rejected as not a shop key file, while the exported key file imports. The empty
    // expected text of the last case matches any error output.
    const Case cases[] = {
        { "no key file", {}, 1, "--key" },
        { "not a key file", { QStringLiteral("--key"), filePath() }, 1, "不是店铺密钥文件" },
        { "the till's key file", { QStringLiteral("--key"), keyFile }, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList arguments { QStringLiteral("--import"), filePath(), QStringLiteral("--server"),
            empty.conninfo() };
        QString err;
        EXPECT_EQ(
            test::runProgram(QStringLiteral(TILLORA_BINARY), arguments + c.extra, nullptr, &err), c.exitCode)
            << text(err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << text(err);
    }
    // 4 rows show that only the last case imported: 3 generated sales plus the sample.
    EXPECT_EQ(
        sqlValue(empty.conninfo(), QStringLiteral("SELECT count(*) FROM 销售记录")), QStringLiteral("4"));
}
