#include "store/ServerConnection.h"

#include <QElapsedTimer>
#include <libpq-fe.h>
#include <poll.h>

namespace tillora {

namespace {

// Type numbers of the server's catalogue that come back as something other
// than text.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;

// The advisory locks the tills agree on: one taken by a till that numbers and
// stores a sale, one that a data reset holds against every till's saving.
constexpr qint64 kNumberingLock = 0x54494C4C0001;
constexpr qint64 kResetLock = 0x54494C4C0002;

// The data layer's "?" become $1, $2, ... outside quoted texts and names.
QByteArray numberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++number);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

bool isInsertWithoutReturning(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

QVariant valueOf(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case kInt8Oid:
    case kInt4Oid:
    case kInt2Oid:
        return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kBoolOid:
        return QVariant(length > 0 && text[0] == 't');
    case kByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray decoded(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(decoded);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

Rows rowsOf(const PGresult* result)
{
    const int columnCount = PQnfields(result);
    auto columns = std::make_shared<QStringList>();
    for (int c = 0; c < columnCount; ++c)
        columns->append(QString::fromUtf8(PQfname(result, c)));
    const int rowCount = PQntuples(result);
    Rows rows;
    rows.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        QVariantList values;
        values.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            values.append(valueOf(result, r, c));
        rows.emplace_back(columns, std::move(values));
    }
    return rows;
}

bool isBytes(const QVariant& value)
{
    return !value.isNull() && value.typeId() == QMetaType::QByteArray;
}

// The prepared statement's name tells which values go as bytes, so that one
// text is never prepared with two different ideas of its values' types.
QString signatureOf(const QString& sql, const QVariantList& params)
{
    QString signature = sql;
    signature += QLatin1Char('\x1f');
    for (const QVariant& value : params)
        signature += isBytes(value) ? QLatin1Char('b') : QLatin1Char('t');
    return signature;
}

// A value in a connection string: quoted when it is empty or holds a space, a
// quote or a backslash.
QString conninfoValue(const QString& value)
{
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\''))
        && !value.contains(QLatin1Char('\\')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString ServerConnection::withDatabase(const QString& conninfo, const QString& dbname)
{
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &parseError);
    if (!options) {
        PQfreemem(parseError);
        return {};
    }
    QStringList parts;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val && qstrcmp(option->keyword, "dbname") != 0)
            parts << QString::fromUtf8(option->keyword) + QLatin1Char('=')
                    + conninfoValue(QString::fromUtf8(option->val));
    }
    PQconninfoFree(options);
    parts << QStringLiteral("dbname=") + conninfoValue(dbname);
    return parts.join(QLatin1Char(' '));
}

ServerConnection::ServerConnection() = default;

ServerConnection::~ServerConnection()
{
    close();
}

bool ServerConnection::open(const QString& conninfo)
{
    close();
    m_conninfo = conninfo;
    return connect();
}

bool ServerConnection::connect()
{
    // The shop's connection string comes last but one, so that what it sets
    // itself wins over the timeouts here; the texts always travel as UTF-8.
    // Every prepared statement is planned for its values: a plan made for any
    // value cannot use an index for LIKE 'abc%', and after a few cheap one-letter
    // name completions the server would keep one that reads the products
    // backwards by ID until a name matches (tens of ms for a rare prefix).
    // A shop's tables stay in the server's memory: with the planner's default
    // cost of a random read (meant for spinning disks) it would read every line
    // of every sale to find a month's lines rather than follow the index.
    // The server's notices (an extension that exists already) are no news to a till.
    const QByteArray timeout = QByteArray::number(kConnectTimeoutSeconds);
    const QByteArray options = QByteArrayLiteral("-c statement_timeout=")
        + QByteArray::number(kStatementTimeoutMs) + QByteArrayLiteral(" -c lock_timeout=")
        + QByteArray::number(kStatementTimeoutMs - 1000)
        + QByteArrayLiteral(" -c plan_cache_mode=force_custom_plan -c random_page_cost=1.1")
        + QByteArrayLiteral(" -c client_min_messages=warning");
    const QByteArray info = m_conninfo.toUtf8();
    const char* keys[] = { "connect_timeout", "options", "application_name", "keepalives_idle", "dbname",
        "client_encoding", nullptr };
    const char* values[]
        = { timeout.constData(), options.constData(), "tillora", "10", info.constData(), "UTF8", nullptr };
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        setError(
            m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("out of memory"));
        dropConnection();
        return false;
    }
    return true;
}

void ServerConnection::close()
{
    dropConnection();
    m_inTransaction = false;
}

void ServerConnection::dropConnection()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
}

bool ServerConnection::isOpen() const
{
    return !m_conninfo.isEmpty();
}

void ServerConnection::setError(const QString& text)
{
    m_lastError = text;
}

// A connection lost between two actions is made anew; one lost inside a
// transaction is not, for what the transaction did is gone with it.
bool ServerConnection::ensureConnected()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    if (m_conninfo.isEmpty()) {
        setError(QStringLiteral("database not open"));
        return false;
    }
    if (m_inTransaction) {
        setError(QStringLiteral("the connection was lost inside a transaction"));
        return false;
    }
    dropConnection();
    return connect();
}

// Waits for the whole answer to the statement just sent, no longer than the
// till's deadline. Gives the last result (an error ends the answer), or null
// when the server did not answer in time or the connection broke.
PGresult* ServerConnection::awaitResult()
{
    QElapsedTimer waited;
    waited.start();
    while (PQisBusy(m_conn)) {
        const qint64 left = kAnswerTimeoutMs - waited.elapsed();
        pollfd socket { PQsocket(m_conn), POLLIN, 0 };
        if (left <= 0 || socket.fd < 0 || poll(&socket, 1, int(left)) < 0 || !PQconsumeInput(m_conn)) {
            setError(left <= 0 ? QStringLiteral("the server did not answer in time")
                               : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
            dropConnection();
            return nullptr;
        }
    }
    PGresult* last = nullptr;
    while (PGresult* result = PQgetResult(m_conn)) {
        PQclear(last);
        last = result;
    }
    if (!last)
        setError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    return last;
}

const ServerConnection::Prepared* ServerConnection::prepare(const QString& sql, const QVariantList& params)
{
    const QString signature = signatureOf(sql, params);
    auto found = m_prepared.constFind(signature);
    if (found != m_prepared.constEnd())
        return &found.value();
    Prepared prepared;
    prepared.returnsId = isInsertWithoutReturning(sql);
    const QString text = prepared.returnsId ? sql + QStringLiteral(" RETURNING ID") : sql;
    prepared.name = "t" + QByteArray::number(m_prepared.size() + 1);
    std::vector<Oid> types;
    for (const QVariant& value : params)
        types.push_back(isBytes(value) ? kByteaOid : 0);
    const QByteArray statement = numberedParameters(text);
    if (!PQsendPrepare(
            m_conn, prepared.name.constData(), statement.constData(), int(types.size()), types.data())) {
        setError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return nullptr;
    }
    PGresult* result = awaitResult();
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (result && !ok)
        setError(QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
    PQclear(result);
    if (!ok)
        return nullptr;
    return &m_prepared.insert(signature, prepared).value();
}

bool ServerConnection::sendAndWait(const QByteArray& name, const QVariantList& params, PGresult*& result)
{
    std::vector<QByteArray> texts(size_t(params.size()));
    std::vector<const char*> values(size_t(params.size()), nullptr);
    std::vector<int> lengths(size_t(params.size()), 0);
    std::vector<int> formats(size_t(params.size()), 0);
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        if (value.isNull())
            continue;
        const size_t at = size_t(i);
        if (isBytes(value)) {
            texts[at] = value.toByteArray();
            formats[at] = 1;
        } else if (value.typeId() == QMetaType::Bool) {
            texts[at] = value.toBool() ? "1" : "0";
        } else {
            texts[at] = value.toString().toUtf8();
        }
        values[at] = texts[at].constData();
        lengths[at] = int(texts[at].size());
    }
    if (!PQsendQueryPrepared(
            m_conn, name.constData(), int(params.size()), values.data(), lengths.data(), formats.data(), 0)) {
        setError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return false;
    }
    result = awaitResult();
    return result != nullptr;
}

PGresult* ServerConnection::runForResult(const QString& sql, const QVariantList& params, bool* returnsId)
{
    m_changes = 0;
    if (!ensureConnected())
        return nullptr;
    const Prepared* prepared = prepare(sql, params);
    if (!prepared) {
        if (m_conn && PQstatus(m_conn) != CONNECTION_OK)
            dropConnection();
        return nullptr;
    }
    *returnsId = prepared->returnsId;
    PGresult* result = nullptr;
    if (!sendAndWait(prepared->name, params, result))
        return nullptr;
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        setError(QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
        PQclear(result);
        if (PQstatus(m_conn) != CONNECTION_OK)
            dropConnection();
        return nullptr;
    }
    m_changes = QByteArray(PQcmdTuples(result)).toInt();
    return result;
}

std::optional<Rows> ServerConnection::run(const QString& sql, const QVariantList& params)
{
    bool returnsId = false;
    PGresult* result = runForResult(sql, params, &returnsId);
    if (!result)
        return std::nullopt;
    Rows rows = rowsOf(result);
    PQclear(result);
    if (returnsId) {
        m_lastInsertId = rows.empty() ? 0 : rows.front().integer(1);
        return Rows();
    }
    return rows;
}

namespace {

class ResultCells final : public TextCells {
public:
    explicit ResultCells(const PGresult* result)
        : m_result(result)
    {
    }
    void setRow(int row) { m_row = row; }
    QByteArrayView cell(int position) const override
    {
        return QByteArrayView(
            PQgetvalue(m_result, m_row, position - 1), PQgetlength(m_result, m_row, position - 1));
    }

private:
    const PGresult* m_result;
    int m_row = 0;
};

} // namespace

bool ServerConnection::forEachRow(
    const QString& sql, const QVariantList& params, const std::function<void(const TextCells&)>& visit)
{
    bool returnsId = false;
    PGresult* result = runForResult(sql, params, &returnsId);
    if (!result)
        return false;
    ResultCells cells(result);
    const int rowCount = PQntuples(result);
    for (int row = 0; row < rowCount; ++row) {
        cells.setRow(row);
        visit(cells);
    }
    PQclear(result);
    return true;
}

bool ServerConnection::exec(const QString& sql, const QVariantList& params)
{
    return run(sql, params).has_value();
}

std::optional<Rows> ServerConnection::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params);
}

// A transaction command and the status the server answers when it did what
// was asked: a COMMIT of a failed transaction answers ROLLBACK.
bool ServerConnection::simple(const char* command, const char* expectedStatus)
{
    if (!m_conn || !PQsendQuery(m_conn, command)) {
        setError(
            m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("no connection"));
        return false;
    }
    PGresult* result = awaitResult();
    if (!result)
        return false;
    const bool ok
        = PQresultStatus(result) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(result), expectedStatus) == 0;
    if (!ok)
        setError(PQresultStatus(result) == PGRES_COMMAND_OK
                ? QStringLiteral("the transaction was rolled back")
                : QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
    PQclear(result);
    return ok;
}

bool ServerConnection::begin()
{
    if (!ensureConnected() || !simple("BEGIN", "BEGIN"))
        return false;
    m_inTransaction = true;
    return true;
}

bool ServerConnection::commit()
{
    const bool ok = simple("COMMIT", "COMMIT");
    m_inTransaction = false;
    return ok;
}

void ServerConnection::rollback()
{
    if (m_inTransaction && m_conn)
        simple("ROLLBACK", "ROLLBACK");
    m_inTransaction = false;
}

bool ServerConnection::lockForSaving()
{
    const auto free = query(QStringLiteral("SELECT pg_try_advisory_xact_lock_shared(?)"), { kResetLock });
    if (!free || free->empty() || !free->front().value(1).toBool()) {
        if (free)
            setError(QStringLiteral("the shop's data is being reset"));
        return false;
    }
    return exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), { kNumberingLock });
}

bool ServerConnection::lockForReset()
{
    return exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), { kResetLock });
}

} // namespace tillora
