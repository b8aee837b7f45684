#pragma once

#include "store/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

// One of the shop's common products: its name, its unit price as money text
// and its barcode (empty when it has none).
struct Product {
    qint64 id = 0;
    QString name;
    QString price;
    QString barcode;
};

// What a lookup found: failed when the query did not run; otherwise the
// product, if any.
struct ProductMatch {
    bool failed = false;
    std::optional<Product> newest;
};

// The common products (商品名称), as the sales window and the settings window's
// product page use them.
namespace Products {

// How an add or a change ended: a barcode that another product holds already
// is refused by the table's unique index and told apart from other failures.
enum class Change { Done, BarcodeTaken, Failed };

// All products in the order the database holds them; nothing when the query failed.
std::optional<std::vector<Product>> all(Connection& db);
// The newest product whose name begins with the typed text, ASCII letters
// matched without regard to case. Runs on every key release in the name box:
// the statement is a single lookup by the largest ID, served by the name index.
ProductMatch newestStartingWith(Connection& db, const QString& typed);
// The product whose barcode is exactly the code, served by the barcode index;
// no product for the empty code (no query runs).
ProductMatch withBarcode(Connection& db, const QString& code);
// Stores a new product; an empty barcode stores none (NULL).
Change add(Connection& db, const QString& name, const QString& price, const QString& barcode = {});
// Changes the product's name, price and barcode; an empty barcode removes it.
Change modify(Connection& db, qint64 id, const QString& name, const QString& price, const QString& barcode);
// Deletes the product; false when the statement failed.
bool remove(Connection& db, qint64 id);

} // namespace Products
} // namespace tillora
