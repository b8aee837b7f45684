#pragma once

#include "store/Database.h"
#include "support/Printers.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tillora::test {

// A fresh temporary data directory, optionally holding a new HH.mdb.
class ScratchDatabase;

// On a run against the server (see Engine.h) the shop's database is a scratch
// database of its own on the test server, made ready as a till would, and the
// folder holds no HH.mdb.
class DataDir {
public:
    enum class Content { Empty, NewDatabase };
    explicit DataDir(Content content = Content::NewDatabase);
    ~DataDir();

    QString path() const { return m_dir.path(); }
    QString databasePath() const;
    // A second connection to HH.mdb, to check what the program stored.
    void openSecondConnection(Database& db) const;
    // A second connection to the shop's database, wherever it lives.
    std::unique_ptr<Connection> connect() const;
    // The server's connection string on a run against the server; empty otherwise.
    QString server() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_scratch;
};

} // namespace tillora::test
