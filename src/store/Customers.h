#pragma once

#include "store/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

// A customer: a name and a telephone number, either of which may be empty.
struct Customer {
    qint64 id = 0;
    QString name;
    QString telephone;
};

// Which customers a list shows: all of them, or those whose name or telephone
// number equals the text or, searched by part, contains it anywhere.
struct CustomerSearch {
    enum class Field { All, Name, Telephone };
    Field field = Field::All;
    bool byPart = false;
    QString text;

    bool operator==(const CustomerSearch&) const = default;
};

// The customer table (客户资料), kept by the customer window and offered by the
// sales window's drop-downs.
namespace Customers {

// All customers in the order the database holds them; nothing when the query failed.
std::optional<std::vector<Customer>> all(Connection& db);
// The customers the search finds, in the database's order; nothing when the
// query failed. By part the text is found anywhere as LIKE finds it (ASCII
// letters without regard to case, % and _ in the text as wildcards);
// exactly, it must equal the stored text.
std::optional<std::vector<Customer>> find(Connection& db, const CustomerSearch& search);
// Stores a new customer; false when the statement failed.
bool add(Connection& db, const QString& name, const QString& telephone);
// Changes the customer's name and number; false when the statement failed.
bool modify(Connection& db, qint64 id, const QString& name, const QString& telephone);
// Deletes the customer; false when the statement failed.
bool remove(Connection& db, qint64 id);

} // namespace Customers
} // namespace tillora
