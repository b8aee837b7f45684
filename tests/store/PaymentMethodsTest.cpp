/*
 * Checks listing, adding, renaming and removing payment methods on both engines, and that each
 * call reports failure when its statement cannot run.
 */
#include "store/PaymentMethods.h"

#include "StoreFixture.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

using PaymentMethodsStore = StoreFixture;

// Names in list order, for comparison against an expected QStringList.
QStringList namesOf(const std::vector<PaymentMethod>& methods)
{
    QStringList names;
    for (const PaymentMethod& method : methods)
        names << method.name;
    return names;
}

} // namespace

TILLORA_ON_BOTH_ENGINES(PaymentMethodsStore);

TEST_P(PaymentMethodsStore, ListAddRenameAndDelete)
{
    auto methods = PaymentMethods::all(db);
    ASSERT_TRUE(methods);
    // The template's methods, in id order.
    EXPECT_EQ(idsOf(*methods), (std::vector<qint64> { 1, 3, 9, 10, 12, 13 }));
    EXPECT_EQ(namesOf(*methods),
        (QStringList { QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("QQ红包"),
            QStringLiteral("支付宝"), QStringLiteral("银行卡"), QStringLiteral("财付通") }));

    ASSERT_TRUE(PaymentMethods::add(db, QStringLiteral("赊账")));
    methods = PaymentMethods::all(db);
    EXPECT_EQ(methods->back().name, QStringLiteral("赊账"));
    const qint64 added = methods->back().id;
    // The new id must come after 13, the template's highest.
    EXPECT_GT(added, 13);

    // A method may be renamed to the empty text.
    ASSERT_TRUE(PaymentMethods::rename(db, 3, QString()));
    ASSERT_TRUE(PaymentMethods::remove(db, added));
    // The list should again match the template, apart from id 3, whose name is now empty.
    EXPECT_EQ(namesOf(*PaymentMethods::all(db)),
        (QStringList { QStringLiteral("现金"), QString(), QStringLiteral("QQ红包"), QStringLiteral("支付宝"),
            QStringLiteral("银行卡"), QStringLiteral("财付通") }));
}

TEST_P(PaymentMethodsStore, FailedStatementsReportFailure)
{
    // A 51-character name is refused before the table is broken, so add must report that failure
    // too.
    EXPECT_FALSE(PaymentMethods::add(db, QString(51, QLatin1Char('x'))));
    breakTable(QStringLiteral("付款方式"));
    EXPECT_FALSE(PaymentMethods::all(db));
    EXPECT_FALSE(PaymentMethods::add(db, QStringLiteral("赊账")));
    EXPECT_FALSE(PaymentMethods::rename(db, 1, QStringLiteral("现金")));
    EXPECT_FALSE(PaymentMethods::remove(db, 1));
}
