#include "store/Users.h"

#include "common/Digest.h"
#include "store/Connection.h"

namespace tillora::Users {

namespace {

std::optional<Rows> usersNamed(Connection& db, const QString& name)
{
    return db.query(QStringLiteral("SELECT * FROM 用户登录 WHERE 用户名=?"), { name });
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
    if (rows->empty() || rows->front().text(QStringLiteral("密码")) != PasswordDigest(password))
        return check;
    check.accepted = true;
    check.role = rows->front().text(QStringLiteral("权限"));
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
    return db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, ?, ?)"),
        { name, role, PasswordDigest(password) });
}

bool modify(Connection& db, qint64 id, const QString& name, const QString& role,
    const std::optional<QString>& password)
{
    if (!password)
        return db.exec(QStringLiteral("UPDATE 用户登录 SET 用户名=?, 权限=? WHERE ID=?"), { name, role, id });
    return db.exec(QStringLiteral("UPDATE 用户登录 SET 用户名=?, 密码=?, 权限=? WHERE ID=?"),
        { name, PasswordDigest(*password), role, id });
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 用户登录 WHERE ID=?"), { id });
}

} // namespace tillora::Users
