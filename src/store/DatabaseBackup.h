#pragma once

#include <QString>

namespace tillora {

class Database;

// A consistent copy of the open database at target, checked to open with the
// password and to pass the engine's integrity check; written beside target and
// renamed into place. False, with nothing left at target, when any step fails.
bool backUpDatabase(Database& db, const QString& target);

} // namespace tillora
