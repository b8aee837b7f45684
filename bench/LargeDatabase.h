#pragma once

#include <QString>

namespace bench {

// The sales of a large shop: the file the benchmarks of whole-file work time.
constexpr int kLargeSales = 1000000;

// Writes a new database at path under the fixed password holding kLargeSales
// sales of three lines each: a file of about 340 MB in some seconds. On
// failure error says why.
bool writeLargeDatabase(const QString& path, QString* error);
// The same as HH.mdb in folder, telling its size and the time it took (or why
// it failed); the file's path, or nothing on failure.
QString writeLargeDatabaseIn(const QString& folder);

} // namespace bench
