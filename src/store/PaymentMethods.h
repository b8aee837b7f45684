#pragma once

#include "store/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

// A way of paying the shop accepts, by its name ("现金", "微信", ...).
struct PaymentMethod {
    qint64 id = 0;
    QString name;
};

// The payment methods (付款方式), kept by their own window and offered by the
// sales window's drop-down.
namespace PaymentMethods {

// All methods in the order the database holds them; nothing when the query failed.
std::optional<std::vector<PaymentMethod>> all(Connection& db);
// Stores a new method; false when the statement failed.
bool add(Connection& db, const QString& name);
// Gives the method a new name; false when the statement failed.
bool rename(Connection& db, qint64 id, const QString& name);
// Deletes the method; false when the statement failed.
bool remove(Connection& db, qint64 id);

} // namespace PaymentMethods
} // namespace tillora
