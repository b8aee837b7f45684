#pragma once

#include <QString>
#include <QStringList>

// The PostgreSQL server the benchmark measures beside the file: TILLORA_BENCH_PG
// holds a libpq connection string for a role that may create databases (make
// bench starts a durable server and sets it). Without it the server figures
// are left out.

namespace bench {

bool serverAvailable();

// Runs SQL (one or more statements) over a libpq connection of its own, with
// no statement timeout: the data generation runs longer than a till's
// statements may. On failure returns false with the server's message in error.
bool runServerSql(const QString& conninfo, const QString& sql, QString* error = nullptr);
// The first column of every row the last statement of sql returns, as for
// EXPLAIN ANALYZE; empty when it failed.
QStringList serverLines(const QString& conninfo, const QString& sql, QString* error = nullptr);
// Prints the server's plan of a statement, run with EXPLAIN ANALYZE.
void printServerPlan(const QString& conninfo, const char* what, const QString& statement);

// A new empty database on the bench server, dropped again by the destructor
// (with connections still open to it).
class ServerScratch {
public:
    ServerScratch();
    ~ServerScratch();
    ServerScratch(const ServerScratch&) = delete;
    ServerScratch& operator=(const ServerScratch&) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString error() const { return m_error; }
    QString conninfo() const { return m_conninfo; }

private:
    QString m_name;
    QString m_conninfo;
    QString m_error;
};

} // namespace bench
