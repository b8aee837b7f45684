#pragma once

#include "store/Connection.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tillora {

// The fixed password of the database file.
inline constexpr const char* kDatabasePassword = "47395260";

// The connection to the encrypted database file: SQLCipher. Every value goes
// into a statement as a bound parameter; statements are prepared once and kept
// for reuse.
class Database final : public Connection {
public:
    enum class OpenMode { Existing, CreateIfMissing };

    Database();
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens and keys the file, and reads it once so that a wrong password or a
    // damaged file fails here rather than at the first query.
    bool open(const QString& path, const QString& password, OpenMode mode = OpenMode::Existing);
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    // True when the file could only be opened for reading (a read-only file or
    // mount): every write would fail.
    bool isReadOnly() const;
    QString path() const override { return m_path; }
    // The password the open file was keyed with: copies of it are written with
    // the same.
    QString password() const { return m_password; }
    Dialect dialect() const override { return Dialect::SQLite; }

    bool exec(const QString& sql, const QVariantList& params = {}) override;
    std::optional<Rows> query(const QString& sql, const QVariantList& params = {}) override;
    bool forEachRow(const QString& sql, const QVariantList& params,
        const std::function<void(const TextCells&)>& visit) override;
    // Runs several statements without parameters (schema scripts).
    bool execScript(const QString& sql);

    qint64 lastInsertId() const override;
    int changes() const override;
    QString lastError() const override { return m_lastError; }

    bool begin() override;
    bool commit() override;
    void rollback() override;
    // Releases the cached pages when they hold more than a sale needs; a search
    // fills the cache again as it scans.
    void trimCache() override;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3_stmt* prepare(const QString& sql);
    bool bind(sqlite3_stmt* stmt, const QVariantList& params);
    void setError(const QString& where);
    void finalizeStatements();

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_password;
    QString m_lastError;
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace tillora
