/*
 * Wraps libpq and the start-postgres script for tests. Each statement goes through exec(), which
 * opens a connection of its own, runs the SQL and returns the result, or nothing with the message
 * put in error; the connection closes on return while the result lives on under its own deleter.
 * ScratchDatabase creates a uniquely named database over the base connection string and drops it
 * on destruction, and StoppedServer pairs stopServer with startServer the same way.
 */
#include "support/PgScratch.h"

#include "store/ServerConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>

namespace tillora::test {

namespace {

// Deleters for unique_ptr, so PQfinish and PQclear run on every early return.
struct ConnectionCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

void ignoreNotice(void*, const char*) { }

// error is optional; the message is trimmed of surrounding whitespace.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text.trimmed();
}

// An open connection, or nothing with the reason in error.
Connection connect(const QString& conninfo, QString* error)
{
    // A null connection means libpq ran out of memory; a failed connection still comes back as an
    // object whose status and message say why.
    Connection conn(PQconnectdb(conninfo.toUtf8().constData()));
    if (!conn) {
        setError(error, QStringLiteral("libpq is out of memory"));
        return {};
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        setError(error, QString::fromUtf8(PQerrorMessage(conn.get())));
        return {};
    }
    // DROP ... IF EXISTS and the like would print their notices on stderr.
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    return conn;
}

Result exec(const QString& conninfo, const QString& sql, QString* error)
{
    Connection conn = connect(conninfo, error);
    if (!conn)
        return {};
    Result result(PQexec(conn.get(), sql.toUtf8().constData()));
    // A null result counts as a fatal error. Both command and row statuses are success, so CREATE,
    // DROP and SELECT share this path.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The message is read from the connection before it closes at return.
        setError(error, QString::fromUtf8(PQerrorMessage(conn.get())));
        return {};
    }
    return result;
}

QString uniqueName()
{
    // Process id, a per-process counter and a random 32-bit value as eight hex digits, e.g.
    // tillora_t_4242_1_0a1b2c3d: the pid separates programs, the counter separates databases
    // within one program.
    static std::atomic<unsigned> counter { 0 };
    return QStringLiteral("tillora_t_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool runScript(const QStringList& arguments, QString* error)
{
    QProcess script;
    // Merged channels put the script's stdout and stderr together in the error text.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(TILLORA_SCRIPTS_DIR "/start-postgres"), arguments);
    // Waits up to 120000 ms; on timeout the script is killed and reaped before the failure is
    // reported.
    if (!script.waitForFinished(120000)) {
        script.kill();
        script.waitForFinished();
        setError(error,
            QStringLiteral("start-postgres %1 did not finish: %2")
                .arg(arguments.join(QLatin1Char(' ')), script.errorString()));
        return false;
    }
    const QString output = QString::fromUtf8(script.readAll());
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        setError(error, output);
        return false;
    }
    return true;
}

} // namespace

ScratchDatabase::ScratchDatabase()
{
    if (!available())
        return;
    const QString name = uniqueName();
    // m_name is set only on success, so after a failure isValid() is false and the destructor
    // drops nothing.
    if (runSql(baseConninfo(), QStringLiteral("CREATE DATABASE \"%1\"").arg(name), &m_error))
        m_name = name;
}

ScratchDatabase::~ScratchDatabase()
{
    // Nothing was created.
    if (m_name.isEmpty())
        return;
    QString error;
    // FORCE ends the connections a test left open.
    if (!runSql(baseConninfo(), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name),
            &error))
        std::fprintf(stderr, "scratch database %s not dropped: %s\n", qPrintable(m_name), qPrintable(error));
}

QString ScratchDatabase::conninfo() const
{
    return withDatabase(baseConninfo(), m_name);
}

bool ScratchDatabase::available()
{
    return !qEnvironmentVariableIsEmpty("TILLORA_TEST_PG");
}

QString ScratchDatabase::baseConninfo()
{
    return qEnvironmentVariable("TILLORA_TEST_PG");
}

QString withDatabase(const QString& conninfo, const QString& dbname)
{
    return ServerConnection::withDatabase(conninfo, dbname);
}

bool runSql(const QString& conninfo, const QString& sql, QString* error)
{
    return exec(conninfo, sql, error) != nullptr;
}

std::optional<QString> sqlValue(const QString& conninfo, const QString& sql, QString* error)
{
    Result result = exec(conninfo, sql, error);
    if (!result)
        return std::nullopt;
    // A query without rows or columns is a failure with its own message.
    if (PQntuples(result.get()) < 1 || PQnfields(result.get()) < 1) {
        setError(error, QStringLiteral("the query returned no value"));
        return std::nullopt;
    }
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

bool restartServer(QString* error)
{
    return runScript({ QStringLiteral("--restart") }, error);
}

bool stopServer(QString* error)
{
    return runScript({ QStringLiteral("--stop") }, error);
}

bool startServer(QString* error)
{
    return runScript({}, error);
}

StoppedServer::StoppedServer()
{
    // m_stopped records whether the stop worked, so the destructor starts again only a server it
    // stopped.
    m_stopped = stopServer(&m_error);
}

StoppedServer::~StoppedServer()
{
    QString error;
    if (m_stopped && !startServer(&error))
        std::fprintf(stderr, "the PostgreSQL test server did not start again: %s\n", qPrintable(error));
}

} // namespace tillora::test
