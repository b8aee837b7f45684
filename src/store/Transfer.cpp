/*
 * Copies the rows of every table in Schema::tableNames() from one connection to another, with
 * either engine on either side, and counts rows so that copies can be checked. copyTable reads the
 * source in ID order, kChunkRows at a time, using only the columns both sides share. insertChunk
 * writes each chunk as multi-row INSERTs on the server or as single-row ones on a file. copyRows
 * does this for every table and then calls Schema::continueIdentities on the target. copyAll wraps
 * that in a target transaction, while importIntoServer first empties the server under the reset
 * lock. Failures are reported through an optional error string, prefixed with the table name.
 */
#include "store/Transfer.h"

#include "store/Connection.h"
#include "store/Schema.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>

namespace tillora::Transfer {

namespace {

// How many rows are read from the source at a time, and how many go into one
// statement on the server (a round trip per row would dominate the time).
constexpr int kChunkRows = 5000;
constexpr int kMaxValuesPerInsert = 4000;

// error may be null; the return is always false, so callers can return fail(...) directly.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The columns of table that db has, in its own order.
std::optional<QStringList> columnsIn(Connection& db, const QString& table)
{
    const bool server = db.dialect() == Connection::Dialect::PostgreSQL;
    const auto rows = server
        ? db.query(QStringLiteral(
                       "SELECT column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND table_name = ? ORDER BY ordinal_position"),
            { table })
        : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (!rows)
        return std::nullopt;
    QStringList columns;
    for (const Row& row : *rows)
        columns << row.text(server ? QStringLiteral("column_name") : QStringLiteral("name"));
    return columns;
}

// The columns both databases have, ID first: a file made before a column was
// added is copied without it (the column stays empty), and the copy follows
// whatever columns the schema holds.
std::optional<QStringList> sharedColumns(
    Connection& source, Connection& target, const QString& table, QString* error)
{
    const auto from = columnsIn(source, table);
    if (!from) {
        fail(error, QStringLiteral("%1: %2").arg(table, source.lastError()));
        return std::nullopt;
    }
    const auto to = columnsIn(target, table);
    if (!to) {
        fail(error, QStringLiteral("%1: %2").arg(table, target.lastError()));
        return std::nullopt;
    }
    // ID goes first whatever its position in the source, because copyTable pages on column 1 of
    // each row. Other names are matched without regard to case and kept as the source spells them.
    QStringList columns { QStringLiteral("ID") };
    for (const QString& column : *from) {
        if (to->contains(column, Qt::CaseInsensitive)
            && column.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            columns << column;
    }
    // The ID check comes after the list is built; without ID on both sides the table cannot be
    // paged, so the copy fails.
    if (!from->contains(QStringLiteral("ID"), Qt::CaseInsensitive)
        || !to->contains(QStringLiteral("ID"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("%1: no ID column").arg(table));
        return std::nullopt;
    }
    return columns;
}

QString insertStatement(const QString& table, const QStringList& columns, int rowCount)
{
    // Example: 3 columns and rowCount 2 give INSERT INTO t (ID, a, b) VALUES (?, ?, ?), (?, ?, ?).
    QString row = QStringLiteral("(?");
    for (int i = 1; i < columns.size(); ++i)
        row += QStringLiteral(", ?");
    row += QLatin1Char(')');
    QStringList rows;
    for (int i = 0; i < rowCount; ++i)
        rows << row;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table, columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")));
}

// Stores the rows of one chunk: several rows a statement on the server, one a
// statement (prepared once) on the file.
bool insertChunk(
    Connection& target, const QString& table, const QStringList& columns, const Rows& rows, QString* error)
{
    const int width = int(columns.size());
    // Example: 12 columns on the server give 4000 / 12 = 333 rows, or 3996 values, per statement;
    // a table wider than 4000 columns still gets one row per statement.
    const int perStatement
        = target.dialect() == Connection::Dialect::PostgreSQL ? std::max(1, kMaxValuesPerInsert / width) : 1;
    size_t next = 0;
    while (next < rows.size()) {
        const int count = int(std::min<size_t>(size_t(perStatement), rows.size() - next));
        QVariantList values;
        values.reserve(count * width);
        for (int r = 0; r < count; ++r) {
            const Row& row = rows[next + size_t(r)];
            // Row values are read from 1 to width, in the same order as columns.
            for (int c = 1; c <= width; ++c)
                values << row.value(c);
        }
        if (!target.exec(insertStatement(table, columns, count), values))
            return fail(error, QStringLiteral("%1: %2").arg(table, target.lastError()));
        next += size_t(count);
    }
    return true;
}

bool copyTable(Connection& source, Connection& target, const QString& table, qint64& copied, QString* error)
{
    const auto columns = sharedColumns(source, target, table, error);
    if (!columns)
        return false;
    // Keyset paging: each query resumes after the last ID seen, so later chunks cost no more to
    // find than the first.
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE ID > ? ORDER BY ID LIMIT %3")
                               .arg(columns->join(QStringLiteral(", ")), table)
                               .arg(kChunkRows);
    copied = 0;
    // Starting below any possible ID makes the first query read from the lowest ID.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        const auto rows = source.query(select, { after });
        if (!rows)
            return fail(error, QStringLiteral("%1: %2").arg(table, source.lastError()));
        if (rows->empty())
            return true;
        if (!insertChunk(target, table, *columns, *rows, error))
            return false;
        copied += qint64(rows->size());
        after = rows->back().integer(1);
        // Example: 12000 rows are read as 5000, 5000 and 2000, and the short last chunk ends the
        // loop without another query; with exactly 10000 rows, a third query comes back empty and
        // ends it.
        if (rows->size() < size_t(kChunkRows))
            return true;
    }
}

} // namespace

bool copyRows(Connection& source, Connection& target, Counts& counts, QString* error)
{
    // counts is rebuilt with one entry per table in schema order, so lists from two databases line
    // up table by table.
    counts.clear();
    for (const QString& table : Schema::tableNames()) {
        qint64 copied = 0;
        if (!copyTable(source, target, table, copied, error))
            return false;
        counts.push_back({ table, copied });
    }
    // continueIdentities runs once, after every table is filled; its failure fails the whole copy.
    if (!Schema::continueIdentities(target))
        return fail(error, target.lastError());
    return true;
}

bool copyAll(Connection& source, Connection& target, Counts& counts, QString* error)
{
    Transaction transaction(target);
    if (!transaction.isActive())
        return fail(error, target.lastError());
    // On a failure the function returns with the transaction uncommitted.
    if (!copyRows(source, target, counts, error))
        return false;
    if (!transaction.commit())
        return fail(error, target.lastError());
    return true;
}

bool countRows(Connection& db, Counts& counts, QString* error)
{
    counts.clear();
    for (const QString& table : Schema::tableNames()) {
        // A query that fails, or that returns no row, fails the count for that table.
        const auto rows = db.query(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        if (!rows || rows->empty())
            return fail(error, QStringLiteral("%1: %2").arg(table, db.lastError()));
        counts.push_back({ table, rows->front().integer(1) });
    }
    return true;
}

ImportResult importIntoServer(Connection& file, Connection& server, Counts& counts, QString* error)
{
    counts.clear();
    // The file is read in one transaction: a till still writing to it cannot
    // change it halfway through the copy.
    Transaction reading(file);
    if (!reading.isActive()) {
        fail(error, file.lastError());
        return ImportResult::Failed;
    }
    Transaction transaction(server);
    // While the data is replaced no till may store a sale: it would be lost.
    if (!transaction.isActive() || !server.lockForReset()) {
        fail(error, server.lastError());
        return ImportResult::Failed;
    }
    // Every row of 销售记录 other than the one with ID 401 and that ticket number counts; any such row
    // makes the import Refused before anything is deleted.
    const auto foreignSales = server.query(
        QStringLiteral("SELECT count(*) FROM 销售记录 WHERE NOT (ID = 401 AND 销售票号 = '1608180000001')"));
    if (!foreignSales || foreignSales->empty()) {
        fail(error, server.lastError());
        return ImportResult::Failed;
    }
    if (foreignSales->front().integer(1) > 0)
        return ImportResult::Refused;
    QStringList tables = Schema::tableNames();
    // Tables are emptied in the reverse of the order in which copyRows fills them.
    std::reverse(tables.begin(), tables.end());
    for (const QString& table : tables) {
        if (!server.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
            fail(error, QStringLiteral("%1: %2").arg(table, server.lastError()));
            return ImportResult::Failed;
        }
    }
    // copyRows clears counts and refills it, so a Failed return can leave it partly filled.
    if (!copyRows(file, server, counts, error))
        return ImportResult::Failed;
    // Only this commit makes the deletes and the copy take effect, together.
    if (!transaction.commit()) {
        fail(error, server.lastError());
        return ImportResult::Failed;
    }
    return ImportResult::Imported;
}

} // namespace tillora::Transfer
