#pragma once

#include "store/Connection.h"

#include <QString>

// The few comparisons whose SQL differs between the engines, written once for
// the data layer. Each takes a column (or expression) and gives a condition
// with one bound value, "?".
namespace tillora::Sql {

// The column matches a LIKE pattern, ASCII letters compared without regard to
// case (SQLite's LIKE; the server's text columns use the C collation, where
// lower() folds ASCII letters only, the same).
QString caselessLike(const Connection& db, const QString& column);
// The column equals the value, ASCII letters compared without regard to case.
QString caselessEquals(const Connection& db, const QString& column);
// The value occurs inside the column's text; the value is bound as
// containedPattern(db, text) gives it.
QString contains(const Connection& db, const QString& column);
QString containedPattern(const Connection& db, const QString& text);
// The whole number a text starts with, as SQLite's CAST(... AS INTEGER) reads
// it: 0 when it starts with none, where the server would refuse the cast.
QString leadingInteger(const Connection& db, const QString& column);
// A LIKE pattern that finds the text itself anywhere: %, _ and \ in it match
// only themselves. Used with "LIKE ? ESCAPE '\'".
QString likeAnywhere(const QString& text);

} // namespace tillora::Sql
