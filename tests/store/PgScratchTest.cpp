/*
 * Tests the PostgreSQL test support. ScratchDatabase makes a separate, uniquely named database for
 * each object and drops it on destruction, even while another connection to it is open. Connection
 * strings with a wrong or missing password, or an unknown user, are refused with the server's
 * message. withDatabase replaces only a connection string's database. The fixture skips when no
 * test server is set up, while the conninfo test needs only libpq's parser.
 */
#include "support/PgScratch.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>

using namespace tillora::test;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Returns true only when the count is exactly "1". A failed query records a failure and returns
// false.
bool exists(const QString& database)
{
    QString error;
    const auto count = sqlValue(ScratchDatabase::baseConninfo(),
        QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(database), &error);
    EXPECT_TRUE(count) << text(error);
    return count == QStringLiteral("1");
}

class PgScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
    }
};

} // namespace

TEST_F(PgScratch, DatabasesAreSeparateAndDroppedAfterwards)
{
    QString nameA, nameB;
    // Declared outside the scope, so the connection outlives both scratch databases and is
    // finished only after their removal is checked.
    PGconn* leftOpen = nullptr;
    {
        ScratchDatabase a, b;
        ASSERT_TRUE(a.isValid()) << text(a.error());
        ASSERT_TRUE(b.isValid()) << text(b.error());
        nameA = a.name();
        nameB = b.name();
        EXPECT_NE(nameA, nameB);
        // Each name must be a lower-case unquoted identifier of at most 63 characters.
        for (const QString& name : { nameA, nameB })
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9_]{1,63}$")).match(name).hasMatch())
                << text(name);

        QString error;
        // a's conninfo must lead into a's own database.
        EXPECT_EQ(sqlValue(a.conninfo(), QStringLiteral("SELECT current_database()"), &error), nameA)
            << text(error);
        ASSERT_TRUE(runSql(a.conninfo(), QStringLiteral("CREATE TABLE t (v text)"), &error)) << text(error);
        ASSERT_TRUE(runSql(a.conninfo(), QStringLiteral("INSERT INTO t VALUES ('销售')"), &error))
            << text(error);
        EXPECT_EQ(sqlValue(a.conninfo(), QStringLiteral("SELECT v FROM t"), &error), QStringLiteral("销售"))
            << text(error);
        // b has no table t: it is a database of its own, not a schema of a.
        EXPECT_EQ(sqlValue(b.conninfo(), QStringLiteral("SELECT to_regclass('t') IS NULL"), &error),
            QStringLiteral("t"))
            << text(error);
        EXPECT_FALSE(runSql(b.conninfo(), QStringLiteral("SELECT v FROM t"), &error));
        // The server's message must show the table is unknown there.
        EXPECT_TRUE(error.contains(QLatin1String("does not exist"))) << text(error);

        // A connection a test forgets to close does not keep its database alive.
        leftOpen = PQconnectdb(a.conninfo().toUtf8().constData());
        ASSERT_EQ(PQstatus(leftOpen), CONNECTION_OK) << PQerrorMessage(leftOpen);
        EXPECT_TRUE(exists(nameA));
    }
    // Both databases are gone after their objects are destroyed, although leftOpen is still
    // connected to a.
    EXPECT_FALSE(exists(nameA));
    EXPECT_FALSE(exists(nameB));
    PQfinish(leftOpen);
}

TEST_F(PgScratch, WrongPasswordIsRefused)
{
    const QString base = ScratchDatabase::baseConninfo();
    struct Case {
        const char* what;
        QString conninfo;
        const char* failure; // nullptr: connects
    };
    // The base conninfo must connect. Each other case appends a keyword after the base's own, and
    // the test expects that keyword to take effect.
    const Case cases[] = {
        { "the base conninfo", base, nullptr },
        { "a wrong password", base + QStringLiteral(" password=wrong"), "password authentication failed" },
        { "no password", base + QStringLiteral(" password=''"), "no password supplied" },
        { "an unknown user", base + QStringLiteral(" user=nobody_here"), "password authentication failed" },
    };
    for (const Case& c : cases) {
        QString error;
        // runSql must succeed exactly when the case names no failure text.
        EXPECT_EQ(runSql(c.conninfo, QStringLiteral("SELECT 1"), &error), c.failure == nullptr)
            << c.what << ": " << text(error);
        if (c.failure) {
            // The failure is recognised by a fragment of the server's message.
            EXPECT_TRUE(error.contains(QLatin1String(c.failure))) << c.what << ": " << text(error);
        }
    }
}

// The keywords and values libpq reads from a connection string.
std::map<std::string, std::string> parsed(const QString& conninfo)
{
    std::map<std::string, std::string> values;
    char* error = nullptr;
    // PQconninfoParse returns every option libpq knows, with val null for those not given.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    EXPECT_NE(options, nullptr) << (error ? error : "") << " in " << text(conninfo);
    PQfreemem(error);
    // The array ends at a null keyword. Only options with values are kept, so two maps compare
    // just the keywords actually given.
    for (const PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (option->val)
            values[option->keyword] = option->val;
    }
    PQconninfoFree(options);
    return values;
}

TEST(PgConninfo, DatabaseIsReplacedAndOtherValuesKept)
{
    // The cases cover spaces around "=", quoted values with an escaped quote and backslash, an
    // empty password, and a string with no dbname at all.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("host=127.0.0.1 port=55432 dbname=postgres connect_timeout=5"),
            QStringLiteral("x_1") },
        { QStringLiteral("host=h user=u"), QStringLiteral("d") },
        { QStringLiteral("host=h password='a b\\'c\\\\' dbname = 'old db'"), QStringLiteral("new db") },
        { QStringLiteral("host=h password=''"), QStringLiteral("d") },
    };
    for (const auto& [conninfo, dbname] : cases) {
        // The expectation is the original string's options with dbname replaced or added.
        auto expected = parsed(conninfo);
        expected["dbname"] = dbname.toStdString();
        // Parsing the result of withDatabase must give the same options, so quoting and escaping
        // survive the rewrite.
        EXPECT_EQ(parsed(withDatabase(conninfo, dbname)), expected) << text(conninfo);
    }
}
