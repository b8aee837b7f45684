/*
 * Times the sales window's three busiest paths on a file database holding 100,000 products: name
 * completion on a key release, a barcode scan ended by Enter, and saving a ten-line sale. Each
 * window figure is printed beside the same statements run on a second connection (bare) and beside
 * the Products and Sales data-layer calls. The data-layer figures are kept in a Figures record.
 * When a bench server is set, benchServer fills a second Figures with the same calls on a
 * PostgreSQL database, and runSales prints the two side by side.
 */
#include "SalesBench.h"

#include "BenchApp.h"
#include "BenchServer.h"
#include "Stats.h"
#include "app/SalesWindow.h"
#include "sales/SaleEntryPanel.h"
#include "store/Database.h"
#include "store/Products.h"
#include "store/Sales.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "ui_SalesWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace bench {

namespace {

// Row count for both the file and the server tables; the middle-row lookups and the random barcode
// draws both depend on it.
constexpr int kProducts = 100000;

// Wall time of one call of work in milliseconds, read from the nanosecond counter so that
// sub-millisecond lookups still show.
double timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The barcode of the i-th product: 13 digits, like an EAN.
QString barcodeOf(int i)
{
    // "690" followed by i zero-padded to ten digits, 13 characters in all: i = 42 gives
    // 6900000000042. fillServerProducts builds the same string on the server, so a code from here
    // finds its product on either side.
    return QStringLiteral("690%1").arg(i, 10, 10, QLatin1Char('0'));
}

// Names like "qzkf-商品123": a random four-letter code, a dash and a name;
// every product has a barcode.
bool fillProducts(tillora::Database& db)
{
    // The seed is fixed, so the four-letter codes, and with them the code the completion bench
    // picks, are the same on every run.
    QRandomGenerator random(42);
    // All 100,000 inserts go into one transaction; the first insert that fails returns false
    // before commit is reached.
    tillora::Transaction transaction(db);
    for (int i = 0; i < kProducts; ++i) {
        QString code;
        for (int c = 0; c < 4; ++c)
            code += QChar(u'a' + random.bounded(26));
        // The price text is i modulo 100 followed by ".50": i = 123 gives 23.50.
        if (!db.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价, 条码) VALUES (?, ?, ?)"),
                { code + QStringLiteral("-商品%1").arg(i), QStringLiteral("%1.50").arg(i % 100),
                    barcodeOf(i) }))
            return false;
    }
    return transaction.commit();
}

// The figures the file and the server are compared by: the data-layer calls.
struct Figures {
    // Each Summary holds one data-layer call's median, p99 and minimum; runSales fills one Figures
    // for the file and one for the server and prints them in pairs.
    Summary completionOneLetter;
    Summary completionCode;
    Summary barcode;
    // store is Sales::store for a ten-line sale; bare is the same inserts in one plain
    // transaction, the yardstick for store's ratio.
    Summary store;
    Summary bare;
};

// Runs each prefix 300 times through the window's key-release handler and through three direct
// measures on the bare connection: Products::newestStartingWith, the statement that picks the
// highest ID among the LIKE matches, and the prefix query that returns every matching row. Only
// the Products figures go into Figures, the ones compared with the server.
void benchCompletion(BenchApp& bench, tillora::Database& bare, Figures& figures)
{
    tillora::SalesWindow& window = *bench.app->salesWindow();
    QLineEdit* box = window.ui().编辑框_名称;
    const QString lookup = QStringLiteral(
        "SELECT * FROM 商品名称 WHERE ID = (SELECT max(ID) FROM 商品名称 WHERE 名称 LIKE ?)");
    // A one-letter prefix, and the four-letter code of a product in the middle of the table.
    const QString code
        = bare.query(QStringLiteral("SELECT 名称 FROM 商品名称 WHERE ID = ?"), { 27 + kProducts / 2 })
              ->front()
              .text(1)
              .left(4);
    for (const QString& prefix : QStringList { QStringLiteral("q"), code }) {
        std::vector<double> completion, alone, whole, call;
        for (int i = 0; i < 300; ++i) {
            // The box is reset before every run, so each completion starts from the prefix alone,
            // whatever the previous completion left in the box.
            box->setText(prefix);
            // Calls the handler directly rather than sending a key event, so only the completion
            // work is timed.
            completion.push_back(timeMs([&] { window.entry().nameKeyReleased(Qt::Key_F); }));
            call.push_back(timeMs([&] { tillora::Products::newestStartingWith(bare, prefix); }));
            alone.push_back(timeMs([&] { bare.query(lookup, { prefix + QLatin1Char('%') }); }));
            whole.push_back(timeMs([&] {
                bare.query(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称 LIKE ?"),
                    { prefix + QLatin1Char('%') });
            }));
        }
        // Counts the matching rows so the printout shows how broad the prefix is, next to what the
        // box ended up showing.
        const auto rows = bare.query(
            QStringLiteral("SELECT count(*) FROM 商品名称 WHERE 名称 LIKE ?"), { prefix + QLatin1Char('%') });
        std::printf("  prefix \"%s\" (%lld matching products), shows \"%s\"\n", qPrintable(prefix),
            static_cast<long long>(rows->front().integer(1)), qPrintable(box->text()));
        const Summary ours = summarize(completion), same = summarize(alone);
        printRow("name completion per key release", ours);
        printRow("the same lookup statement alone (wrapper)", same);
        printRow("all rows of the prefix query (wrapper)", summarize(whole));
        printRow("Products::newestStartingWith", summarize(call));
        // Median of the window's completion over the median of the statement alone: 0.6 ms against
        // 0.5 ms gives 1.20, inside the 1.3 target.
        std::printf("  ratio to the statement alone (median): %.2f (target <= 1.3, inside 16 ms)\n",
            ours.median / same.median);
        (prefix == code ? figures.completionCode : figures.completionOneLetter) = summarize(call);
    }
    // Prints SQLite's plan for the lookup with the one-letter pattern, which shows whether the
    // LIKE uses an index or scans the table.
    const auto plan = bare.query(QStringLiteral("EXPLAIN QUERY PLAN ") + lookup, { QStringLiteral("q%") });
    for (const tillora::Row& row : *plan)
        std::printf("  plan: %s\n", qPrintable(row.text(QStringLiteral("detail"))));
}

// A scanner's keys, pressed and released in the name box one right after the
// other, as the window gets them (name completion runs on each release).
void scanKeys(QWidget* box, const QString& code)
{
    // Each digit becomes Key_0 plus its value, with the character as the event text, sent as a
    // press and then a release. sendEvent delivers synchronously, so every completion has run by
    // the time the loop ends.
    for (const QChar c : code) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// A scan: the code's keys, then Enter, which runs AddSaleLine. Timed from
// Enter until the line is in the list and the totals are shown.
void benchScanning(BenchApp& bench, tillora::Database& bare, Figures& figures)
{
    tillora::SalesWindow& window = *bench.app->salesWindow();
    QLineEdit* box = window.ui().编辑框_名称;
    // Seed 7 with one draw per scan; benchServer's barcode loop uses the same seed and draws, so
    // both sides look up the same 300 codes.
    QRandomGenerator random(7);
    std::vector<double> enter, whole, call;
    int missed = 0;
    for (int i = 0; i < 300; ++i) {
        // Every fifth scan is the product just scanned: its line's quantity goes up.
        const QString code = barcodeOf(int(random.bounded(kProducts)));
        // Line count before the scan; after it, including the repeat on every fifth scan, the sale
        // should hold exactly one more line.
        const int lines = int(window.sale().lines().size());
        // The whole-scan time includes the nested Enter time, which is also kept on its own in
        // enter.
        whole.push_back(timeMs([&] {
            scanKeys(box, code);
            enter.push_back(timeMs([&] { window.AddSaleLine(); }));
        }));
        // On i = 0, 5, 10, … the same code is scanned again, which should raise the quantity of
        // the line just added rather than add a line.
        if (i % 5 == 0) {
            scanKeys(box, code);
            window.AddSaleLine();
        }
        // Counts any scan after which the count is not exactly one more: either no line was added,
        // or the repeat added a second line.
        missed += int(window.sale().lines().size()) != lines + 1;
        // Timed outside the window on the bare connection, so this figure holds only the barcode
        // lookup.
        call.push_back(timeMs([&] { tillora::Products::withBarcode(bare, code); }));
        // A sale of some 60 lines at most, as at a till.
        if (window.sale().lines().size() >= 60)
            window.entry().clearSale();
    }
    std::printf("  a scan of a 13-digit barcode%s\n",
        missed > 0 ? qPrintable(QStringLiteral(" (%1 scans added no line)").arg(missed)) : "");
    printRow("from Enter to the line shown (AddSaleLine)", summarize(enter));
    printRow("the whole scan: 13 keys with completion, then Enter", summarize(whole));
    printRow("Products::withBarcode", summarize(call));
    std::printf("  target: Enter to line inside one 16 ms frame\n");
    figures.barcode = summarize(call);
    // Plan for a barcode match that excludes null and empty barcodes, shown for one sample code.
    const auto plan = bare.query(
        QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT * FROM 商品名称 WHERE 条码 = ? AND 条码 IS NOT NULL AND 条码 <> ''"),
        { barcodeOf(1) });
    for (const tillora::Row& row : *plan)
        std::printf("  plan: %s\n", qPrintable(row.text(QStringLiteral("detail"))));
    // Empties the sale so that benchSaving starts with no lines.
    window.entry().clearSale();
}

// Adds count lines through the window's own entry path: a name, quantity 2 and unit price 10 typed
// into the boxes, then AddSaleLine. Ten such lines match tenLineSale's totals of 20 pieces and
// 200.00.
void addLines(tillora::SalesWindow& window, int count)
{
    Ui::SalesWindow& ui = window.ui();
    for (int i = 0; i < count; ++i) {
        ui.编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
        ui.编辑框_数量->setText(QStringLiteral("2"));
        ui.编辑框_单价->setText(QStringLiteral("10"));
        window.AddSaleLine();
    }
}

// The sale Sales::store saves in the figures: ten lines, a number of its own.
tillora::StoredSale tenLineSale(const tillora::Connection& db, int n)
{
    tillora::StoredSale sale;
    // The order number is 261211 followed by 9000000 + n padded to seven digits: n = 5 gives
    // 2612119000005. bareSale uses 8000000 + n, so the two series never overlap.
    sale.orderNumber = QStringLiteral("261211%1").arg(9000000 + n, 7, 10, QLatin1Char('0'));
    sale.time = QStringLiteral("2026-12-11 10:00:00");
    sale.totalQuantity = QStringLiteral("20");
    sale.totalAmount = QStringLiteral("200.00");
    sale.cashier = QStringLiteral("admin");
    sale.remark = QStringLiteral("remark ");
    sale.till = QStringLiteral("bench");
    // As the program saves on a database that several tills share.
    sale.takeFreeNumber = db.isShared();
    for (int i = 0; i < 10; ++i)
        sale.lines.push_back({ QStringLiteral("麦克风"), QStringLiteral("2"), QStringLiteral("10.00"),
            QStringLiteral("20.00"), QStringLiteral("20.00"), QStringLiteral(" remark") });
    return sale;
}

// The record and ten lines inserted in one transaction, nothing else.
bool bareSale(tillora::Connection& db, int n)
{
    tillora::Transaction transaction(db);
    db.exec(
        QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注, 收银台) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("261211%1").arg(8000000 + n, 7, 10, QLatin1Char('0')),
            QStringLiteral("2026-12-11 10:00:00"), QStringLiteral("20"), QStringLiteral("200.00"),
            QStringLiteral("admin"), QStringLiteral("remark "), QStringLiteral("bench") });
    // The record's row ID, written into each detail line's 关联 column to tie the ten lines to the
    // record.
    const qint64 id = db.lastInsertId();
    for (int i = 0; i < 10; ++i) {
        db.exec(
            QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) VALUES (?, ?, ?, "
                           "?, ?, ?, ?)"),
            { id, QStringLiteral("麦克风"), QStringLiteral("2"), QStringLiteral("10.00"),
                QStringLiteral("20.00"), QStringLiteral("20.00"), QStringLiteral(" remark") });
    }
    return transaction.commit();
}

// Each of the 100 rounds saves one sale three ways: ten lines added through the window and then
// SaveSale, the bare inserts, and Sales::store with a prepared StoredSale. The window's ratio is
// taken against the bare inserts; the Sales::store and bare figures go into Figures.
void benchSaving(BenchApp& bench, tillora::Database& bare, Figures& figures)
{
    tillora::SalesWindow& window = *bench.app->salesWindow();
    std::vector<double> saving, alone, stored;
    for (int i = 0; i < 100; ++i) {
        addLines(window, 10);
        saving.push_back(timeMs([&] { window.SaveSale(); }));
        alone.push_back(timeMs([&] { bareSale(bare, i); }));
        // The sale is built before its timer starts, so only the store call is timed.
        const tillora::StoredSale sale = tenLineSale(bare, i);
        stored.push_back(timeMs([&] { tillora::Sales::store(bare, sale); }));
    }
    const Summary ours = summarize(saving), same = summarize(alone);
    std::printf("  saving a sale of 10 lines (durable commit)\n");
    printRow("SaveSale: number, record and lines in one transaction", ours);
    printRow("the same inserts in one bare transaction (wrapper)", same);
    printRow("Sales::store", summarize(stored));
    std::printf("  ratio (median): %.2f (target <= 1.3)\n", ours.median / same.median);
    figures.store = summarize(stored);
    figures.bare = same;
}

// 100,000 products of the same shape as on the file, made by the server itself.
bool fillServerProducts(const QString& conninfo, QString* error)
{
    // The server generates the rows itself: four random lowercase letters from chr(97 + 0..25),
    // '-商品' and i, with the same price text and barcodes as fillProducts, over i = 0 to kProducts
    // - 1. setseed fixes PostgreSQL's random() so the names repeat between runs, and ANALYZE
    // refreshes the planner's statistics after the bulk load.
    return runServerSql(conninfo,
        QStringLiteral(
            "SELECT setseed(0.42);"
            "INSERT INTO 商品名称 (名称, 单价, 条码) SELECT chr(97 + floor(random() * 26)::int) || "
            "chr(97 + floor(random() * 26)::int) || chr(97 + floor(random() * 26)::int) || "
            "chr(97 + floor(random() * 26)::int) || '-商品' || i, (i % 100) || '.50', "
            "'690' || lpad(i::text, 10, '0') "
            "FROM generate_series(0, %1) i;"
            "ANALYZE 商品名称;")
            .arg(kProducts - 1),
        error);
}

// The same data-layer calls on a database of the bench server.
bool benchServer(Figures& figures)
{
    std::printf("  on the server (%s)\n", qPrintable(qEnvironmentVariable("TILLORA_BENCH_PG")));
    // Schema::prepareServer must report Ready before the products are loaded. If any step fails,
    // the errors from the scratch database, the connection and the loader are printed together and
    // no server figures are kept.
    ServerScratch scratch;
    tillora::ServerConnection db;
    QString error;
    if (!scratch.isValid() || !db.open(scratch.conninfo())
        || tillora::Schema::prepareServer(db) != tillora::Schema::ServerState::Ready
        || !fillServerProducts(scratch.conninfo(), &error)) {
        std::printf("  cannot prepare the server database: %s\n",
            qPrintable(scratch.error() + db.lastError() + error));
        return false;
    }
    const auto middle
        = db.query(QStringLiteral("SELECT 名称 FROM 商品名称 WHERE ID = ?"), { 27 + kProducts / 2 });
    // Falls back to "abcd" when the middle row cannot be read, so the code-prefix pass still runs.
    const QString code
        = middle && !middle->empty() ? middle->front().text(1).left(4) : QStringLiteral("abcd");
    // Only the Products call is timed here; match keeps the last result so the printout shows what
    // the call found, or that it failed.
    for (const QString& prefix : QStringList { QStringLiteral("q"), code }) {
        std::vector<double> call;
        tillora::ProductMatch match;
        for (int i = 0; i < 300; ++i)
            call.push_back(timeMs([&] { match = tillora::Products::newestStartingWith(db, prefix); }));
        const auto rows = db.query(
            QStringLiteral("SELECT count(*) FROM 商品名称 WHERE 名称 LIKE ?"), { prefix + QLatin1Char('%') });
        // -1 stands for a count that could not be read.
        std::printf("  prefix \"%s\" (%lld matching products), finds \"%s\"%s\n", qPrintable(prefix),
            static_cast<long long>(rows && !rows->empty() ? rows->front().integer(1) : -1),
            qPrintable(match.newest ? match.newest->name : QString()), match.failed ? " (failed)" : "");
        printRow("Products::newestStartingWith", summarize(call));
        (prefix == code ? figures.completionCode : figures.completionOneLetter) = summarize(call);
    }
    printServerPlan(scratch.conninfo(), "completion",
        QStringLiteral(
            "SELECT * FROM 商品名称 WHERE ID = (SELECT max(ID) FROM 商品名称 WHERE lower(名称) LIKE "
            "lower('%1%'))")
            .arg(code));

    {
        QRandomGenerator random(7);
        std::vector<double> call;
        int found = 0;
        for (int i = 0; i < 300; ++i) {
            // Same seed and one draw per scan as benchScanning, so the file and the server look up
            // the same codes.
            const QString code = barcodeOf(int(random.bounded(kProducts)));
            tillora::ProductMatch match;
            call.push_back(timeMs([&] { match = tillora::Products::withBarcode(db, code); }));
            found += match.newest.has_value();
        }
        std::printf("  a scan's lookup by barcode (%d of 300 found)\n", found);
        figures.barcode = summarize(call);
        printRow("Products::withBarcode", figures.barcode);
        printServerPlan(scratch.conninfo(), "barcode",
            QStringLiteral("SELECT * FROM 商品名称 WHERE 条码 = '%1' AND 条码 IS NOT NULL AND 条码 <> ''")
                .arg(barcodeOf(kProducts / 2)));
    }

    std::vector<double> stored, alone;
    int failures = 0;
    // Each round stores a ten-line sale through Sales::store, counted as a failure when it returns
    // 0, and then runs the bare inserts.
    for (int i = 0; i < 100; ++i) {
        const tillora::StoredSale sale = tenLineSale(db, i);
        stored.push_back(timeMs([&] { failures += tillora::Sales::store(db, sale) == 0; }));
        alone.push_back(timeMs([&] { failures += !bareSale(db, i); }));
    }
    figures.store = summarize(stored);
    figures.bare = summarize(alone);
    std::printf("  saving a sale of 10 lines (durable commit)%s\n",
        failures > 0 ? qPrintable(QStringLiteral(", %1 failed").arg(failures)) : "");
    printRow("Sales::store: locks, free number, record and lines", figures.store);
    printRow("the same inserts in one bare transaction", figures.bare);
    // The server's ratio target is 1.5, against 1.3 for the file.
    std::printf("  ratio (median): %.2f (target <= 1.5)\n", figures.store.median / figures.bare.median);
    return true;
}

} // namespace

void runSales()
{
    std::printf("Sales entry (%d products)\n", kProducts);
    BenchApp bench;
    // A second connection to the bench app's database, opened and filled with products before
    // bench.start().
    tillora::Database bare;
    if (!bare.open(bench.databasePath(), QString::fromLatin1(tillora::kDatabasePassword))
        || !fillProducts(bare) || !bench.start()) {
        std::printf("  cannot prepare the database\n");
        return;
    }
    Figures file;
    benchCompletion(bench, bare, file);
    benchScanning(bench, bare, file);
    benchSaving(bench, bare, file);
    if (bench.prompter.messages > 0)
        std::printf("  (the program showed %d messages)\n", bench.prompter.messages);
    // Without TILLORA_BENCH_PG, only the file figures are printed.
    if (!serverAvailable()) {
        std::printf("  (no server figures: TILLORA_BENCH_PG is not set; make bench sets it)\n");
        return;
    }
    Figures server;
    if (!benchServer(server))
        return;
    std::printf("  file and server side by side (median / p99)\n");
    printSideBySide("name completion, one letter", file.completionOneLetter, server.completionOneLetter);
    printSideBySide("name completion, a four-letter code", file.completionCode, server.completionCode);
    printSideBySide("a scan's lookup by barcode", file.barcode, server.barcode);
    std::printf("  target: inside one 16 ms frame\n");
    printSideBySide("Sales::store, 10 lines", file.store, server.store);
    printSideBySide("the same inserts in one bare transaction", file.bare, server.bare);
    // The same ratio on both sides: for example, 3.0 ms over 2.5 ms gives 1.20.
    std::printf("  ratio Sales::store / bare (median): file %.2f, server %.2f (server target <= 1.5)\n",
        file.store.median / file.bare.median, server.store.median / server.bare.median);
}

} // namespace bench
