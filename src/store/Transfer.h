#pragma once

#include <QString>
#include <vector>

namespace tillora {

class Connection;

// Copies the shop's data from one database to another: the rows of the seven
// tables with their IDs, so that every line keeps pointing at its sale. Works
// between the file and the server in either direction.
namespace Transfer {

struct TableCount {
    QString table;
    qint64 rows = 0;
    bool operator==(const TableCount&) const = default;
};
using Counts = std::vector<TableCount>;

// Copies every row of the seven tables from source into target, records before
// their lines, and moves the target's identities past the copied IDs. Runs
// inside the caller's transaction on target: nothing here begins, commits or
// rolls back. The columns both databases have are copied, by name, so a file
// made before sales named their till is copied as well (the till stays empty).
// Rows are read in chunks by ID, so memory stays flat however many sales there
// are. False with error set when any statement fails; counts then says nothing.
bool copyRows(Connection& source, Connection& target, Counts& counts, QString* error = nullptr);

// copyRows in a transaction of its own on target: everything or nothing.
bool copyAll(Connection& source, Connection& target, Counts& counts, QString* error = nullptr);

// How many rows each of the seven tables holds, in the order of the tables.
bool countRows(Connection& db, Counts& counts, QString* error = nullptr);

enum class ImportResult { Imported, Refused, Failed };
// Replaces the server's data by the file's, as a shop does once when its single
// till moves onto the server. Refused, with nothing changed, when the server
// holds any sale beyond the template's sample sale: the shop's sales on the
// server are never overwritten. Otherwise, in one transaction that keeps every
// till from saving meanwhile: all rows of the seven tables go, the file's rows
// come in with their IDs, the identities continue after them. Failed leaves the
// server as it was.
ImportResult importIntoServer(Connection& file, Connection& server, Counts& counts, QString* error = nullptr);

} // namespace Transfer
} // namespace tillora
