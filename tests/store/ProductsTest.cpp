#include "store/Products.h"

#include "StoreFixture.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

using ProductsStore = StoreFixture;
constexpr auto Done = Products::Change::Done;
constexpr auto Failed = Products::Change::Failed;
constexpr auto BarcodeTaken = Products::Change::BarcodeTaken;

} // namespace

TILLORA_ON_BOTH_ENGINES(ProductsStore);

TEST_P(ProductsStore, CompletionFindsTheNewestNameStartingWithTheTypedText)
{
    ASSERT_EQ(Products::add(db, QStringLiteral("Abc-苹果"), QStringLiteral("1.00")), Done);
    ASSERT_EQ(Products::add(db, QStringLiteral("abc-香蕉"), QStringLiteral("2.00")), Done);
    ASSERT_EQ(Products::add(db, QStringLiteral("麦克风"), QStringLiteral("3.00")), Done);
    struct Case {
        const char* typed;
        const char* found; // nullptr: no product
        const char* price;
    };
    const Case cases[] = {
        { "mkf", "mkf-麦克风", "10.00" },
        // Letters match without regard to case, in either direction.
        { "MKF-", "mkf-麦克风", "10.00" },
        { "DyX", "dyx-电源线", "6.00" },
        // Of several names with the prefix the newest wins, whatever its case.
        { "ABC", "abc-香蕉", "2.00" },
        { "abc-苹", "Abc-苹果", "1.00" },
        { "mkf-麦克风", "mkf-麦克风", "10.00" },
        // The text must stand at the start of the name.
        { "麦克", "麦克风", "3.00" },
        { "克风", nullptr, nullptr },
        { "kf", nullptr, nullptr },
        { "mkf-麦克风 ", nullptr, nullptr },
        { "x", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        const ProductMatch match = Products::newestStartingWith(db, QString::fromUtf8(c.typed));
        EXPECT_FALSE(match.failed) << c.typed;
        if (!c.found) {
            EXPECT_FALSE(match.newest) << c.typed;
            continue;
        }
        ASSERT_TRUE(match.newest) << c.typed;
        EXPECT_EQ(match.newest->name, QString::fromUtf8(c.found)) << c.typed;
        EXPECT_EQ(match.newest->price, QString::fromUtf8(c.price)) << c.typed;
    }
}

TEST_P(ProductsStore, ListAddModifyAndDelete)
{
    auto products = Products::all(db);
    ASSERT_TRUE(products);
    ASSERT_EQ(idsOf(*products), (std::vector<qint64> { 25, 26 }));
    EXPECT_EQ((*products)[0].name, QStringLiteral("mkf-麦克风"));
    EXPECT_EQ((*products)[0].price, QStringLiteral("10.00"));

    // Quotes are stored as typed.
    const QString name = QStringLiteral("it's \"x\"");
    ASSERT_EQ(Products::add(db, name, QStringLiteral("4.50")), Done);
    products = Products::all(db);
    ASSERT_EQ(products->size(), 3u);
    const qint64 added = products->back().id;
    EXPECT_EQ(products->back().name, name);
    EXPECT_EQ(products->back().price, QStringLiteral("4.50"));

    ASSERT_EQ(Products::modify(db, added, QStringLiteral("sd-插座"), QStringLiteral("12.00"), {}), Done);
    products = Products::all(db);
    EXPECT_EQ(products->back().id, added);
    EXPECT_EQ(products->back().name, QStringLiteral("sd-插座"));
    EXPECT_EQ(products->back().price, QStringLiteral("12.00"));

    ASSERT_TRUE(Products::remove(db, 25));
    EXPECT_EQ(idsOf(*Products::all(db)), (std::vector<qint64> { 26, added }));
}

TEST_P(ProductsStore, TooLongNameIsRefused)
{
    EXPECT_EQ(Products::add(db, QString(51, QLatin1Char('x')), QStringLiteral("1.00")), Failed);
    EXPECT_EQ(Products::modify(db, 25, QString(51, QLatin1Char('x')), QStringLiteral("1.00"), {}), Failed);
    // A barcode longer than its column is a plain failure, not a duplicate.
    EXPECT_EQ(Products::add(db, QStringLiteral("x"), QStringLiteral("1.00"), QString(51, QLatin1Char('1'))),
        Failed);
    EXPECT_EQ(Products::all(db)->front().name, QStringLiteral("mkf-麦克风"));
}

TEST_P(ProductsStore, FailedStatementsReportFailure)
{
    breakTable(QStringLiteral("商品名称"));
    EXPECT_FALSE(Products::all(db));
    const ProductMatch match = Products::newestStartingWith(db, QStringLiteral("mkf"));
    EXPECT_TRUE(match.failed);
    EXPECT_FALSE(match.newest);
    const ProductMatch scanned = Products::withBarcode(db, QStringLiteral("6901234567892"));
    EXPECT_TRUE(scanned.failed);
    EXPECT_FALSE(scanned.newest);
    EXPECT_EQ(Products::add(db, QStringLiteral("a"), QStringLiteral("1.00")), Failed);
    EXPECT_EQ(Products::add(db, QStringLiteral("a"), QStringLiteral("1.00"), QStringLiteral("1234")), Failed);
    EXPECT_EQ(Products::modify(db, 25, QStringLiteral("a"), QStringLiteral("1.00"), QStringLiteral("1234")),
        Failed);
    EXPECT_FALSE(Products::remove(db, 25));
}

// Barcodes are optional, exact and unique among the products that have one.
TEST_P(ProductsStore, BarcodesAreFoundExactlyAndKeptUnique)
{
    const QString ean = QStringLiteral("6901234567892");
    ASSERT_EQ(Products::add(db, QStringLiteral("kl-可乐"), QStringLiteral("3.00"), ean), Done);
    const qint64 cola = db.lastInsertId();
    // Many products without a barcode do not collide, whether stored before
    // the column existed (NULL), by hand as an empty text, or through add.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE 商品名称 SET 条码 = '' WHERE ID = 26")));
    ASSERT_EQ(Products::add(db, QStringLiteral("无码"), QStringLiteral("1.00")), Done);
    ASSERT_EQ(Products::add(db, QStringLiteral("无码2"), QStringLiteral("1.00"), {}), Done);
    EXPECT_TRUE(
        db.query(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称 = '无码' AND 条码 IS NULL"))->size() == 1);
    ASSERT_EQ(Products::add(db, QStringLiteral("ABC"), QStringLiteral("2.00"), QStringLiteral("abc")), Done);

    struct Case {
        const char* code;
        const char* found; // nullptr: no product
    };
    const Case cases[] = {
        { "6901234567892", "kl-可乐" },
        { "abc", "ABC" },
        // Exact: no prefix, no extension, no letter case folded, no blanks.
        { "690123456789", nullptr },
        { "69012345678920", nullptr },
        { "ABC", nullptr },
        { " 6901234567892", nullptr },
        // No barcode finds no product, although several have none.
        { "", nullptr },
        { "mkf-麦克风", nullptr },
    };
    for (const Case& c : cases) {
        const ProductMatch match = Products::withBarcode(db, QString::fromUtf8(c.code));
        EXPECT_FALSE(match.failed) << c.code;
        if (!c.found) {
            EXPECT_FALSE(match.newest) << c.code;
            continue;
        }
        ASSERT_TRUE(match.newest) << c.code;
        EXPECT_EQ(match.newest->name, QString::fromUtf8(c.found)) << c.code;
        EXPECT_EQ(match.newest->barcode, QString::fromUtf8(c.code)) << c.code;
    }
    EXPECT_EQ(Products::withBarcode(db, ean).newest->price, QStringLiteral("3.00"));
    EXPECT_EQ(Products::withBarcode(db, ean).newest->id, cola);

    // A duplicate is refused and told apart; nothing is stored or changed.
    EXPECT_EQ(Products::add(db, QStringLiteral("假可乐"), QStringLiteral("1.00"), ean), BarcodeTaken);
    EXPECT_EQ(
        Products::modify(db, 25, QStringLiteral("mkf-麦克风"), QStringLiteral("10.00"), ean), BarcodeTaken);
    EXPECT_EQ(Products::withBarcode(db, ean).newest->id, cola);
    EXPECT_TRUE(Products::all(db)->front().barcode.isEmpty());
    // A product keeps its own barcode through a change, and can give it up.
    EXPECT_EQ(Products::modify(db, cola, QStringLiteral("kl-可乐"), QStringLiteral("3.50"), ean), Done);
    EXPECT_EQ(Products::withBarcode(db, ean).newest->price, QStringLiteral("3.50"));
    EXPECT_EQ(Products::modify(db, cola, QStringLiteral("kl-可乐"), QStringLiteral("3.50"), {}), Done);
    EXPECT_FALSE(Products::withBarcode(db, ean).newest);
    // Once free, the barcode can go to another product; a deleted product frees its own.
    EXPECT_EQ(Products::modify(db, 25, QStringLiteral("mkf-麦克风"), QStringLiteral("10.00"), ean), Done);
    EXPECT_EQ(Products::withBarcode(db, ean).newest->id, 25);
    ASSERT_TRUE(Products::remove(db, 25));
    EXPECT_EQ(Products::add(db, QStringLiteral("kl-可乐"), QStringLiteral("3.00"), ean), Done);
}
