#pragma once

#include <QString>
#include <QStringList>

namespace tillora {

class Connection;
class Database;

namespace Schema {

// Creates the seven tables, their relationship and indexes on an empty database.
bool create(Database& db);

// True when the database holds the program's tables; an empty file opens as a
// database without any.
bool isPresent(Database& db);

// Adds what a database made by an older version lacks (indexes, the columns
// added since: 销售记录.收银台, 商品名称.条码, 配置文件.打印条码 and 开钱箱);
// harmless when present.
bool upgrade(Database& db);

// Fills a freshly created database with the rows every new shop starts with.
bool insertDefaultRows(Connection& db);

// The seven tables, in an order in which every line follows its record.
QStringList tableNames();

enum class ServerState { Ready, Foreign, Unreachable };
// Makes the server's database ready for the tills: an empty one gets the
// tables, indexes and default rows in one transaction. Foreign when it holds
// only some of the tables (not this program's database).
ServerState prepareServer(Connection& db);
// After rows were stored with IDs of their own, new rows on the server go on
// after the highest ID of each table, as the file's do. Nothing for the file.
bool continueIdentities(Connection& db);

// The remark of a new database: three lines joined by CR LF.
QString defaultRemark();

} // namespace Schema
} // namespace tillora
