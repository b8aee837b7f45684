#pragma once

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "support/DataDir.h"
#include "support/PgScratch.h"

#include <gtest/gtest.h>
#include <memory>

namespace tillora::test {

// The two places a shop's data can live: the encrypted file of a single till,
// and a database on the shop's server.
enum class Engine { File, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::File ? "File" : "Server";
}

// A fresh shop database with the template's rows, opened as the program opens
// it, on the engine asked for. A server database is a scratch one of its own.
class ShopDatabase {
public:
    explicit ShopDatabase(Engine engine)
    {
        if (engine == Engine::File) {
            dir.openSecondConnection(file);
            m_connection = &file;
            return;
        }
        if (!ScratchDatabase::available())
            return;
        scratch = std::make_unique<ScratchDatabase>();
        if (scratch->isValid() && server.open(scratch->conninfo())
            && Schema::prepareServer(server) == Schema::ServerState::Ready)
            m_connection = &server;
    }

    // Null when the server is not available to this test run.
    Connection* connection() const { return m_connection; }
    // The server database's connection string, for a second till.
    QString conninfo() const { return scratch ? scratch->conninfo() : QString(); }

private:
    DataDir dir;
    Database file;
    std::unique_ptr<ScratchDatabase> scratch;
    ServerConnection server;
    Connection* m_connection = nullptr;
};

// A test of the data layer that runs once on each engine from one table of
// cases: INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::File,
// Engine::Server), engineName). The server's runs skip when no test server is set up.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (!shop.connection()) {
            if (!ScratchDatabase::available())
                GTEST_SKIP() << "no PostgreSQL test server (TILLORA_TEST_PG)";
            FAIL() << "the server's shop database could not be made ready";
        }
    }
    bool onServer() const { return GetParam() == Engine::Server; }

    ShopDatabase shop { GetParam() };
    // Every statement goes through the engine under test; a stand-in for a
    // server that is not available keeps the fixture's members constructible.
    Database unavailable;
    Connection& db = shop.connection() ? *shop.connection() : unavailable;
};

#define TILLORA_ON_BOTH_ENGINES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                 \
        ::testing::Values(::tillora::test::Engine::File, ::tillora::test::Engine::Server),                   \
        ::tillora::test::engineName)

} // namespace tillora::test
