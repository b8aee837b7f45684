/*
 * Sets up one test's shop data in one of two places, chosen by testsOnServer(). On a server run it
 * creates a ScratchDatabase and, for NewDatabase, prepares its schema as a till would; otherwise
 * it writes a template HH.mdb into the temporary folder. connect() later opens a further
 * connection to whichever store was made, and server() gives callers the server's connection
 * string. Each failure during construction throws instead of leaving a half-made folder.
 */
#include "support/DataDir.h"

#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/TemplateDatabase.h"
#include "support/Engine.h"
#include "support/PgScratch.h"

#include <QDir>
#include <stdexcept>

namespace tillora::test {

DataDir::DataDir(Content content)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    if (testsOnServer()) {
        m_scratch = std::make_unique<ScratchDatabase>();
        ServerConnection server;
        // Even Content::Empty needs the scratch database to exist and open; only NewDatabase also
        // prepares it, and that must end in Ready.
        if (!m_scratch->isValid() || !server.open(m_scratch->conninfo())
            || (content == Content::NewDatabase
                && Schema::prepareServer(server) != Schema::ServerState::Ready))
            throw std::runtime_error("the server's shop database is not ready");
        // Returns before the HH.mdb step, so a server run's folder never holds one.
        return;
    }
    if (content == Content::NewDatabase
        && !writeTemplateDatabase(databasePath(), QString::fromLatin1(kDatabasePassword)))
        throw std::runtime_error("template database not written");
}

QString DataDir::databasePath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("HH.mdb"));
}

DataDir::~DataDir() = default;

QString DataDir::server() const
{
    return m_scratch ? m_scratch->conninfo() : QString();
}

std::unique_ptr<Connection> DataDir::connect() const
{
    // The scratch database's presence, not testsOnServer(), decides the kind of connection.
    if (m_scratch) {
        auto server = std::make_unique<ServerConnection>();
        if (!server->open(m_scratch->conninfo()))
            throw std::runtime_error("the server does not answer");
        // What this till keeps of its own, as the program reads it.
        server->setTillSettingsFile(QDir(path()).filePath(QStringLiteral("tillora.conf")));
        return server;
    }
    auto file = std::make_unique<Database>();
    openSecondConnection(*file);
    return file;
}

void DataDir::openSecondConnection(Database& db) const
{
    // On a server run there is no file to open; connect() checks m_scratch first and so never
    // reaches this.
    if (m_scratch)
        throw std::runtime_error("the shop's data is on the server: no HH.mdb");
    if (!db.open(databasePath(), QString::fromLatin1(kDatabasePassword)))
        throw std::runtime_error("HH.mdb does not open");
}

} // namespace tillora::test
