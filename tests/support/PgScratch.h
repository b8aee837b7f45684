#pragma once

#include <QString>
#include <optional>

// Databases of their own on the throw-away PostgreSQL test server that
// scripts/start-postgres runs (127.0.0.1:55432). ctest starts it for the test
// programs registered with tillora_test(... POSTGRES ...) and hands them the
// base connection string in TILLORA_TEST_PG. A test that needs the server
// skips when that variable is unset, so a plain run of a test binary skips
// rather than fails:
//
//     if (!ScratchDatabase::available())
//         GTEST_SKIP() << "TILLORA_TEST_PG is not set";
//     ScratchDatabase db;
//     ASSERT_TRUE(db.isValid()) << db.error().toStdString();
//     ... connect to db.conninfo() ...

namespace tillora::test {

// A new, empty database with a name no other test (in this or another test
// program) uses, dropped again by the destructor, even with connections
// still open to it.
class ScratchDatabase {
public:
    // Creates the database; does nothing when the server is not available.
    // A failure is kept in error() and leaves isValid() false.
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString error() const { return m_error; }
    // The database's name: lower-case ASCII letters, digits and '_'.
    QString name() const { return m_name; }
    // The base connection string with dbname set to this database.
    QString conninfo() const;

    // Whether TILLORA_TEST_PG names a server.
    static bool available();
    // TILLORA_TEST_PG: a connection string for the database "postgres".
    static QString baseConninfo();

private:
    QString m_name;
    QString m_error;
};

// A libpq connection string equal to conninfo but for the database dbname.
QString withDatabase(const QString& conninfo, const QString& dbname);

// Runs one SQL statement over a connection of its own. On failure returns
// false and, when error is given, libpq's or the server's message.
bool runSql(const QString& conninfo, const QString& sql, QString* error = nullptr);
// Runs one query and gives the first column of its first row back (an empty
// string for NULL); nothing when it fails or returns no row.
std::optional<QString> sqlValue(const QString& conninfo, const QString& sql, QString* error = nullptr);

// The test server's state, changed through scripts/start-postgres. Every
// other test that uses the server at that moment loses its connections or
// finds no server, so a test program that calls these must be registered
// with tillora_test(... POSTGRES RUN_SERIAL ...). Each takes about a second
// and returns false with the script's output in error when it fails.
//
//   restartServer  pg_ctl restart -m fast: open connections break, the data
//                  (and every scratch database) stays
//   stopServer     pg_ctl stop -m fast, keeping the data: connecting fails
//   startServer    starts the stopped server again
//
// A test that stops the server should hold a StoppedServer, which starts it
// again even when the test fails halfway.
bool restartServer(QString* error = nullptr);
bool stopServer(QString* error = nullptr);
bool startServer(QString* error = nullptr);

// Stops the test server for its lifetime and starts it again afterwards.
class StoppedServer {
public:
    StoppedServer();
    ~StoppedServer();
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

    bool isValid() const { return m_stopped; }
    QString error() const { return m_error; }

private:
    bool m_stopped = false;
    QString m_error;
};

} // namespace tillora::test
