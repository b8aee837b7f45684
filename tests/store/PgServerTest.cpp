/*
 * Checks the scratch PostgreSQL helpers against a live server. The fixture creates a table t
 * holding the single value 42 in a fresh scratch database. One test restarts the server and
 * expects an already open libpq connection to fail while the table survives. The other stops the
 * server for one scope, expects connections to be refused, and expects the data back once the
 * scope ends.
 */
#include "support/PgScratch.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace tillora::test;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

class PgServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so the tests need the server only when
        // TILLORA_TEST_PG is set.
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "TILLORA_TEST_PG is not set";
        ASSERT_TRUE(db.isValid()) << text(db.error());
        // Both tests read this value back after disturbing the server, which proves the data
        // outlived the outage.
        ASSERT_TRUE(runSql(db.conninfo(), QStringLiteral("CREATE TABLE t AS SELECT 42 AS v"), &error))
            << text(error);
    }
    ScratchDatabase db;
    QString error;
};

} // namespace

TEST_F(PgServer, RestartBreaksConnectionsAndKeepsTheData)
{
    PGconn* conn = PQconnectdb(db.conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    ASSERT_TRUE(restartServer(&error)) << text(error);
    // The connection was opened before the restart, so this query is expected to yield no rows,
    // while the fresh connection made by sqlValue below succeeds.
    PGresult* result = PQexec(conn, "SELECT 1");
    EXPECT_NE(PQresultStatus(result), PGRES_TUPLES_OK);
    PQclear(result);
    PQfinish(conn);
    EXPECT_EQ(sqlValue(db.conninfo(), QStringLiteral("SELECT v FROM t"), &error), QStringLiteral("42"))
        << text(error);
}

TEST_F(PgServer, StoppedServerRefusesAndComesBack)
{
    {
        // The braces bound the stopped period, and the read at the end runs only after stopped is
        // destroyed.
        StoppedServer stopped;
        ASSERT_TRUE(stopped.isValid()) << text(stopped.error());
        EXPECT_FALSE(runSql(db.conninfo(), QStringLiteral("SELECT 1"), &error));
        EXPECT_TRUE(error.contains(QLatin1String("Connection refused"))) << text(error);
        // Stopping twice is no error.
        EXPECT_TRUE(stopServer(&error)) << text(error);
    }
    EXPECT_EQ(sqlValue(db.conninfo(), QStringLiteral("SELECT v FROM t"), &error), QStringLiteral("42"))
        << text(error);
}
