/*
 * Checks customer storage through the Customers functions: searching by name or telephone, either
 * by part or by the whole text, then listing, adding, modifying and removing rows, and finally
 * that every call reports failure when its statement cannot run. The ids expected come from the
 * template's rows, noted above the first test, plus the rows each test adds.
 */
#include "store/Customers.h"

#include "StoreFixture.h"

using namespace tillora;
using tillora::test::StoreFixture;

namespace {

using CustomersStore = StoreFixture;
using Field = CustomerSearch::Field;

} // namespace

// Instantiates each TEST_P of this suite for Engine::File and Engine::Server, so both engines must
// pass the same table of cases.
TILLORA_ON_BOTH_ENGINES(CustomersStore);

// The template holds 1 张三 13800000001, 2 李四 13900000002 and 4 "369" "456".
TEST_P(CustomersStore, SearchByPartOrExactly)
{
    // Two names that differ only in case let the cases below show that the by-part search ignores
    // ASCII case and the exact search does not.
    ASSERT_TRUE(Customers::add(db, QStringLiteral("Anna"), QStringLiteral("0755-1234")));
    ASSERT_TRUE(Customers::add(db, QStringLiteral("anna"), QStringLiteral("021 5678")));
    // The template's highest customer id is 4, so the first added row is expected to take 5 and
    // the second 6.
    const qint64 upper = 5, lower = 6;
    struct Case {
        Field field;
        bool byPart;
        const char* text;
        std::vector<qint64> found;
    };
    // Each case gives its expected ids in order. For example, telephone "000000" lies inside
    // 13800000001 and 13900000002, and "5" lies inside 456, 0755-1234 and 021 5678, giving 4, 5
    // and 6.
    const std::vector<Case> cases = {
        { Field::All, false, "", { 1, 2, 4, upper, lower } },
        // By part the text may stand anywhere.
        { Field::Name, true, "3", { 4 } },
        { Field::Name, true, "69", { 4 } },
        { Field::Name, true, "张", { 1 } },
        { Field::Telephone, true, "456", { 4 } },
        { Field::Telephone, true, "000000", { 1, 2 } },
        { Field::Telephone, true, "5", { 4, upper, lower } },
        // By part ASCII letters match without regard to case.
        { Field::Name, true, "NN", { upper, lower } },
        // Exactly, the whole text must be equal, case included.
        { Field::Name, false, "3", {} },
        { Field::Name, false, "369", { 4 } },
        { Field::Name, false, "anna", { lower } },
        { Field::Name, false, "ANNA", {} },
        { Field::Telephone, false, "456", { 4 } },
        { Field::Telephone, false, "45", {} },
        // A name search looks at names only, a number search at numbers only.
        { Field::Name, true, "456", {} },
        { Field::Telephone, true, "李", {} },
    };
    for (const Case& c : cases) {
        // The literals are UTF-8, so they are decoded with fromUtf8 to keep the Chinese text
        // intact.
        const auto customers = Customers::find(db, { c.field, c.byPart, QString::fromUtf8(c.text) });
        // A failed statement yields an empty result, so this is checked before the result is
        // dereferenced.
        ASSERT_TRUE(customers) << c.text;
        // Ids are compared as ordered lists, so both the set found and its order must match.
        EXPECT_EQ(idsOf(*customers), c.found) << int(c.field) << " " << c.byPart << " " << c.text;
    }
}

TEST_P(CustomersStore, ListAddModifyAndDelete)
{
    // all is expected to list customers by id, so index 2 is template row 4.
    auto customers = Customers::all(db);
    ASSERT_TRUE(customers);
    ASSERT_EQ(idsOf(*customers), (std::vector<qint64> { 1, 2, 4 }));
    EXPECT_EQ((*customers)[2].name, QStringLiteral("369"));
    EXPECT_EQ((*customers)[2].telephone, QStringLiteral("456"));

    // A customer may have neither name nor number; quotes are kept.
    ASSERT_TRUE(Customers::add(db, QString(), QString()));
    // An apostrophe would end a quoted SQL literal, so these values show the text is stored as
    // given.
    ASSERT_TRUE(Customers::add(db, QStringLiteral("O'Brien"), QStringLiteral("12'34")));
    customers = Customers::all(db);
    // Three template rows plus the two just added.
    ASSERT_EQ(customers->size(), 5u);
    // Index 3 is the first added row, after ids 1, 2 and 4.
    EXPECT_EQ((*customers)[3].name, QString());
    EXPECT_EQ(customers->back().name, QStringLiteral("O'Brien"));
    EXPECT_EQ(customers->back().telephone, QStringLiteral("12'34"));
    const qint64 added = customers->back().id;

    // modify replaces both the name and the number of the row with this id.
    ASSERT_TRUE(Customers::modify(db, added, QStringLiteral("王五"), QStringLiteral("555")));
    const auto found = Customers::find(db, { Field::Name, false, QStringLiteral("王五") });
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().id, added);
    EXPECT_EQ(found->front().telephone, QStringLiteral("555"));

    // Id 2 is the template row named 李四, so an exact search for that name must then succeed with
    // no rows.
    ASSERT_TRUE(Customers::remove(db, 2));
    EXPECT_EQ(Customers::all(db)->size(), 4u);
    EXPECT_TRUE(Customers::find(db, { Field::Name, false, QStringLiteral("李四") })->empty());
}

TEST_P(CustomersStore, FailedStatementsReportFailure)
{
    // After breakTable, every call on this table is expected to return failure rather than a
    // result.
    breakTable(QStringLiteral("客户资料"));
    EXPECT_FALSE(Customers::all(db));
    // Each field and byPart combination is tried, so no search mode can hide an unreported
    // failure.
    for (const Field field : { Field::All, Field::Name, Field::Telephone }) {
        for (const bool byPart : { false, true })
            EXPECT_FALSE(Customers::find(db, { field, byPart, QStringLiteral("3") })) << int(field) << byPart;
    }
    EXPECT_FALSE(Customers::add(db, QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(Customers::modify(db, 1, QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(Customers::remove(db, 1));
}
