/*
 * Measures the sales-records features on about a million sales. They are measured first in the
 * file database and then, when TILLORA_BENCH_PG is set, on a scratch PostgreSQL database holding
 * the same sales. runRecords fills the file before the program starts. It then times the records
 * window's day list, order-number search, fuzzy query and .xls export, each against the bare
 * statement behind it. measureCalls times the data-layer calls on any Connection, so one Figures
 * comes from the file and one from the server, and printSideBySide sets them next to each other.
 */
#include "RecordsBench.h"

#include "BenchApp.h"
#include "BenchServer.h"
#include "Stats.h"
#include "common/DateTexts.h"
#include "records/QueryWindow.h"
#include "records/RecordsWindow.h"
#include "store/Database.h"
#include "store/SalesRecords.h"
#include "store/SalesReport.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "ui_QueryWindow.h"
#include "ui_RecordsWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <functional>

namespace bench {

namespace {

// Only whole days of sales are made: 1,000,000 / 300 gives 3,333 days, so 999,900 sales.
constexpr int kRecords = 1000000;
constexpr int kLinesPerRecord = 3;
constexpr int kSalesPerDay = 300;
// Samples per timing for the day list; the searches and reports below use fewer runs.
constexpr int kRuns = 20;

// Wall-clock time of one call of work, in milliseconds at nanosecond resolution.
double timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// 300 sales a day, the last day being today up to now; each with three lines.
bool generate(tillora::Database& db, const QDateTime& now)
{
    const int days = kRecords / kSalesPerDay;
    // The first day lies days - 1 back, so the last of the 3,333 days is today.
    const QDate firstDay = now.date().addDays(-(days - 1));
    const QStringList cashiers = { QStringLiteral("admin"), QStringLiteral("小王"), QStringLiteral("小李") };
    // All inserts share one transaction. If any insert fails, the function returns false before
    // the commit.
    tillora::Transaction transaction(db);
    qint64 sequence = 0;
    for (int day = 0; day < days; ++day) {
        const QDate date = firstDay.addDays(day);
        // Today's sales lie between midnight and now, the other days' all day long.
        const int span = date == now.date() ? std::max(1, now.time().msecsSinceStartOfDay() / 1000) : 86400;
        for (int i = 0; i < kSalesPerDay; ++i) {
            ++sequence;
            // On other days the sales are 86400 / 300 = 288 s apart, so sale 299 falls at
            // 23:55:12.
            const QDateTime time(date, QTime(0, 0).addSecs(qint64(i) * span / kSalesPerDay));
            const QString number = tillora::DateStamp(time, time)
                + QStringLiteral("%1").arg(sequence % 10000000, 7, 10, QLatin1Char('0'));
            // As sequence runs 1..5, quantity cycles 2, 3, 4, 5, 1. The amount is quantity * 10
            // followed by .50, so 3 gives 30.50, and the cashier is chosen by sequence % 3.
            const int quantity = 1 + int(sequence % 5);
            if (!db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                    { number, tillora::StoredDateTime(time), QString::number(quantity),
                        QStringLiteral("%1.50").arg(quantity * 10), cashiers[int(sequence % 3)],
                        QStringLiteral("1.所购商品7日内凭购物小票调换\r\n2.所调换商品不能影响二次销售 ") }))
                return false;
            // The new record's ID links its three lines to it.
            const qint64 id = db.lastInsertId();
            for (int line = 0; line < kLinesPerRecord; ++line) {
                if (!db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        { id, QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10.00"),
                            QStringLiteral("10.00"), QStringLiteral("10.00"), QStringLiteral(" 备注") }))
                    return false;
            }
        }
    }
    return transaction.commit();
}

// The same sales as generate() makes, made by the server itself: 300 a day,
// the last day being today up to now, each with three lines. The records take
// IDs after the newest one, so that the lines can name them. The tables'
// indexes (but the keys) are made again afterwards rather than kept up row by
// row, and foreign keys are not checked while the rows go in (they hold by
// construction): so the million sales take seconds. Autovacuum's work is done
// at once, as on a server that has run for a while.
bool generateOnServer(const QString& conninfo, const QDateTime& now, QString* error)
{
    const int days = kRecords / kSalesPerDay;
    const QDate firstDay = now.date().addDays(-(days - 1));
    const int todaySpan = std::max(1, now.time().msecsSinceStartOfDay() / 1000);
    // Each series value s is one sale: day = firstDay + (s - 1) / 300 and i = (s - 1) % 300. So s
    // = 301 is the second day's first sale, at midnight. Its time is i * span / 300 whole seconds,
    // with today's span worked out as in generate(). base.id adds the table's highest ID, so new
    // IDs continue after any existing rows. RETURNING ID feeds the lines insert, which crosses
    // each new ID with 1..3 to make three lines.
    const QString sale = QStringLiteral(
        "WITH sale AS (INSERT INTO 销售记录 (ID, 销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
        "SELECT base.id + s, to_char(t, 'YYMMDD') || lpad((s % 10000000)::text, 7, '0'), "
        "to_char(t, 'YYYY-MM-DD HH24:MI:SS'), (1 + s % 5)::text, ((1 + s % 5) * 10)::text || '.50', "
        "(ARRAY['admin', '小王', '小李'])[s % 3 + 1], "
        "E'1.所购商品7日内凭购物小票调换\\r\\n2.所调换商品不能影响二次销售 ' "
        "FROM (SELECT COALESCE(max(ID), 0) AS id FROM 销售记录) base, "
        "(SELECT s, DATE '%1' + ((s - 1) / %2)::int AS day, (s - 1) % %2 AS i "
        " FROM generate_series(1::bigint, %3) s) g, "
        "LATERAL (SELECT day + make_interval(secs => (i * (CASE WHEN day = DATE '%4' THEN %5 ELSE 86400 END) "
        "/ %2)::double precision) AS t) x RETURNING ID) "
        "INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
        "SELECT sale.ID, '麦克风', '1', '10.00', '10.00', '10.00', ' 备注' "
        "FROM sale CROSS JOIN generate_series(1, %6)")
                             .arg(firstDay.toString(Qt::ISODate))
                             .arg(kSalesPerDay)
                             .arg(qint64(days) * kSalesPerDay)
                             .arg(now.date().toString(Qt::ISODate))
                             .arg(todaySpan)
                             .arg(kLinesPerRecord);
    // Selects the two tables' indexes whose names match no constraint, so the indexes behind keys
    // and unique constraints stay in place.
    const QString indexes = QStringLiteral(
        "FROM pg_indexes WHERE schemaname = current_schema() AND tablename IN ('销售记录', '销售详情') "
        "AND indexname NOT IN (SELECT conname FROM pg_constraint)");
    // Both lists are read before anything is dropped, so the CREATE statements are still there to
    // rebuild the indexes.
    const QStringList drops = serverLines(
        conninfo, QStringLiteral("SELECT format('DROP INDEX %I;', indexname) ") + indexes, error);
    const QStringList creates
        = serverLines(conninfo, QStringLiteral("SELECT indexdef || ';' ") + indexes, error);
    // Each runServerSql opens its own connection. So session_replication_role = replica, which
    // keeps triggers such as the foreign-key checks from firing, covers only the batch with the
    // drops and the insert. The indexes are rebuilt next with more maintenance memory. Each VACUUM
    // ANALYZE goes as a call of its own, because VACUUM cannot run inside the single transaction
    // that a multi-statement call forms.
    return drops.size() == creates.size()
        && runServerSql(conninfo,
            QStringLiteral("SET session_replication_role = replica; ") + drops.join(QLatin1Char(' ')) + sale,
            error)
        && runServerSql(conninfo,
            QStringLiteral("SET maintenance_work_mem = '256MB'; ") + creates.join(QLatin1Char(' ')), error)
        && runServerSql(conninfo, QStringLiteral("VACUUM ANALYZE 销售记录"), error)
        && runServerSql(conninfo, QStringLiteral("VACUUM ANALYZE 销售详情"), error);
}

// The data-layer calls the file and the server are compared by.
struct Figures {
    Summary dayList;
    Summary search;
    // The owner's report over the 30 days and the 365 days up to today.
    Summary reportMonth;
    Summary reportYear;
    // The least any report must read, through the same connection: the
    // records' count and sum, and the lines' sum through the join.
    Summary bareMonth;
    Summary bareYear;
    // The chart's 60 days of takings.
    Summary takings;
    // Sales counts from the last report run, or -1 when the report returned nothing.
    qint64 monthSales = 0;
    qint64 yearSales = 0;
    // Row counts from the last day list and the last search, or -1 when the call returned nothing.
    int listed = 0;
    int found = 0;
};

// Runs each call repeatedly on db and keeps a summary of its times, while the counts come from the
// last run. The day list runs 20 times, the search 10, the 30-day report and bare statements 10
// each, the 365-day ones 5 each, and the takings 10.
Figures measureCalls(tillora::Connection& db, const QDateTime& now)
{
    tillora::SalesRecords records(db);
    Figures figures;
    std::vector<double> day, search;
    for (int i = 0; i < kRuns; ++i) {
        day.push_back(timeMs([&] {
            const auto sales = records.ofDay(now);
            figures.listed = sales ? int(sales->size()) : -1;
        }));
    }
    for (int i = 0; i < 10; ++i) {
        search.push_back(timeMs([&] {
            const auto sales = records.withOrderNumberContaining(QStringLiteral("0001"));
            figures.found = sales ? int(sales->size()) : -1;
        }));
    }
    figures.dayList = summarize(day);
    figures.search = summarize(search);
    const auto timed = [](int runs, const std::function<void()>& work) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(timeMs(work));
        return summarize(times);
    };
    const auto report = [&](int days, int runs, qint64& sales) {
        return timed(runs, [&] {
            // addDays(1 - days) ends the range on today inclusive, so 30 days run from today - 29
            // to today.
            const auto found = tillora::SalesReport::figures(db, now.date().addDays(1 - days), now.date());
            sales = found ? found->overall.sales : -1;
        });
    };
    const auto bare = [&](int days, int runs) {
        // The bare range is half open, from the first day's midnight to tomorrow's midnight, so it
        // covers the same days as the report.
        const QVariantList range { tillora::StoredDateTime(
                                       QDateTime(now.date().addDays(1 - days), QTime(0, 0))),
            tillora::StoredDateTime(QDateTime(now.date().addDays(1), QTime(0, 0))) };
        return timed(runs, [&] {
            db.query(
                QStringLiteral("SELECT count(*), SUM(CAST(金额 AS REAL)) FROM 销售记录 WHERE 销售时间 >= ? "
                               "AND 销售时间 < ?"),
                range);
            db.query(
                QStringLiteral("SELECT SUM(CAST(l.折后 AS REAL)) FROM 销售记录 r JOIN 销售详情 l ON l.关联 = "
                               "r.ID WHERE r.销售时间 >= ? AND r.销售时间 < ?"),
                range);
        });
    };
    figures.reportMonth = report(30, 10, figures.monthSales);
    figures.bareMonth = bare(30, 10);
    figures.reportYear = report(365, 5, figures.yearSales);
    figures.bareYear = bare(365, 5);
    // From today - 59 to today is 60 days.
    figures.takings
        = timed(10, [&] { tillora::SalesReport::takingsPerDay(db, now.date().addDays(-59), now.date()); });
    return figures;
}

void printCalls(const Figures& figures)
{
    std::printf("  day list: %d sales; search \"0001\": %d sales\n", figures.listed, figures.found);
    printRow("SalesRecords::ofDay", figures.dayList);
    printRow("SalesRecords::withOrderNumberContaining(\"0001\")", figures.search);
    std::printf("  report: %lld sales in 30 days, %lld in 365 days\n",
        static_cast<long long>(figures.monthSales), static_cast<long long>(figures.yearSales));
    printRow("SalesReport::figures, 30 days", figures.reportMonth);
    printRow("SalesReport::figures, 365 days", figures.reportYear);
    printRow("bare statements, 30 days", figures.bareMonth);
    printRow("bare statements, 365 days", figures.bareYear);
    printRow("SalesReport::takingsPerDay, 60 days", figures.takings);
}

// The same calls on a database of the bench server with the same sales.
bool benchServer(const QDateTime& now, Figures& figures)
{
    std::printf("  on the server (%s)\n", qPrintable(qEnvironmentVariable("TILLORA_BENCH_PG")));
    // scratch is declared before db, so it is destroyed after it: the connection closes before the
    // destructor drops the database.
    ServerScratch scratch;
    tillora::ServerConnection db;
    QString error;
    // The message joins both error sources, since either the scratch database or the connection
    // may have failed.
    if (!scratch.isValid() || !db.open(scratch.conninfo())
        || tillora::Schema::prepareServer(db) != tillora::Schema::ServerState::Ready) {
        std::printf(
            "  cannot prepare the server database: %s\n", qPrintable(scratch.error() + db.lastError()));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // continueIdentities is called only after the rows with explicit IDs are in.
    if (!generateOnServer(scratch.conninfo(), now, &error) || !tillora::Schema::continueIdentities(db)) {
        std::printf("  cannot generate the records: %s\n", qPrintable(error + db.lastError()));
        return false;
    }
    std::printf("  generated on the server in %.1f s\n", double(timer.elapsed()) / 1000);
    figures = measureCalls(db, now);
    printCalls(figures);
    // printServerPlan takes no parameters, so the statement text carries the values inline.
    printServerPlan(scratch.conninfo(), "day list",
        QStringLiteral("SELECT * FROM 销售记录 WHERE 销售时间 BETWEEN '%1' AND '%2' ORDER BY 销售时间 DESC")
            .arg(tillora::StoredDateTime(QDateTime(now.date(), QTime(0, 0))), tillora::StoredDateTime(now)));
    printServerPlan(scratch.conninfo(), "search",
        QStringLiteral("SELECT * FROM 销售记录 WHERE ID IN (SELECT ID FROM 销售记录 WHERE 销售票号 LIKE "
                       "'%0001%' ESCAPE '\\')"));
    return true;
}

void compare(const char* what, const std::vector<double>& ours, const char* bareWhat,
    const std::vector<double>& bare, double target)
{
    // The ratio divides the medians, so 40 ms against 20 ms prints 2.00. The target is only
    // printed, not checked.
    const Summary a = summarize(ours), b = summarize(bare);
    printRow(what, a);
    printRow(bareWhat, b);
    std::printf("  ratio (median): %.2f; target under %.0f ms\n", a.median / b.median, target);
}

} // namespace

void runRecords()
{
    std::printf("Sales records (%d records, %d lines)\n", kRecords, kRecords * kLinesPerRecord);
    BenchApp bench;
    // One now serves the generation and every query, so the day list and the reports find today's
    // sales.
    const QDateTime now = bench.clock.now();
    {
        tillora::Database db;
        QElapsedTimer timer;
        timer.start();
        if (!db.open(bench.databasePath(), QString::fromLatin1(tillora::kDatabasePassword))
            || !generate(db, now)) {
            std::printf("  cannot generate the records\n");
            return;
        }
        std::printf("  generated in %.1f s\n", double(timer.elapsed()) / 1000);
    }
    if (!bench.start()) {
        std::printf("  the program did not start\n");
        return;
    }
    tillora::Connection& db = bench.app->database();
    const tillora::Services services { db, bench.prompter, bench.clock, bench.shell, bench.app->session() };

    // The day list: opening the window fills it.
    std::vector<double> open, openBare;
    int listed = 0;
    for (int i = 0; i < kRuns; ++i) {
        open.push_back(timeMs([&] {
            // Each run builds and destroys a window, so the timing covers construction, the day's
            // query and filling the list.
            tillora::RecordsWindow window(services);
            listed = window.ui().超级列表框1->topLevelItemCount();
        }));
        openBare.push_back(timeMs([&] {
            // SQLite accepts the bracket quoting. The range runs from today's midnight to now.
            db.query(
                QStringLiteral(
                    "SELECT * FROM [销售记录] WHERE [销售时间] BETWEEN ? AND ? ORDER BY [销售时间] DESC"),
                { tillora::StoredDateTime(QDateTime(now.date(), QTime(0, 0))),
                    tillora::StoredDateTime(now) });
        }));
    }
    std::printf("  day list: %d sales listed\n", listed);
    compare(
        "opening RecordsWindow to a filled list", open, "the day's statement alone (wrapper)", openBare, 50);

    // The search by order number.
    tillora::RecordsWindow records(services);
    std::vector<double> search, searchBare, scan;
    for (int i = 0; i < 5; ++i) {
        // The text is set outside the timed lambda, so only the search itself is measured.
        records.ui().编辑框_查单号->setText(QStringLiteral("0001"));
        search.push_back(timeMs([&] { records.searchByOrderNumber(); }));
        searchBare.push_back(timeMs([&] {
            db.query(
                QStringLiteral(
                    "SELECT * FROM 销售记录 WHERE ID IN (SELECT ID FROM 销售记录 WHERE 销售票号 LIKE ?)"),
                { QStringLiteral("%0001%") });
        }));
        // A plain LIKE over the whole table, without the ID subquery, given for comparison.
        scan.push_back(timeMs([&] {
            db.query(
                QStringLiteral("SELECT * FROM 销售记录 WHERE 销售票号 LIKE ?"), { QStringLiteral("%0001%") });
        }));
    }
    std::printf("  search \"0001\": %d records found\n", records.ui().超级列表框1->topLevelItemCount());
    compare("search by order number, list filled", search, "the search statement alone (wrapper)", searchBare,
        150);
    printRow("a plain scan of the table (wrapper)", summarize(scan));

    // A fuzzy query over one month.
    tillora::QueryWindow query(services, records);
    Ui::QueryWindow& q = query.ui();
    // The query starts a month back with quantity 3. The count printed after the clicks is read
    // from the records window the query was built with.
    q.日期框1->setDate(now.date().addMonths(-1));
    q.编辑框_数量1->setText(QStringLiteral("3"));
    std::vector<double> fuzzy;
    for (int i = 0; i < 5; ++i)
        fuzzy.push_back(timeMs([&] { q.按钮1->click(); }));
    std::printf("  fuzzy query over a month (quantity 3): %d records listed\n",
        records.ui().超级列表框1->topLevelItemCount());
    printRow("fuzzy query, list filled", summarize(fuzzy));
    // Exporting a full sheet of the records list.
    {
        std::vector<tillora::SavedSale> sheet;
        // The LIMIT keeps the export within the 65,536 rows an .xls worksheet holds.
        const auto rows = db.query(QStringLiteral("SELECT * FROM 销售记录 LIMIT 65535"));
        // A failed query yields an empty sheet.
        for (const tillora::Row& row : rows ? *rows : tillora::Rows {})
            sheet.push_back({ row.integer(QStringLiteral("ID")), row.text(QStringLiteral("销售票号")),
                row.text(QStringLiteral("销售时间")), row.text(QStringLiteral("数量")),
                row.text(QStringLiteral("金额")), row.text(QStringLiteral("收银员")),
                row.text(QStringLiteral("备注")), row.text(QStringLiteral("收银台")) });
        records.FillRecordList(std::move(sheet));
    }
    // The silent prompter's save dialog answers with this path, so exportList writes there without
    // asking.
    bench.prompter.savePath = bench.dir.filePath(QStringLiteral("export.xls"));
    std::vector<double> exporting;
    for (int i = 0; i < 5; ++i)
        exporting.push_back(timeMs([&] { records.exportList(); }));
    std::printf("  export of %d rows x 7 columns: %.1f MB workbook\n",
        records.ui().超级列表框1->topLevelItemCount(),
        double(QFileInfo(bench.prompter.savePath).size()) / 1e6);
    printRow("exporting the records list to .xls", summarize(exporting));
    std::printf("  target under 1000 ms\n");

    // EXPLAIN QUERY PLAN returns SQLite's plan steps, and the loop below prints each step's detail
    // column.
    const auto plan
        = db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM 销售记录 WHERE ID IN (SELECT ID FROM "
                                  "销售记录 WHERE 销售票号 LIKE ?)"),
            { QStringLiteral("%0001%") });
    for (const tillora::Row& row : *plan)
        std::printf("  search plan: %s\n", qPrintable(row.text(QStringLiteral("detail"))));

    // The data-layer figures on the program's own file connection, later set beside the server's.
    const Figures file = measureCalls(db, now);
    printCalls(file);
    // Without the variable, the run stops after the file figures.
    if (!serverAvailable()) {
        std::printf("  (no server figures: TILLORA_BENCH_PG is not set; make bench sets it)\n");
        return;
    }
    Figures server;
    // benchServer has already printed why it failed.
    if (!benchServer(now, server))
        return;
    std::printf("  file and server side by side (median / p99)\n");
    printSideBySide("day list (SalesRecords::ofDay)", file.dayList, server.dayList);
    std::printf("  target under 50 ms; %d and %d sales listed\n", file.listed, server.listed);
    printSideBySide("order-number search \"0001\"", file.search, server.search);
    std::printf("  target under 150 ms; %d and %d sales found\n", file.found, server.found);
    printSideBySide("the owner's report, 30 days", file.reportMonth, server.reportMonth);
    printSideBySide("  bare statements, 30 days", file.bareMonth, server.bareMonth);
    std::printf("  target under 100 ms\n");
    printSideBySide("the owner's report, 365 days", file.reportYear, server.reportYear);
    printSideBySide("  bare statements, 365 days", file.bareYear, server.bareYear);
    std::printf("  target under 1000 ms\n");
    printSideBySide("takings per day, 60 days", file.takings, server.takings);
}

} // namespace bench
