/*
 * Checks SalesReport's totals over a shop database on both engines. sale stores a sale through
 * Sales::store with a running ticket number and a payment method. oldSale inserts rows directly
 * and leaves the method NULL. fillShop lays out seven sales around kDay that probe both midnights,
 * a deleted sale and an unreadable discounted price. groups and products flatten the results into
 * pairs and tuples, and each ReportFigures compares as sales count, quantity in hundredths, amount
 * in cents and discounted in cents.
 */
#include "store/SalesReport.h"

#include "StoreFixture.h"
#include "store/Sales.h"
#include "store/SalesRecords.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

// Passing kDay as both first and last day makes a one-day range, midnight to midnight.
const QDate kDay(2024, 5, 1);

struct Line {
    const char* name;
    const char* quantity;
    const char* amount;
    const char* discounted;
};

// Adds the sale builders and the result flatteners to StoreFixture, and keeps a ticket counter per
// test.
class SalesReportFixture : public StoreFixture {
protected:
    // A sale as the sales window stores it now, with its payment method.
    qint64 sale(const char* time, const char* method, const char* cashier, const char* quantity,
        const char* amount, std::initializer_list<Line> lines)
    {
        // The braces fill StoredSale in field order; only the ticket, time, quantity, amount,
        // cashier and payment method are set, and the rest stay empty or false.
        StoredSale stored { QStringLiteral("T%1").arg(++m_number), QString::fromUtf8(time),
            QString::fromUtf8(quantity), QString::fromUtf8(amount), QString::fromUtf8(cashier), {}, {}, {},
            false, QString::fromUtf8(method), {}, {} };
        for (const Line& line : lines)
            stored.lines.push_back({ QString::fromUtf8(line.name), QString::fromUtf8(line.quantity), {},
                QString::fromUtf8(line.amount), QString::fromUtf8(line.discounted), {} });
        // An id of 0 or less counts as a failed store, but it is still returned so the caller
        // carries on.
        const qint64 id = Sales::store(db, stored);
        EXPECT_GT(id, 0) << db.lastError().toStdString();
        return id;
    }
    // A sale stored before the payment method was kept: its column is NULL.
    void oldSale(const char* time, const char* quantity, const char* amount, Line line)
    {
        // The payment method column is left out of the insert, so it stays NULL. Both old sales
        // share the ticket 'old'.
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员) VALUES "
                                   "('old', ?, ?, ?, 'admin')"),
                { QString::fromUtf8(time), QString::fromUtf8(quantity), QString::fromUtf8(amount) }));
        // The new sale's id becomes the line's 关联, which ties the detail row to its sale.
        const qint64 id = db.lastInsertId();
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 金额, 折后) VALUES (?, ?, ?, ?, ?)"),
            { id, QString::fromUtf8(line.name), QString::fromUtf8(line.quantity),
                QString::fromUtf8(line.amount), QString::fromUtf8(line.discounted) }));
    }

    // The shop's fixture around kDay (the template's own sale of 2016 lies outside every range):
    //   #1 04-30 23:59:59  old, no method  admin  2    20.00  麦克风 2 20.00/20.00
    //   #2 05-01 00:00:00  old, no method  admin  1    10.00  麦克风 1 10.00/10.00
    //   #3 05-01 09:15:00  现金           小王   3    35.50  电源线 2 12.00/10.80, 麦克风 1 23.50/23.50
    //   #4 05-01 09:59:59  微信           admin  1.5   0.30  电源线 1.5 0.30/0.27
    //   #5 05-01 23:59:59  现金           小王   1     5.05  数据线 1 5.05/"x" (no number: 0)
    //   #6 05-01 12:00:00  现金           admin  5   100.00  deleted with its lines
    //   #7 05-02 00:00:00  现金           admin  1     7.00  麦克风 1 7.00/7.00
    void fillShop()
    {
        oldSale("2024-04-30 23:59:59", "2", "20.00", { "麦克风", "2", "20.00", "20.00" });
        oldSale("2024-05-01 00:00:00", "1", "10.00", { "麦克风", "1", "10.00", "10.00" });
        sale("2024-05-01 09:15:00", "现金", "小王", "3", "35.50",
            { { "电源线", "2", "12.00", "10.80" }, { "麦克风", "1", "23.50", "23.50" } });
        sale("2024-05-01 09:59:59", "微信", "admin", "1.5", "0.30", { { "电源线", "1.5", "0.30", "0.27" } });
        sale("2024-05-01 23:59:59", "现金", "小王", "1", "5.05", { { "数据线", "1", "5.05", "x" } });
        const qint64 deleted = sale(
            "2024-05-01 12:00:00", "现金", "admin", "5", "100.00", { { "麦克风", "5", "100.00", "100.00" } });
        // Deleting through SalesRecords also takes the sale's lines along, so #6's 100.00 must
        // show up in no figure.
        ASSERT_TRUE(SalesRecords(db).deleteRecord(deleted));
        sale("2024-05-02 00:00:00", "现金", "admin", "1", "7.00", { { "麦克风", "1", "7.00", "7.00" } });
    }

    static std::vector<std::pair<QString, ReportFigures>> groups(const std::vector<ReportGroup>& found)
    {
        std::vector<std::pair<QString, ReportFigures>> pairs;
        for (const ReportGroup& group : found)
            pairs.emplace_back(group.key, group.figures);
        return pairs;
    }
    // name, quantity in hundredths, amount and discounted in cents.
    using Product = std::tuple<QString, qint64, qint64, qint64>;
    static std::vector<Product> products(const std::vector<ProductSold>& found)
    {
        std::vector<Product> tuples;
        for (const ProductSold& product : found)
            tuples.emplace_back(product.name, product.quantityHundredths, product.amount, product.discounted);
        return tuples;
    }

private:
    // Numbering restarts with each test, giving tickets T1, T2 and so on.
    int m_number = 0;
};

} // namespace

TILLORA_ON_BOTH_ENGINES(SalesReportFixture);

TEST_P(SalesReportFixture, TheDaysFiguresFromMidnightToMidnight)
{
    fillShop();
    const auto report = SalesReport::figures(db, kDay, kDay);
    ASSERT_TRUE(report) << db.lastError().toStdString();
    // #2 to #5: 1 + 3 + 1.5 + 1 items; 10.00 + 35.50 + 0.30 + 5.05; 10.00 + 34.30 + 0.27 + 0.
    EXPECT_EQ(report->overall, (ReportFigures { 4, 650, 5085, 4457 }));

    // The amounts here run from largest to smallest. The empty key is sale #2, whose method is
    // NULL.
    const std::vector<std::pair<QString, ReportFigures>> methods = {
        { QStringLiteral("现金"), { 2, 400, 4055, 3430 } },
        { QString(), { 1, 100, 1000, 1000 } }, // the old sale without one
        { QStringLiteral("微信"), { 1, 150, 30, 27 } },
    };
    EXPECT_EQ(groups(report->byPaymentMethod), methods);
    // admin is #2 and #4: 1 + 1.5 items, 10.00 + 0.30, and discounted 10.00 + 0.27 = 10.27.
    const std::vector<std::pair<QString, ReportFigures>> cashiers = {
        { QStringLiteral("小王"), { 2, 400, 4055, 3430 } },
        { QStringLiteral("admin"), { 2, 250, 1030, 1027 } },
    };
    EXPECT_EQ(groups(report->byCashier), cashiers);

    // #3 at 09:15 and #4 at 09:59:59 both fall in hour 9: 3 + 1.5 = 4.50 items, 35.50 + 0.30 =
    // 35.80, and discounted 34.30 + 0.27 = 34.57.
    std::array<ReportFigures, 24> hours {};
    hours[0] = { 1, 100, 1000, 1000 };
    hours[9] = { 2, 450, 3580, 3457 };
    hours[23] = { 1, 100, 505, 0 };
    EXPECT_EQ(report->byHour, hours);

    // 麦克风 sums the lines of #2 and #3 (1 + 1 items, 10.00 + 23.50). 电源线 sums 2 + 1.5 items for
    // 12.00 + 0.30, discounted 10.80 + 0.27.
    const std::vector<Product> byAmount = { { QStringLiteral("麦克风"), 200, 3350, 3350 },
        { QStringLiteral("电源线"), 350, 1230, 1107 }, { QStringLiteral("数据线"), 100, 505, 0 } };
    EXPECT_EQ(products(report->topByAmount), byAmount);
    // Sorted by quantity, 电源线's 3.50 items lead 麦克风's 2.00.
    const std::vector<Product> byQuantity = { { QStringLiteral("电源线"), 350, 1230, 1107 },
        { QStringLiteral("麦克风"), 200, 3350, 3350 }, { QStringLiteral("数据线"), 100, 505, 0 } };
    EXPECT_EQ(products(report->topByQuantity), byQuantity);
}

TEST_P(SalesReportFixture, ARangeOfDaysAndTheTakingsPerDay)
{
    fillShop();
    // Adding April 30 brings in old sale #1, so the NULL-method group now holds #1 and #2: 2
    // sales, 30.00. 现金's 40.55 still keeps first place.
    const auto twoDays = SalesReport::figures(db, kDay.addDays(-1), kDay);
    ASSERT_TRUE(twoDays);
    EXPECT_EQ(twoDays->overall, (ReportFigures { 5, 850, 7085, 6457 }));
    ASSERT_FALSE(twoDays->byPaymentMethod.empty());
    EXPECT_EQ(twoDays->byPaymentMethod[1].key, QString());
    EXPECT_EQ(twoDays->byPaymentMethod[1].figures, (ReportFigures { 2, 300, 3000, 3000 }));

    // The four days include April 29, which has no sale and still gets a zero row. May 2 holds
    // only #7, and May 1 still counts 4 sales, so the deleted #6 adds nothing.
    const auto days = SalesReport::takingsPerDay(db, kDay.addDays(-2), kDay.addDays(1));
    ASSERT_TRUE(days) << db.lastError().toStdString();
    ASSERT_EQ(days->size(), 4u);
    const std::vector<std::tuple<QDate, qint64, qint64, qint64>> expected = {
        { kDay.addDays(-2), 0, 0, 0 },
        { kDay.addDays(-1), 1, 2000, 2000 },
        { kDay, 4, 5085, 4457 },
        { kDay.addDays(1), 1, 700, 700 },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const DayTakings& day = (*days)[i];
        EXPECT_EQ(std::make_tuple(day.day, day.sales, day.total, day.discounted), expected[i]) << i;
    }

    // A range with no sales is still a report, with zero figures and empty lists, not a failure.
    const auto empty = SalesReport::figures(db, QDate(2030, 1, 1), QDate(2030, 1, 1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->overall, ReportFigures {});
    EXPECT_TRUE(empty->byPaymentMethod.empty());
    EXPECT_TRUE(empty->topByAmount.empty());
}

// A hundred sales of 0.10 come to 10.00 exactly (added as doubles they would
// not), and of twelve products only the first ten are kept, ties by name.
TEST_P(SalesReportFixture, SumsAreExactAndTheTopTenAreTen)
{
    // i % 12 gives names p00 to p11, so each of the twelve products is sold ten times: 1000
    // hundredths and 100 cents each, 120 sales and 12.00 in all.
    for (int i = 0; i < 120; ++i) {
        const QByteArray name = QStringLiteral("p%1").arg(i % 12, 2, 10, QLatin1Char('0')).toUtf8();
        sale("2024-05-01 10:00:00", "支付宝", "admin", "1", "0.10",
            { { name.constData(), "1", "0.10", "0.10" } });
    }
    const auto report = SalesReport::figures(db, kDay, kDay);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->overall, (ReportFigures { 120, 12000, 1200, 1200 }));
    ASSERT_EQ(report->topByAmount.size(), 10u);
    ASSERT_EQ(report->topByQuantity.size(), 10u);
    // All twelve products tie at 1.00, so the kept ten run p00 to p09 by name.
    EXPECT_EQ(products(report->topByAmount).front(), Product(QStringLiteral("p00"), 1000, 100, 100));
    EXPECT_EQ(report->topByAmount.back().name, QStringLiteral("p09"));
}

TEST_P(SalesReportFixture, AFailedStatementIsNoReport)
{
    // With the detail table broken, both report functions must give no value.
    breakTable(QStringLiteral("销售详情"));
    EXPECT_FALSE(SalesReport::figures(db, kDay, kDay));
    EXPECT_FALSE(SalesReport::takingsPerDay(db, kDay, kDay));
}

// The quick reading of plain stored numbers and the general reading of any
// other text agree; halves of a cent round away from zero.
TEST(SalesReportNumbers, TextsReadAsHundredths)
{
    const struct {
        const char* text;
        qint64 hundredths;
    } cases[] = {
        { "10", 1000 },
        { "10.5", 1050 },
        { "10.50", 1050 },
        { "12.", 1200 },
        { "0.004", 0 },
        { "10.005", 1001 },
        { "10.0049", 1000 },
        { "999999999999.99", 99999999999999 },
        { ".5", 50 },
        { " 7.25", 725 },
        { "7.25元", 725 },
        { "-3.50", -350 },
        { "-0.005", -1 },
        { "1e2", 10000 },
        { "１２", 1200 },
        { "1.2.3", 120 },
        { "abc", 0 },
        { ".", 0 },
        { "", 0 },
    };
    // hundredthsOf reads raw bytes. The cases show that leading blanks are skipped and trailing
    // text is ignored, so "1.2.3" stops at its second dot. A third decimal rounds half away from
    // zero, so "10.005" gives 1001 and "-0.005" gives -1. An exponent is applied, full-width
    // digits are read, and unreadable or empty text gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(SalesReport::hundredthsOf(QByteArrayView(c.text)), c.hundredths) << c.text;
}
