#include "store/Products.h"

#include "StoreFixture.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

using ProductsStore = StoreFixture;

} // namespace

TILLORA_ON_BOTH_ENGINES(ProductsStore);

TEST_P(ProductsStore, CompletionFindsTheNewestNameStartingWithTheTypedText)
{
    ASSERT_TRUE(Products::add(db, QStringLiteral("Abc-苹果"), QStringLiteral("1.00")));
    ASSERT_TRUE(Products::add(db, QStringLiteral("abc-香蕉"), QStringLiteral("2.00")));
    ASSERT_TRUE(Products::add(db, QStringLiteral("麦克风"), QStringLiteral("3.00")));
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
    ASSERT_TRUE(Products::add(db, name, QStringLiteral("4.50")));
    products = Products::all(db);
    ASSERT_EQ(products->size(), 3u);
    const qint64 added = products->back().id;
    EXPECT_EQ(products->back().name, name);
    EXPECT_EQ(products->back().price, QStringLiteral("4.50"));

    ASSERT_TRUE(Products::modify(db, added, QStringLiteral("sd-插座"), QStringLiteral("12.00")));
    products = Products::all(db);
    EXPECT_EQ(products->back().id, added);
    EXPECT_EQ(products->back().name, QStringLiteral("sd-插座"));
    EXPECT_EQ(products->back().price, QStringLiteral("12.00"));

    ASSERT_TRUE(Products::remove(db, 25));
    EXPECT_EQ(idsOf(*Products::all(db)), (std::vector<qint64> { 26, added }));
}

TEST_P(ProductsStore, TooLongNameIsRefused)
{
    EXPECT_FALSE(Products::add(db, QString(51, QLatin1Char('x')), QStringLiteral("1.00")));
    EXPECT_FALSE(Products::modify(db, 25, QString(51, QLatin1Char('x')), QStringLiteral("1.00")));
    EXPECT_EQ(Products::all(db)->front().name, QStringLiteral("mkf-麦克风"));
}

TEST_P(ProductsStore, FailedStatementsReportFailure)
{
    breakTable(QStringLiteral("商品名称"));
    EXPECT_FALSE(Products::all(db));
    const ProductMatch match = Products::newestStartingWith(db, QStringLiteral("mkf"));
    EXPECT_TRUE(match.failed);
    EXPECT_FALSE(match.newest);
    EXPECT_FALSE(Products::add(db, QStringLiteral("a"), QStringLiteral("1.00")));
    EXPECT_FALSE(Products::modify(db, 25, QStringLiteral("a"), QStringLiteral("1.00")));
    EXPECT_FALSE(Products::remove(db, 25));
}
