#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

class Connection;

// A user of the till (a cashier) as the users table keeps it. The password is
// kept only as its digest and never leaves the data layer.
struct User {
    qint64 id = 0;
    QString name;
    QString role;
};

// What a login with a name and a password found.
struct LoginCheck {
    // The password's digest equals the one stored for the first user of that name.
    bool accepted = false;
    // That user's role, when accepted.
    QString role;
};

// The users (cashiers) and their roles. A user name is matched exactly: the
// same characters in the same case, nothing trimmed. Names need not be unique.
// Every operation reports a failed statement as nothing or false; the window
// shows its own message.
namespace Users {

// Every user, in the order the database returns them.
std::optional<std::vector<User>> all(Connection& db);

// Checks a typed password against the first user of that name. A name without
// a user is not accepted, as a wrong password is not.
std::optional<LoginCheck> checkLogin(Connection& db, const QString& name, const QString& password);

// The role of the last user of that name the database returns; the empty text
// when there is none.
std::optional<QString> roleOf(Connection& db, const QString& name);

// Adds a user; the password is stored as its digest, the role as typed.
bool add(Connection& db, const QString& name, const QString& role, const QString& password);

// Changes the name and role of the user with that ID, and the password when
// one is given (stored as its digest); without one the password stays.
bool modify(Connection& db, qint64 id, const QString& name, const QString& role,
    const std::optional<QString>& password);

bool remove(Connection& db, qint64 id);

} // namespace Users
} // namespace tillora
