/*
 * Builds the SQL fragments declared in Sql.h, choosing between two strings on each call by
 * Connection::dialect(): the server form when it is PostgreSQL, the SQLite form otherwise.
 */
#include "store/Sql.h"

namespace tillora::Sql {

namespace {

bool onServer(const Connection& db)
{
    return db.dialect() == Connection::Dialect::PostgreSQL;
}

} // namespace

QString caselessLike(const Connection& db, const QString& column)
{
    return onServer(db) ? QStringLiteral("lower(%1) LIKE lower(?)").arg(column)
                        : column + QStringLiteral(" LIKE ?");
}

QString caselessEquals(const Connection& db, const QString& column)
{
    return onServer(db) ? QStringLiteral("lower(%1) = lower(?)").arg(column)
                        : column + QStringLiteral(" = ? COLLATE NOCASE");
}

// SQLite finds the text with instr() through the column's index alone; the
// server answers a LIKE pattern from its trigram index.
QString contains(const Connection& db, const QString& column)
{
    // On the server the bound value must be a LIKE pattern, which containedPattern gives through
    // likeAnywhere; SQLite's instr takes the raw text, where % is just a character.
    return onServer(db) ? column + QStringLiteral(" LIKE ? ESCAPE '\\'")
                        : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

QString containedPattern(const Connection& db, const QString& text)
{
    return onServer(db) ? likeAnywhere(text) : text;
}

QString leadingInteger(const Connection& db, const QString& column)
{
    // Example: ' 12ab' gives 12 on both engines; for 'ab' the pattern does not match, substring
    // yields NULL and COALESCE turns it into 0.
    return onServer(db)
        ? QStringLiteral("COALESCE(substring(%1 FROM '^\\s*([-+]?[0-9]+)')::numeric, 0)").arg(column)
        : QStringLiteral("CAST(%1 AS INTEGER)").arg(column);
}

// Example: 50%_off becomes %50\%\_off%.
QString likeAnywhere(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

} // namespace tillora::Sql
