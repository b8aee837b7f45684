/*
 * Talks to the bench PostgreSQL server through libpq directly, with a new connection for each
 * call. run executes SQL and can collect the first column of the result rows; the public helpers
 * wrap it. ServerScratch uses run to create a database for this process and to drop it again.
 * Because every call connects anew, a session setting lasts only for the call that makes it.
 */
#include "BenchServer.h"

#include "store/ServerConnection.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <libpq-fe.h>

namespace bench {

namespace {

QString baseConninfo()
{
    return qEnvironmentVariable("TILLORA_BENCH_PG");
}

} // namespace

bool serverAvailable()
{
    return !baseConninfo().isEmpty();
}

namespace {

bool run(const QString& conninfo, const QString& sql, QStringList* lines, QString* error)
{
    // PQconnectdb returns a connection object even when connecting fails. So PQfinish below runs
    // on every path, and the error message is read from that object.
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PQsetClientEncoding(conn, "UTF8");
        // Notices ("database ... does not exist, skipping") would land in the middle of the figures.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        // When sql holds several statements, PQexec runs them together and returns only the last
        // one's result, so lines gets that statement's rows.
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (ok && lines) {
            for (int row = 0; row < PQntuples(result); ++row)
                lines->append(QString::fromUtf8(PQgetvalue(result, row, 0)));
        }
        PQclear(result);
    }
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQfinish(conn);
    return ok;
}

} // namespace

bool runServerSql(const QString& conninfo, const QString& sql, QString* error)
{
    return run(conninfo, sql, nullptr, error);
}

QStringList serverLines(const QString& conninfo, const QString& sql, QString* error)
{
    QStringList lines;
    if (!run(conninfo, sql, &lines, error))
        return {};
    return lines;
}

void printServerPlan(const QString& conninfo, const char* what, const QString& statement)
{
    QString error;
    const QStringList plan = serverLines(conninfo, QStringLiteral("EXPLAIN ANALYZE ") + statement, &error);
    if (plan.isEmpty())
        std::printf("  %s plan: %s\n", what, qPrintable(error));
    for (const QString& line : plan)
        std::printf("  %s plan: %s\n", what, qPrintable(line));
}

ServerScratch::ServerScratch()
{
    // The process id keeps names apart between runs at the same time, e.g. tillora_bench_4242.
    const QString name = QStringLiteral("tillora_bench_%1").arg(QCoreApplication::applicationPid());
    const QString conninfo = tillora::ServerConnection::withDatabase(baseConninfo(), name);
    if (conninfo.isEmpty()) {
        m_error = QStringLiteral("TILLORA_BENCH_PG is no connection string");
        return;
    }
    // A database a crashed run left behind goes first.
    runServerSql(baseConninfo(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    // m_name is set only after the create succeeds. So isValid() is false after any failure, and
    // the destructor drops only a database this object made.
    if (!runServerSql(baseConninfo(), QStringLiteral("CREATE DATABASE %1").arg(name), &m_error))
        return;
    m_name = name;
    m_conninfo = conninfo;
}

ServerScratch::~ServerScratch()
{
    if (isValid())
        runServerSql(baseConninfo(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

} // namespace bench
