#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "support/DataDir.h"
#include "support/PgScratch.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tillora;
using tillora::test::DataDir;
using tillora::test::ScratchDatabase;

namespace {

// An empty database on the test server, with a connection to it.
class ServerSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScratchDatabase::available())
            GTEST_SKIP() << "no PostgreSQL test server (TILLORA_TEST_PG)";
        ASSERT_TRUE(scratch.isValid()) << scratch.error().toStdString();
        ASSERT_TRUE(server.open(scratch.conninfo())) << server.lastError().toStdString();
    }
    // The rows of each table, in the order of Schema::tableNames().
    static std::vector<qint64> counts(Connection& db)
    {
        std::vector<qint64> out;
        for (const QString& table : Schema::tableNames()) {
            const auto rows = db.query(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            out.push_back(rows && !rows->empty() ? rows->front().integer(1) : -1);
        }
        return out;
    }

    ScratchDatabase scratch;
    ServerConnection server;
};

} // namespace

// The server's tables start with the rows of a new single-till file, and new
// rows go on after the template's highest IDs as they do in the file.
TEST_F(ServerSchema, AnEmptyDatabaseGetsTheTemplatesTablesAndRows)
{
    ASSERT_EQ(Schema::prepareServer(server), Schema::ServerState::Ready);
    DataDir dir;
    Database file;
    dir.openSecondConnection(file);
    EXPECT_EQ(counts(server), counts(file));
    ASSERT_TRUE(server.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES ('新', '1.00')")));
    EXPECT_EQ(server.lastInsertId(), 27);
    // A second start finds the tables and changes nothing.
    EXPECT_EQ(Schema::prepareServer(server), Schema::ServerState::Ready);
    EXPECT_EQ(counts(server)[2], 3);
}

// Two tills starting together on an empty database: one makes the tables, the
// other waits for it and finds them.
TEST_F(ServerSchema, TwoTillsStartingTogetherCreateTheTablesOnce)
{
    std::vector<Schema::ServerState> states(4, Schema::ServerState::Unreachable);
    std::vector<std::thread> tills;
    for (size_t i = 0; i < states.size(); ++i) {
        tills.emplace_back([&, i] {
            ServerConnection till;
            if (till.open(scratch.conninfo()))
                states[i] = Schema::prepareServer(till);
        });
    }
    for (std::thread& till : tills)
        till.join();
    for (const Schema::ServerState state : states)
        EXPECT_EQ(state, Schema::ServerState::Ready);
    EXPECT_EQ(counts(server), (std::vector<qint64> { 1, 1, 2, 3, 6, 1, 1 }));
}

// A database that holds some of the tables is some other program's: the till
// does not add to it.
TEST_F(ServerSchema, ADatabaseWithOnlySomeOfTheTablesIsRefused)
{
    ASSERT_TRUE(server.exec(QStringLiteral("CREATE TABLE 商品名称 (ID bigint, 名称 text)")));
    EXPECT_EQ(Schema::prepareServer(server), Schema::ServerState::Foreign);
    const auto tables
        = server.query(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"));
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->front().integer(1), 1);
}
