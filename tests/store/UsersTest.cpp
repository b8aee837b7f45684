#include "store/Users.h"

#include "EngineFixture.h"
#include "common/Digest.h"
#include "common/PasswordHash.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::EngineTest;

namespace {

// A new database: its one user is "admin", an administrator with the empty password.
class UsersTable : public EngineTest {
protected:
    // A user written as it is, to set up rows the windows cannot make.
    void store(const QString& name, const QString& role, const QString& digest)
    {
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, ?, ?)"),
            { name, role, digest }));
    }
    std::vector<User> users()
    {
        const auto all = Users::all(db);
        EXPECT_TRUE(all.has_value());
        return all.value_or(std::vector<User>());
    }
};

} // namespace

TILLORA_ON_BOTH_ENGINES(UsersTable);

TEST_P(UsersTable, AddsModifiesAndRemovesUsers)
{
    ASSERT_EQ(users().size(), 1u);
    EXPECT_EQ(users()[0].name, QStringLiteral("admin"));
    EXPECT_EQ(users()[0].role, QStringLiteral("管理员"));

    // Quotes are kept as typed; any role text is stored.
    const QString name = QStringLiteral("O'Neil \"小王\"");
    ASSERT_TRUE(Users::add(db, name, QStringLiteral("收银"), QStringLiteral("p'w")));
    auto list = users();
    ASSERT_EQ(list.size(), 2u);
    const User added = list[1];
    EXPECT_GT(added.id, users()[0].id);
    EXPECT_EQ(added.name, name);
    EXPECT_EQ(added.role, QStringLiteral("收银"));
    EXPECT_TRUE(Users::checkLogin(db, name, QStringLiteral("p'w"))->accepted);
    EXPECT_FALSE(Users::checkLogin(db, name, QStringLiteral("p'W"))->accepted);

    // Without a password the stored one stays; with the empty one it becomes empty.
    ASSERT_TRUE(
        Users::modify(db, added.id, QStringLiteral("小王"), QStringLiteral("普通用户"), std::nullopt));
    EXPECT_EQ(users()[1].name, QStringLiteral("小王"));
    EXPECT_EQ(users()[1].role, QStringLiteral("普通用户"));
    EXPECT_TRUE(Users::checkLogin(db, QStringLiteral("小王"), QStringLiteral("p'w"))->accepted);
    ASSERT_TRUE(Users::modify(db, added.id, QStringLiteral("小王"), QStringLiteral("管理员"), QString()));
    const auto check = Users::checkLogin(db, QStringLiteral("小王"), QString());
    EXPECT_TRUE(check->accepted);
    EXPECT_EQ(check->role, QStringLiteral("管理员"));

    // Texts beyond the column's 50 characters are refused, not cut.
    EXPECT_FALSE(Users::add(db, QString(51, QLatin1Char('x')), QStringLiteral("管理员"), QString()));
    EXPECT_FALSE(
        Users::modify(db, added.id, QStringLiteral("小王"), QString(51, QLatin1Char('r')), std::nullopt));
    EXPECT_EQ(users().size(), 2u);

    ASSERT_TRUE(Users::remove(db, added.id));
    list = users();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QStringLiteral("admin"));
}

// How a name is matched at login and when the sales window looks up the role.
TEST_P(UsersTable, NamesMatchExactlyAndTheFirstOrLastOfDuplicatesCounts)
{
    store(QStringLiteral("Li Lei"), QStringLiteral("普通用户"), PasswordDigest(QStringLiteral("li")));
    // Two users of one name: login checks the first, the role lookup keeps the last.
    store(QStringLiteral("dup"), QStringLiteral("管理员"), PasswordDigest(QStringLiteral("first")));
    store(QStringLiteral("dup"), QStringLiteral("普通用户"), PasswordDigest(QStringLiteral("second")));
    // A digest in capitals never matches the lowercase digest of the typed password.
    store(QStringLiteral("upper"), QStringLiteral("管理员"), PasswordDigest(QStringLiteral("u")).toUpper());

    struct Case {
        const char* name;
        const char* password;
        bool accepted;
        const char* loginRole;
        const char* role;
    };
    const Case cases[] = {
        { "admin", "", true, "管理员", "管理员" },
        { "admin", " ", false, "", "管理员" },
        { "ADMIN", "", false, "", "" },
        { "Admin", "", false, "", "" },
        { " admin", "", false, "", "" },
        { "admin ", "", false, "", "" },
        { "adm%", "", false, "", "" },
        { "adm_n", "", false, "", "" },
        { "Li Lei", "li", true, "普通用户", "普通用户" },
        { "li lei", "li", false, "", "" },
        { "LiLei", "li", false, "", "" },
        { "dup", "first", true, "管理员", "普通用户" },
        { "dup", "second", false, "", "普通用户" },
        { "upper", "u", false, "", "管理员" },
        { "nobody", "", false, "", "" },
        { "", "", false, "", "" },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        const auto check = Users::checkLogin(db, name, QString::fromUtf8(c.password));
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->accepted, c.accepted);
        EXPECT_EQ(check->role, QString::fromUtf8(c.loginRole));
        const auto role = Users::roleOf(db, name);
        ASSERT_TRUE(role.has_value());
        EXPECT_EQ(*role, QString::fromUtf8(c.role));
    }
    // Users::all lists duplicates as they are, in the order they were added.
    QStringList names;
    for (const User& user : users())
        names << user.name;
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("admin"), QStringLiteral("Li Lei"), QStringLiteral("dup"),
            QStringLiteral("dup"), QStringLiteral("upper") }));
}

TEST_P(UsersTable, FailedStatementsAreReportedAsFailures)
{
    const qint64 admin = users().at(0).id;
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE 用户登录 RENAME TO gone")));
    EXPECT_FALSE(Users::all(db).has_value());
    EXPECT_FALSE(Users::checkLogin(db, QStringLiteral("admin"), QString()).has_value());
    EXPECT_FALSE(Users::roleOf(db, QStringLiteral("admin")).has_value());
    EXPECT_FALSE(Users::add(db, QStringLiteral("x"), QStringLiteral("管理员"), QString()));
    EXPECT_FALSE(Users::modify(db, admin, QStringLiteral("x"), QStringLiteral("管理员"), std::nullopt));
    EXPECT_FALSE(
        Users::modify(db, admin, QStringLiteral("x"), QStringLiteral("管理员"), QStringLiteral("p")));
    EXPECT_FALSE(Users::remove(db, admin));
}

// A password stored as the old MD5 digest still logs in, and from then on is
// kept as a salted hash; a wrong password changes nothing either way.
TEST_P(UsersTable, AnOldDigestLogsInAndIsMovedToTheHash)
{
    store(QStringLiteral("小李"), QStringLiteral("普通用户"), PasswordDigest(QStringLiteral("旧密码")));
    const auto storedPassword = [&] {
        return db.query(QStringLiteral("SELECT 密码 FROM 用户登录 WHERE 用户名='小李'"))->front().text(1);
    };
    EXPECT_FALSE(Users::checkLogin(db, QStringLiteral("小李"), QStringLiteral("旧密"))->accepted);
    EXPECT_EQ(storedPassword(), PasswordDigest(QStringLiteral("旧密码")));

    EXPECT_TRUE(Users::checkLogin(db, QStringLiteral("小李"), QStringLiteral("旧密码"))->accepted);
    const QString hash = storedPassword();
    EXPECT_TRUE(PasswordHash::isHash(hash)) << hash.toStdString();
    EXPECT_LE(hash.size(), 50);

    EXPECT_TRUE(Users::checkLogin(db, QStringLiteral("小李"), QStringLiteral("旧密码"))->accepted);
    EXPECT_FALSE(Users::checkLogin(db, QStringLiteral("小李"), QStringLiteral("旧密"))->accepted);
    EXPECT_FALSE(
        Users::checkLogin(db, QStringLiteral("小李"), PasswordDigest(QStringLiteral("旧密码")))->accepted);
    EXPECT_EQ(storedPassword(), hash);

    // Passwords set from now on are hashes from the start.
    ASSERT_TRUE(Users::add(db, QStringLiteral("新人"), QStringLiteral("普通用户"), QStringLiteral("pw")));
    EXPECT_TRUE(PasswordHash::isHash(
        db.query(QStringLiteral("SELECT 密码 FROM 用户登录 WHERE 用户名='新人'"))->front().text(1)));
}
