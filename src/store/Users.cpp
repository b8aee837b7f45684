#include "store/Users.h"

#include "common/PasswordHash.h"
#include "store/Connection.h"

namespace tillora::Users {

namespace {

std::optional<Rows> usersNamed(Connection& db, const QString& name)
{
    // By ID: the first and the last of users of one name are the oldest and the newest.
    return db.query(QStringLiteral("SELECT * FROM 用户登录 WHERE 用户名=? ORDER BY ID"), { name });
}

// A password typed right against its old digest is kept as a salted hash
// from now on. Only the row as it was read is changed (another till may have
// set a new password meanwhile); a failure leaves the digest, which still
// logs in, so the login goes on.
void rehash(Connection& db, qint64 id, const QString& stored, const QString& password)
{
    const QString hash = PasswordHash::make(password);
    if (!hash.isEmpty())
        db.exec(QStringLiteral("UPDATE 用户登录 SET 密码=? WHERE ID=? AND 密码=?"), { hash, id, stored });
}

} // namespace

std::optional<std::vector<User>> all(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT * FROM 用户登录 ORDER BY ID"));
    if (!rows)
        return std::nullopt;
    std::vector<User> users;
    users.reserve(rows->size());
    for (const Row& row : *rows)
        users.push_back({ row.integer(QStringLiteral("ID")), row.text(QStringLiteral("用户名")),
            row.text(QStringLiteral("权限")) });
    return users;
}

std::optional<LoginCheck> checkLogin(Connection& db, const QString& name, const QString& password)
{
    const auto rows = usersNamed(db, name);
    if (!rows)
        return std::nullopt;
    LoginCheck check;
    if (rows->empty())
        return check;
    const Row& user = rows->front();
    const QString stored = user.text(QStringLiteral("密码"));
    const PasswordHash::Check match = PasswordHash::check(password, stored);
    if (match == PasswordHash::Check::Wrong)
        return check;
    check.accepted = true;
    check.role = user.text(QStringLiteral("权限"));
    if (match == PasswordHash::Check::RightButOld)
        rehash(db, user.integer(QStringLiteral("ID")), stored, password);
    return check;
}

std::optional<QString> roleOf(Connection& db, const QString& name)
{
    const auto rows = usersNamed(db, name);
    if (!rows)
        return std::nullopt;
    return rows->empty() ? QString() : rows->back().text(QStringLiteral("权限"));
}

bool add(Connection& db, const QString& name, const QString& role, const QString& password)
{
    const QString hash = PasswordHash::make(password);
    return !hash.isEmpty()
        && db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, ?, ?)"),
            { name, role, hash });
}

bool modify(Connection& db, qint64 id, const QString& name, const QString& role,
    const std::optional<QString>& password)
{
    if (!password)
        return db.exec(QStringLiteral("UPDATE 用户登录 SET 用户名=?, 权限=? WHERE ID=?"), { name, role, id });
    const QString hash = PasswordHash::make(*password);
    return !hash.isEmpty()
        && db.exec(QStringLiteral("UPDATE 用户登录 SET 用户名=?, 密码=?, 权限=? WHERE ID=?"),
            { name, hash, role, id });
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 用户登录 WHERE ID=?"), { id });
}

} // namespace tillora::Users
