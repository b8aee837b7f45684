/*
 * Tests Sales, the store's sale writer and order-number readers, against the template database the
 * SalesStore fixture opens. Storing writes one 销售记录 row and one 销售详情 row per line, linked by 关联,
 * and each field must read back exactly as given. A sale with a line too long to store leaves no
 * row behind, and the connection stays usable. The readers are checked for three outcomes: a
 * value, an empty or zero value when rows are missing, and std::nullopt when the statement itself
 * fails.
 */
#include "store/Sales.h"

#include "StoreFixture.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

class SalesStore : public StoreFixture {
protected:
    // Two lines whose quantities 2 + 3 and amounts 20.00 + 30.00 match the record's totals of 5
    // and 50.00. The remarks keep leading and trailing spaces, and the second name holds both
    // quote characters, so any trimming or quoting on the way in shows up as a mismatch.
    static StoredSale twoLines()
    {
        StoredSale sale { QStringLiteral("1612120000002"), QStringLiteral("2016-12-12 09:30:00"),
            QStringLiteral("5"), QStringLiteral("50.00"), QStringLiteral("admin"), QStringLiteral("备注 "),
            {}, QStringLiteral("收银台1"), false, QStringLiteral("微信"), QStringLiteral("张三"),
            QStringLiteral("13800000001") };
        sale.lines.push_back({ QStringLiteral("mkf-麦克风"), QStringLiteral("2"), QStringLiteral("10.00"),
            QStringLiteral("20.00"), QStringLiteral("20.00"), QStringLiteral(" 备注") });
        sale.lines.push_back({ QStringLiteral("it's \"x\""), QStringLiteral("3"), QStringLiteral("10.00"),
            QStringLiteral("30.00"), QStringLiteral("28.50"), QStringLiteral(" 备注") });
        return sale;
    }
    // Row count of a table, read from the single row that count(*) returns.
    qint64 count(const QString& table)
    {
        return db.query(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))->front().integer(1);
    }
};

} // namespace

// Instantiates the parameterised SalesStore cases; without it no TEST_P below runs.
TILLORA_ON_BOTH_ENGINES(SalesStore);

TEST_P(SalesStore, StoresTheRecordAndItsLinesAsGiven)
{
    const StoredSale sale = twoLines();
    const qint64 id = Sales::store(db, sale);
    // The template's sample sale has ID 401, so the first stored sale takes 402.
    ASSERT_EQ(id, 402);
    const Row record = db.query(QStringLiteral("SELECT * FROM 销售记录 WHERE ID=?"), { id })->front();
    EXPECT_EQ(record.text(QStringLiteral("销售票号")), sale.orderNumber);
    EXPECT_EQ(record.text(QStringLiteral("销售时间")), sale.time);
    EXPECT_EQ(record.text(QStringLiteral("数量")), sale.totalQuantity);
    EXPECT_EQ(record.text(QStringLiteral("金额")), sale.totalAmount);
    EXPECT_EQ(record.text(QStringLiteral("收银员")), sale.cashier);
    EXPECT_EQ(record.text(QStringLiteral("备注")), sale.remark);
    EXPECT_EQ(record.text(QStringLiteral("收银台")), sale.till);
    EXPECT_EQ(record.text(QStringLiteral("付款方式")), QStringLiteral("微信"));
    EXPECT_EQ(record.text(QStringLiteral("客户")), QStringLiteral("张三"));
    EXPECT_EQ(record.text(QStringLiteral("电话")), QStringLiteral("13800000001"));
    const auto lines = db.query(QStringLiteral("SELECT * FROM 销售详情 WHERE 关联=? ORDER BY ID"), { id });
    ASSERT_EQ(lines->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const StoredSaleLine& line = sale.lines[i];
        const Row& row = (*lines)[i];
        EXPECT_EQ(row.text(QStringLiteral("名称")), line.name);
        EXPECT_EQ(row.text(QStringLiteral("数量")), line.quantity);
        EXPECT_EQ(row.text(QStringLiteral("单价")), line.unitPrice);
        EXPECT_EQ(row.text(QStringLiteral("金额")), line.amount);
        EXPECT_EQ(row.text(QStringLiteral("折后")), line.discounted);
        EXPECT_EQ(row.text(QStringLiteral("备注")), line.remark);
    }
    EXPECT_EQ(Sales::newestSaleId(db), id);
    EXPECT_EQ(Sales::orderNumberOf(db, id), sale.orderNumber);
}

// A line that cannot be stored takes the whole sale with it, the record too.
TEST_P(SalesStore, AFailedLineStoresNothing)
{
    StoredSale sale = twoLines();
    sale.lines.back().name = QString(51, QLatin1Char('x'));
    EXPECT_EQ(Sales::store(db, sale), 0);
    // Only the template's sample sale and its single line remain: neither the record nor the
    // storable first line of the refused sale was kept.
    EXPECT_EQ(count(QStringLiteral("销售记录")), 1);
    EXPECT_EQ(count(QStringLiteral("销售详情")), 1);
    EXPECT_EQ(Sales::newestSaleId(db), 401);
    // The connection is usable afterwards: the next sale goes in whole (the
    // server does not hand out the failed sale's ID again).
    EXPECT_GE(Sales::store(db, twoLines()), 402);
    // 3 = the template's line plus both lines of the new sale.
    EXPECT_EQ(count(QStringLiteral("销售详情")), 3);
}

// A choice switched off stores no value, as old sales have none.
TEST_P(SalesStore, NoPaymentMethodOrCustomerIsStoredAsNone)
{
    StoredSale sale = twoLines();
    sale.paymentMethod.clear();
    sale.customer.clear();
    sale.telephone.clear();
    const qint64 id = Sales::store(db, sale);
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        db.query(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE ID = ? AND 付款方式 IS NULL AND 客户 IS "
                                "NULL AND 电话 IS NULL"),
              { id })
            ->front()
            .integer(1),
        1);
    // Longer than the column holds: the sale is refused whole, not cut.
    sale.paymentMethod = QString(51, QLatin1Char('x'));
    EXPECT_EQ(Sales::store(db, sale), 0);
}

TEST_P(SalesStore, OrderNumberReaders)
{
    // The template configuration gives mode 1 and prefix 000000. The format 'abc' reads as mode 0,
    // and a missing configuration row reads as mode 0 and an empty prefix rather than as a
    // failure.
    EXPECT_EQ(Sales::numberingMode(db), 1);
    EXPECT_EQ(Sales::customOrderPrefix(db), QStringLiteral("000000"));
    EXPECT_EQ(Sales::newestSaleId(db), 401);
    EXPECT_EQ(Sales::orderNumberOf(db, 401), QStringLiteral("1608180000001"));
    // An unknown ID gives an empty string, not std::nullopt, which is kept for a failed statement.
    EXPECT_EQ(Sales::orderNumberOf(db, 999), QString());

    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE 配置文件 SET 全局单号格式='abc'")));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 销售记录")));
    EXPECT_EQ(Sales::numberingMode(db), 0);
    // With no sales left, the newest ID reads as 0.
    EXPECT_EQ(Sales::newestSaleId(db), 0);
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 配置文件")));
    EXPECT_EQ(Sales::customOrderPrefix(db), QString());
    EXPECT_EQ(Sales::numberingMode(db), 0);
}

TEST_P(SalesStore, FailedStatementsReportFailure)
{
    // Once the table is renamed away, each reader must report std::nullopt rather than a default
    // such as 0 or an empty string, and store returns 0.
    breakTable(QStringLiteral("配置文件"));
    EXPECT_EQ(Sales::numberingMode(db), std::nullopt);
    EXPECT_EQ(Sales::customOrderPrefix(db), std::nullopt);
    breakTable(QStringLiteral("销售记录"));
    EXPECT_EQ(Sales::newestSaleId(db), std::nullopt);
    EXPECT_EQ(Sales::orderNumberOf(db, 401), std::nullopt);
    EXPECT_EQ(Sales::store(db, twoLines()), 0);
}
