#include "store/SalesRecords.h"

#include "EngineFixture.h"
#include "store/Database.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::EngineTest;

namespace {

// 2017-06-07 15:30:00 is "now" where a test needs one.
const QDateTime kNow(QDate(2017, 6, 7), QTime(15, 30, 0));

struct Stored {
    const char* number; // 销售票号
    const char* time;
    const char* quantity;
    const char* amount;
    const char* cashier;
};

// Stored in this order; the order numbers are what the tests compare.
const Stored kSales[] = {
    { "1706070000001", "2017-06-07 00:00:00", "1", "12.50", "admin" },
    { "1706070000002", "2017-06-07 09:00:00", "10", "112.50", "小王" },
    { "1706070000003", "2017-06-07 12:00:00", "21", "30.00", "Admin" },
    { "1706070000004", "2017-06-07 15:30:00", "3", "7.25", "小王" },
    { "1706070000005", "2017-06-07 15:30:01", "1", "12.50", "admin" },
    { "1706060000006", "2017-06-06 23:59:59", "1", "12.5", "admin" },
    { "1706050000007", "2017-06-05 10:00:00", "2", "5.00", "admin" },
    { "1706050000018", "2017-06-05 16:00:00", "1", "8.00", "小王" },
    { "1706070000019", "2017-06-07 10:00:00", "4", "3.00", "O'Neil" },
};

// A fresh shop database holding only the sales above (the template's sample
// sale removed), with two lines on the first sale and one on the second.
class SalesRecordsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 销售记录")));
        for (const Stored& s : kSales) {
            ASSERT_TRUE(
                db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                    { QString::fromUtf8(s.number), QString::fromUtf8(s.time), QString::fromUtf8(s.quantity),
                        QString::fromUtf8(s.amount), QString::fromUtf8(s.cashier),
                        QStringLiteral("谢谢\r\n惠顾") }))
                << db.lastError().toStdString();
            ids << db.lastInsertId();
        }
        addLine(ids[0], QStringLiteral("麦克风"));
        addLine(ids[0], QStringLiteral("音箱"));
        addLine(ids[1], QStringLiteral("耳机"));
    }

    void addLine(qint64 record, const QString& name)
    {
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                           "VALUES (?, ?, '1', '10.00', '10.00', '10.00', ' 备注')"),
            { record, name }));
    }

    // The last digits of the order numbers found ("1706070000019" -> "19"), in
    // the order given, or "failed".
    static QStringList found(const std::optional<std::vector<SavedSale>>& sales)
    {
        if (!sales)
            return { QStringLiteral("failed") };
        QStringList numbers;
        for (const SavedSale& sale : *sales)
            numbers << QString::number(sale.orderNumber.right(2).toInt());
        return numbers;
    }
    static QStringList sorted(QStringList numbers)
    {
        numbers.sort();
        return numbers;
    }
    // A query over the fixture's days with the three typed texts.
    static SalesQuery typed(
        SalesQuery::Match match, const char* quantity, const char* amount, const char* cashier)
    {
        SalesQuery query;
        query.match = match;
        query.firstDay = QDate(2017, 6, 5);
        query.end = kNow;
        query.quantity = QString::fromUtf8(quantity);
        query.amount = QString::fromUtf8(amount);
        query.cashier = QString::fromUtf8(cashier);
        return query;
    }

    SalesRecords records { db };
    QList<qint64> ids;
};

QStringList list(const char* numbers)
{
    return QString::fromUtf8(numbers).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TILLORA_ON_BOTH_ENGINES(SalesRecordsTest);

TEST_P(SalesRecordsTest, DayListRunsFromMidnightToNowNewestFirst)
{
    const auto day = records.ofDay(kNow);
    // 15:30:01 is after now, 23:59:59 the day before.
    EXPECT_EQ(found(day), list("4 3 19 2 1"));
    ASSERT_TRUE(day && !day->empty());
    const SavedSale& newest = day->front();
    EXPECT_EQ(newest.id, ids[3]);
    EXPECT_EQ(newest.orderNumber, QStringLiteral("1706070000004"));
    EXPECT_EQ(newest.time, QStringLiteral("2017-06-07 15:30:00"));
    EXPECT_EQ(newest.quantity, QStringLiteral("3"));
    EXPECT_EQ(newest.amount, QStringLiteral("7.25"));
    EXPECT_EQ(newest.cashier, QStringLiteral("小王"));
    EXPECT_EQ(newest.remark, QStringLiteral("谢谢\r\n惠顾"));

    EXPECT_EQ(found(records.ofDay(QDateTime(QDate(2017, 6, 8), QTime(9, 0)))), QStringList());
}

TEST_P(SalesRecordsTest, OrderNumberSearchFindsTheTextAnywhereInTheNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        { "1706070000019", "19" }, // the whole number
        { "170605", "7 18" }, // its start
        { "0000001", "1" }, // its end
        { "00001", "1 18 19" }, // inside and at the end
        { "0606", "6" }, { "99", "" }, { "17060700000190", "" }, // longer than any number
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(
            sorted(found(records.withOrderNumberContaining(QString::fromUtf8(text)))), sorted(list(expected)))
            << text;
}

// The fuzzy query: a record of the range is listed when any typed text is
// contained in its column; empty texts are left out; the amount is compared as
// its money text. The range is the whole of June 5 to 7 up to now.
TEST_P(SalesRecordsTest, FuzzyQueryListsRecordsMatchingAnyTypedText)
{
    struct Case {
        const char* quantity;
        const char* amount;
        const char* cashier;
        const char* expected;
    };
    const Case cases[] = {
        { "", "", "", "1 2 3 4 6 7 18 19" }, // nothing typed: the whole range
        { "1", "", "", "1 2 3 6 18" }, // 1, 10, 21 contain the digit 1
        { "", "12", "", "" }, // "12.00" is contained in no amount
        { "", "12.5", "", "1 2" }, // "12.50", also inside "112.50"; the stored "12.5" does not contain it
        { "", "2.5", "", "1 2" }, // "2.50" inside "12.50" and "112.50"
        { "", "", "王", "2 4 18" },
        { "", "", "ADMIN", "1 3 6 7" }, // letters match in either case
        { "", "", "O'Neil", "19" }, // a quote is a plain character
        { "3", "", "小王", "2 4 18" }, // either criterion is enough
        { "4", "5.00", "", "7 19" },
        { "9", "99", "nobody", "" },
    };
    for (const Case& c : cases) {
        const SalesQuery query = typed(SalesQuery::Match::Fuzzy, c.quantity, c.amount, c.cashier);
        EXPECT_EQ(sorted(found(records.matching(query))), sorted(list(c.expected)))
            << c.quantity << " / " << c.amount << " / " << c.cashier;
    }
}

// The exact query: all three texts equal their columns as typed, the cashier
// without regard to letter case; an empty text matches nothing.
TEST_P(SalesRecordsTest, ExactQueryListsRecordsMatchingAllThreeTexts)
{
    struct Case {
        const char* quantity;
        const char* amount;
        const char* cashier;
        const char* expected;
    };
    const Case cases[] = {
        { "1", "12.50", "admin", "1" },
        { "1", "12.50", "ADMIN", "1" },
        { "21", "30.00", "admin", "3" }, // stored as "Admin"
        { "1", "12.5", "admin", "6" }, // the amount as typed, not as money text
        { "01", "12.50", "admin", "" },
        { "1", "12.50", "admin ", "" },
        { "4", "3.00", "O'Neil", "19" },
        { "3", "7.25", "小王", "4" },
        { "", "12.50", "admin", "" },
        { "1", "", "admin", "" },
        { "1", "12.50", "", "" },
        { "", "", "", "" },
    };
    for (const Case& c : cases) {
        const SalesQuery query = typed(SalesQuery::Match::Exact, c.quantity, c.amount, c.cashier);
        EXPECT_EQ(sorted(found(records.matching(query))), sorted(list(c.expected)))
            << c.quantity << " / " << c.amount << " / " << c.cashier;
    }
}

// The range runs from midnight of the first day up to the end moment, both
// included, in either match.
TEST_P(SalesRecordsTest, QueryRangeRunsFromMidnightOfTheFirstDayToTheEndMoment)
{
    struct Case {
        QDate firstDay;
        QDateTime end;
        const char* expected;
    };
    const Case cases[] = {
        { QDate(2017, 6, 7), kNow, "1 2 3 4 19" },
        { QDate(2017, 6, 7), kNow.addSecs(1), "1 2 3 4 5 19" },
        { QDate(2017, 6, 7), QDateTime(QDate(2017, 6, 7), QTime(0, 0)), "1" },
        { QDate(2017, 6, 6), QDateTime(QDate(2017, 6, 6), QTime(23, 59, 58)), "" },
        { QDate(2017, 6, 6), QDateTime(QDate(2017, 6, 6), QTime(23, 59, 59)), "6" },
        // The end on an earlier day keeps its own time of day.
        { QDate(2017, 6, 5), QDateTime(QDate(2017, 6, 5), QTime(15, 30)), "7" },
        { QDate(2017, 6, 5), QDateTime(QDate(2017, 6, 6), QTime(15, 30)), "7 18" },
        // A first day after the end lists nothing.
        { QDate(2017, 6, 8), kNow, "" },
    };
    for (const Case& c : cases) {
        SalesQuery query;
        query.firstDay = c.firstDay;
        query.end = c.end;
        EXPECT_EQ(sorted(found(records.matching(query))), sorted(list(c.expected)))
            << c.firstDay.toString(Qt::ISODate).toStdString() << " - "
            << c.end.toString(Qt::ISODate).toStdString();
    }
    // The exact match keeps to the range as well: sale 5 matches but was made
    // a second after the end.
    SalesQuery exact { SalesQuery::Match::Exact, QDate(2017, 6, 7), kNow, QStringLiteral("1"),
        QStringLiteral("12.50"), QStringLiteral("admin") };
    EXPECT_EQ(found(records.matching(exact)), list("1"));
    exact.end = kNow.addSecs(1);
    EXPECT_EQ(sorted(found(records.matching(exact))), sorted(list("1 5")));
}

TEST_P(SalesRecordsTest, LinesAreReadChangedAndDeletedOneByOne)
{
    const auto lines = records.lines(ids[0]);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].name, QStringLiteral("麦克风"));
    EXPECT_EQ((*lines)[1].name, QStringLiteral("音箱"));
    EXPECT_EQ((*lines)[0].recordId, ids[0]);
    EXPECT_EQ((*lines)[0].unitPrice, QStringLiteral("10.00"));
    EXPECT_EQ((*lines)[0].remark, QStringLiteral(" 备注"));
    ASSERT_TRUE(records.lines(ids[2]));
    EXPECT_TRUE(records.lines(ids[2])->empty());

    // Every text of the line changes, quotes and all; the other lines and the
    // line's sale stay as they are.
    SavedSaleLine changed = (*lines)[1];
    changed.recordId = ids[1];
    changed.name = QStringLiteral("O'Neil's \"音箱\"");
    changed.quantity = QStringLiteral("2");
    changed.unitPrice = QStringLiteral("6");
    changed.amount = QStringLiteral("12");
    changed.discounted = QStringLiteral("10.80");
    changed.remark = QString();
    ASSERT_TRUE(records.updateLine(changed));
    const auto after = records.lines(ids[0]);
    ASSERT_TRUE(after && after->size() == 2u);
    EXPECT_EQ((*after)[0].name, QStringLiteral("麦克风"));
    const SavedSaleLine& stored = (*after)[1];
    EXPECT_EQ(stored.id, changed.id);
    EXPECT_EQ(stored.recordId, ids[0]);
    EXPECT_EQ(stored.name, changed.name);
    EXPECT_EQ(stored.quantity, QStringLiteral("2"));
    EXPECT_EQ(stored.unitPrice, QStringLiteral("6"));
    EXPECT_EQ(stored.amount, QStringLiteral("12"));
    EXPECT_EQ(stored.discounted, QStringLiteral("10.80"));
    EXPECT_EQ(stored.remark, QString());

    // A text longer than its column holds is refused, and nothing changes.
    changed.name = QString(51, QLatin1Char('x'));
    EXPECT_FALSE(records.updateLine(changed));
    EXPECT_EQ(records.lines(ids[0])->at(1).name, stored.name);

    ASSERT_TRUE(records.deleteLine((*after)[0].id));
    const auto left = records.lines(ids[0]);
    ASSERT_TRUE(left && left->size() == 1u);
    EXPECT_EQ(left->front().id, stored.id);
    EXPECT_EQ(records.lines(ids[1])->size(), 1u);
}

TEST_P(SalesRecordsTest, DeletingASaleTakesItsLinesAlong)
{
    ASSERT_TRUE(records.deleteRecord(ids[0]));
    EXPECT_EQ(found(records.ofDay(kNow)), list("4 3 19 2"));
    const auto orphans = db.query(QStringLiteral("SELECT count(*) FROM 销售详情 WHERE 关联 = ?"), { ids[0] });
    ASSERT_TRUE(orphans);
    EXPECT_EQ(orphans->front().integer(1), 0);
    EXPECT_EQ(records.lines(ids[1])->size(), 1u);
}

// A statement that fails gives the failure value, which the windows turn into
// their message.
TEST_P(SalesRecordsTest, FailedStatementsGiveTheFailureValue)
{
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE 销售详情 RENAME TO 旧详情")));
    EXPECT_FALSE(records.lines(ids[0]));
    SavedSaleLine line;
    line.id = 1;
    line.name = QStringLiteral("x");
    EXPECT_FALSE(records.updateLine(line));
    EXPECT_FALSE(records.deleteLine(1));

    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE 销售记录 RENAME TO 旧记录")));
    EXPECT_EQ(found(records.ofDay(kNow)), list("failed"));
    EXPECT_EQ(found(records.withOrderNumberContaining(QStringLiteral("1"))), list("failed"));
    for (const SalesQuery::Match match : { SalesQuery::Match::Fuzzy, SalesQuery::Match::Exact }) {
        SalesQuery query;
        query.match = match;
        query.firstDay = QDate(2017, 6, 5);
        query.end = kNow;
        query.quantity = QStringLiteral("1");
        EXPECT_EQ(found(records.matching(query)), list("failed"));
    }
    EXPECT_FALSE(records.deleteRecord(ids[0]));
}
