#pragma once

#include "store/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

// One of the shop's common products: its name and its unit price as money text.
struct Product {
    qint64 id = 0;
    QString name;
    QString price;
};

// What the name completion found for the typed text: failed when the query did
// not run; otherwise the newest matching product, if any.
struct ProductMatch {
    bool failed = false;
    std::optional<Product> newest;
};

// The common products (商品名称), as the sales window and the settings window's
// product page use them.
namespace Products {

// All products in the order the database holds them; nothing when the query failed.
std::optional<std::vector<Product>> all(Connection& db);
// The newest product whose name begins with the typed text, ASCII letters
// matched without regard to case. Runs on every key release in the name box:
// the statement is a single lookup by the largest ID, served by the name index.
ProductMatch newestStartingWith(Connection& db, const QString& typed);
// Stores a new product; false when the statement failed.
bool add(Connection& db, const QString& name, const QString& price);
// Changes the product's name and price; false when the statement failed.
bool modify(Connection& db, qint64 id, const QString& name, const QString& price);
// Deletes the product; false when the statement failed.
bool remove(Connection& db, qint64 id);

} // namespace Products
} // namespace tillora
