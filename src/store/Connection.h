#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tillora {

// One row of a query result. Columns are read by name or by 1-based position;
// NULL and missing columns read as the empty text, 0 or no bytes.
class Row {
public:
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    QString text(const QString& column) const;
    QString text(int position) const;
    qint64 integer(const QString& column) const;
    qint64 integer(int position) const;
    QByteArray bytes(const QString& column) const;
    QByteArray bytes(int position) const;
    QVariant value(const QString& column) const;
    QVariant value(int position) const;

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

using Rows = std::vector<Row>;

// One row of a streamed query: its cells as the engine's text (UTF-8), valid
// only while the visitor runs; a NULL cell is empty. Numbered from 1, as Row's.
class TextCells {
public:
    virtual ~TextCells() = default;
    virtual QByteArrayView cell(int position) const = 0;
};

// A connection to the shop's database, whatever engine holds it. The data
// layer runs every statement through one; the caller turns a failure into the
// message its window shows.
class Connection {
public:
    // The SQL the engine speaks beyond what both share: see store/Sql.h.
    enum class Dialect { SQLite, PostgreSQL };

    virtual ~Connection() = default;

    virtual Dialect dialect() const = 0;
    // The database file this connection works on; empty for a server.
    virtual QString path() const { return {}; }
    // True when other tills write to the same database at the same time.
    virtual bool isShared() const { return false; }
    // The file that keeps what belongs to this till's hardware where the
    // database is shared (paper margin, print offset, logo position); empty
    // when the database itself keeps them.
    virtual QString tillSettingsFile() const { return {}; }

    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // A statement with bound values: true when it ran.
    virtual bool exec(const QString& sql, const QVariantList& params = {}) = 0;
    // A query with bound values: its rows, or nothing when it failed.
    virtual std::optional<Rows> query(const QString& sql, const QVariantList& params = {}) = 0;
    // A query whose rows are handed to visit one by one as text, without the
    // values a Row holds: for reports that read many thousands of rows. False
    // when it failed (some rows may have been visited by then).
    virtual bool forEachRow(
        const QString& sql, const QVariantList& params, const std::function<void(const TextCells&)>& visit)
        = 0;

    // The ID of the row the last insert made, and how many rows the last statement changed.
    virtual qint64 lastInsertId() const = 0;
    virtual int changes() const = 0;
    // What went wrong in the last failed call.
    virtual QString lastError() const = 0;

    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;

    // Gives back cached pages beyond a small working set, so that a till that
    // saves sales all day keeps its memory flat; nothing where the engine keeps
    // no cache in the program.
    virtual void trimCache() { }

    // Inside a transaction that stores a sale: waits for another till that is
    // taking an order number, and fails at once while the shop's data is being
    // reset. Nothing to wait for where one till owns the database.
    virtual bool lockForSaving() { return true; }
    // Inside the transaction of a data reset: keeps every other till from
    // saving until it ends.
    virtual bool lockForReset() { return true; }
};

// Rolls back unless committed: one sale, one template, all or nothing.
class Transaction {
public:
    explicit Transaction(Connection& db)
        : m_db(db)
        , m_active(db.begin())
    {
    }
    ~Transaction()
    {
        if (m_active)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        if (m_db.commit())
            return true;
        m_db.rollback();
        return false;
    }

private:
    Connection& m_db;
    bool m_active;
};

} // namespace tillora
