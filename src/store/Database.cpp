/*
 * Implements Connection over SQLCipher through the sqlite3 C API. open keys the file and runs a
 * probe script before the connection counts as usable. prepare keeps each statement under its SQL
 * text in m_statements, and query, exec and forEachRow reset the statement after stepping, so the
 * next call finds it idle. bind maps QVariant types to SQLite values and columnValue maps them
 * back into Row values, which share one column list per result. close finalizes the kept
 * statements before the handle goes, and errors are stored in m_lastError with the name of the
 * failing step in front.
 */
#include "store/Database.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

namespace tillora {

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

// Column names are compared without regard to case, as SQL does: the server
// gives its unquoted names in lower case ("id" for ID).
QVariant Row::value(const QString& column) const
{
    // Exact match first, then a scan without regard to case: with columns "id" and "姓名",
    // value("ID") misses indexOf and finds "id" at index 0.
    qsizetype index = m_columns->indexOf(column);
    if (index < 0) {
        const auto same
            = [&column](const QString& name) { return name.compare(column, Qt::CaseInsensitive) == 0; };
        const auto found = std::find_if(m_columns->cbegin(), m_columns->cend(), same);
        index = found == m_columns->cend() ? -1 : found - m_columns->cbegin();
    }
    // An unknown column gives an invalid QVariant, which text, integer and bytes turn into "", 0
    // and no bytes.
    return index < 0 ? QVariant() : m_values.at(index);
}

QVariant Row::value(int position) const
{
    // Position 1 is m_values[0]; 0, a negative number or one past the end gives an invalid
    // QVariant.
    return position >= 1 && position <= m_values.size() ? m_values.at(position - 1) : QVariant();
}

// Blobs are decoded as UTF-8 instead of going through QVariant's own conversion; NULL gives a null
// QString.
static QString textOf(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString Row::text(const QString& column) const
{
    return textOf(value(column));
}
QString Row::text(int position) const
{
    return textOf(value(position));
}
qint64 Row::integer(const QString& column) const
{
    return value(column).toLongLong();
}
qint64 Row::integer(int position) const
{
    return value(position).toLongLong();
}
QByteArray Row::bytes(const QString& column) const
{
    return value(column).toByteArray();
}

QByteArray Row::bytes(int position) const
{
    return value(position).toByteArray();
}

Database::Database() = default;

Database::~Database()
{
    close();
}

bool Database::open(const QString& path, const QString& password, OpenMode mode)
{
    // Reopening first drops the previous handle together with its kept statements.
    close();
    m_path = path;
    // Without CreateIfMissing a missing file fails to open instead of becoming a new empty
    // database.
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, carrying the message, and
        // that handle must still be closed; no handle at all means the allocation failed.
        m_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    const QByteArray key = password.toUtf8();
    // The key's length is given in UTF-8 bytes, not in characters.
    const bool keyed = sqlite3_key(m_db, key.constData(), int(key.size())) == SQLITE_OK;
    // Reading the schema decrypts the first page: a wrong key or a damaged file
    // fails here. The foreign keys carry the cascade from records to their lines.
    // Every page read is decrypted: a page cache of 64 MB keeps the indexes that
    // searches scan decrypted in memory.
    if (!keyed
        || !execScript(QStringLiteral("PRAGMA cipher_page_size = 4096;"
                                      "SELECT count(*) FROM sqlite_master;"
                                      "PRAGMA foreign_keys = ON;"
                                      "PRAGMA cache_size = -65536;"))) {
        if (keyed)
            setError(QStringLiteral("open"));
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_password = password;
    return true;
}

void Database::trimCache()
{
    // A sale touches the newest pages of two tables and their indexes: a few
    // megabytes hold them many times over.
    constexpr int kWorkingSetBytes = 4 * 1024 * 1024;
    // The 64 MB cache set in open is trimmed only above 4 MB: after a search fills 30 MB the next
    // call releases the unused pages, while at 3 MB nothing happens.
    int used = 0;
    int highest = 0;
    if (m_db && sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) == SQLITE_OK
        && used > kWorkingSetBytes)
        sqlite3_db_release_memory(m_db);
}

bool Database::isReadOnly() const
{
    // SQLite falls back to a read-only open when the file cannot be opened for
    // writing, and says so here.
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void Database::finalizeStatements()
{
    // sqlite3_close_v2 defers the close while statements are still unfinalized, so they are
    // finalized first.
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

void Database::close()
{
    if (!m_db)
        return;
    finalizeStatements();
    // A backup still reading the file keeps the connection alive until it
    // ends (store/AutoBackup.h); the plain close would fail and leave it open.
    sqlite3_close_v2(m_db);
    // Clearing the handle makes isOpen false and lets a later open start from nothing.
    m_db = nullptr;
}

void Database::setError(const QString& where)
{
    // The message reads "where: engine message", for example "prepare: no such table: X".
    m_lastError = where + QStringLiteral(": ") + (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString());
}

sqlite3_stmt* Database::prepare(const QString& sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return nullptr;
    }
    // The key is the exact SQL text, so two texts that differ only in spacing are kept apart.
    // Reset and clear_bindings return a statement left mid-step or holding old values to its
    // start.
    if (sqlite3_stmt* cached = m_statements.value(sql)) {
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return cached;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("prepare"));
        // SQL that fails to prepare is not kept and is prepared again on its next use.
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

bool Database::bind(sqlite3_stmt* stmt, const QVariantList& params)
{
    // The counts must match exactly: two ? with three values fails before anything is bound.
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        m_lastError = QStringLiteral("wrong number of parameters");
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            // Bool is bound as the integer 0 or 1; every type not listed here, QString among them,
            // goes in as text through toString.
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because bytes,
                // like utf8 below, is destroyed at the end of its case.
                rc = sqlite3_bind_blob64(
                    stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                    SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK) {
            setError(QStringLiteral("bind"));
            return false;
        }
    }
    return true;
}

static QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    // This switches on the type of this row's value, not on the column's declared type; NULL falls
    // to the invalid QVariant.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_TEXT: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

std::optional<Rows> Database::query(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params))
        return std::nullopt;
    const int count = sqlite3_column_count(stmt);
    // The names are read once and shared by every Row of this result.
    auto columns = std::make_shared<QStringList>();
    for (int i = 0; i < count; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(columnValue(stmt, i));
        rows.emplace_back(columns, std::move(values));
    }
    // On an error the rows read so far are dropped, and the reset still leaves the kept statement
    // idle.
    if (rc != SQLITE_DONE) {
        setError(QStringLiteral("query"));
        sqlite3_reset(stmt);
        return std::nullopt;
    }
    sqlite3_reset(stmt);
    return rows;
}

namespace {

class StatementCells final : public TextCells {
public:
    explicit StatementCells(sqlite3_stmt* stmt)
        : m_stmt(stmt)
    {
    }
    QByteArrayView cell(int position) const override
    {
        // The 1-based position becomes SQLite's 0-based index; numbers come back as text, and NULL
        // gives a null pointer and so an empty view. The pointer holds only until the next step.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, position - 1));
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, position - 1)) : QByteArrayView();
    }

private:
    sqlite3_stmt* m_stmt;
};

} // namespace

bool Database::forEachRow(
    const QString& sql, const QVariantList& params, const std::function<void(const TextCells&)>& visit)
{
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params))
        return false;
    // One object serves every row, since it reads whatever row stmt is on.
    const StatementCells cells(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        visit(cells);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        setError(QStringLiteral("query"));
    sqlite3_reset(stmt);
    return ok;
}

bool Database::exec(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params))
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        setError(QStringLiteral("exec"));
    sqlite3_reset(stmt);
    return ok;
}

bool Database::execScript(const QString& sql)
{
    if (!m_db)
        return false;
    char* error = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first failure; its message is
    // allocated by SQLite and freed with sqlite3_free.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        return false;
    }
    return true;
}

qint64 Database::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Database::begin()
{
    // IMMEDIATE takes the write lock at BEGIN, so a second writer is stopped here rather than at a
    // later write; DatabaseBackup relies on this to keep writes out while the file is copied.
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}
bool Database::commit()
{
    return exec(QStringLiteral("COMMIT"));
}
void Database::rollback()
{
    // Outside a transaction autocommit is on, so no ROLLBACK is sent after a transaction has
    // already ended, for example through a COMMIT.
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec(QStringLiteral("ROLLBACK"));
}

} // namespace tillora
