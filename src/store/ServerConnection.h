#pragma once

#include "store/Connection.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>

struct pg_conn;
struct pg_result;

namespace tillora {

// The connection to the shop's database on a PostgreSQL server, through libpq.
// The data layer writes "?" for a bound value; it is numbered here as the
// server expects. Statements are prepared once per connection and kept.
//
// No call waits for the server longer than a few seconds: the connection is
// made with a connect timeout, each statement runs under a statement timeout,
// and the answer is awaited with a deadline of our own so that a server that
// never answers cannot hang the till. A connection that was lost is made anew
// at the next call outside a transaction.
class ServerConnection final : public Connection {
public:
    // How long a statement may run on the server, and how long the till waits
    // for any answer before it gives the connection up.
    static constexpr int kStatementTimeoutMs = 5000;
    static constexpr int kAnswerTimeoutMs = 8000;
    static constexpr int kConnectTimeoutSeconds = 5;

    ServerConnection();
    ~ServerConnection() override;
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Connects with libpq's connection string or URI; false with lastError()
    // when the server cannot be reached, refuses the login or does not answer.
    bool open(const QString& conninfo);
    void close() override;
    bool isOpen() const override;
    Dialect dialect() const override { return Dialect::PostgreSQL; }
    bool isShared() const override { return true; }

    // The file that keeps this till's own print distances.
    void setTillSettingsFile(const QString& file) { m_tillSettingsFile = file; }
    QString tillSettingsFile() const override { return m_tillSettingsFile; }

    bool exec(const QString& sql, const QVariantList& params = {}) override;
    std::optional<Rows> query(const QString& sql, const QVariantList& params = {}) override;
    bool forEachRow(const QString& sql, const QVariantList& params,
        const std::function<void(const TextCells&)>& visit) override;

    qint64 lastInsertId() const override { return m_lastInsertId; }
    int changes() const override { return m_changes; }
    QString lastError() const override { return m_lastError; }

    bool begin() override;
    bool commit() override;
    void rollback() override;

    bool lockForSaving() override;
    bool lockForReset() override;

    // The connection string as given to open(), for a second connection.
    QString conninfo() const { return m_conninfo; }
    // The connection string with its database replaced by dbname (a backup, a
    // scratch database); empty when it does not parse.
    static QString withDatabase(const QString& conninfo, const QString& dbname);

private:
    struct Prepared {
        QByteArray name;
        bool returnsId = false;
    };

    bool connect();
    bool ensureConnected();
    std::optional<Rows> run(const QString& sql, const QVariantList& params);
    // The statement's result (to be cleared by the caller), or nullptr with lastError().
    pg_result* runForResult(const QString& sql, const QVariantList& params, bool* returnsId);
    const Prepared* prepare(const QString& sql, const QVariantList& params);
    pg_result* awaitResult();
    bool sendAndWait(const QByteArray& name, const QVariantList& params, pg_result*& result);
    bool simple(const char* command, const char* expectedStatus);
    void setError(const QString& text);
    void dropConnection();

    pg_conn* m_conn = nullptr;
    QString m_conninfo;
    QString m_tillSettingsFile;
    QString m_lastError;
    qint64 m_lastInsertId = 0;
    int m_changes = 0;
    bool m_inTransaction = false;
    QHash<QString, Prepared> m_prepared;
};

} // namespace tillora
