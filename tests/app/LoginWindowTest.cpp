/*
 * Drives the login window of a started application through its widgets and checks what reaches the
 * recording prompter, the sales window and the stored configuration. The Login fixture adds two
 * users over a second database connection before starting the harness, so both rows exist when the
 * window first fills its user list. Its helpers pick a user, type a password and press 登录, and
 * read configuration values back over a fresh connection. Each test gets a new harness, so ticks,
 * logins and stored settings never carry over from one test to the next.
 */
#include "app/LoginWindow.h"

#include "app/SalesWindow.h"
#include "common/Digest.h"
#include "store/Config.h"
#include "support/AppHarness.h"
#include "support/ControlTable.h"
#include "ui_LoginWindow.h"
#include "ui_SalesWindow.h"

#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database db;
        h.dir.openSecondConnection(db);
        // 小王's digest is made from a password that holds both quote kinds and Chinese text.
        // PasswordsWithQuotesLogIn types that password back in full, and
        // WrongPasswordsAndUnknownUsersGetTheSameAnswer cuts it short at the first quote.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, ?, ?)"),
            { QStringLiteral("小王"), QStringLiteral("普通用户"),
                PasswordDigest(QStringLiteral("it's\"秘密")) }));
        // upper's stored digest is the empty password's digest in capitals, so the only difference
        // from a matching row is letter case.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, ?, ?)"),
            { QStringLiteral("upper"), QStringLiteral("管理员"), PasswordDigest(QString()).toUpper() }));
        // start() must return -1 and leave the login window visible; every test below assumes that
        // window exists.
        ASSERT_EQ(h.start(), -1);
        ASSERT_TRUE(window().isVisible());
    }
    LoginWindow& window() { return *h.app->loginWindow(); }
    Ui::LoginWindow& ui() { return window().ui(); }
    void chooseUser(const QString& name)
    {
        // Refilling first puts the rows added in SetUp into the list; if the name is still absent,
        // findText gives -1 and the selection is cleared.
        window().refillUserList();
        ui().组合框_用户名->setCurrentIndex(ui().组合框_用户名->findText(name));
    }
    void logIn(const QString& password)
    {
        ui().编辑框_密码->setText(password);
        ui().按钮_登录->click();
    }
    QString configText(const char* column)
    {
        // A separate connection reads what the application has written to its database, not state
        // held inside the application.
        Database db;
        h.dir.openSecondConnection(db);
        return Config(db, h.prompter).readText(QString::fromUtf8(column));
    }
    AppHarness h;
};

} // namespace

TEST_F(Login, ControlsStandWhereTheFormPutsThem)
{
    const std::vector<ControlSpec> controls = {
        { "图片框1", QRect(0, -8, 336, 72), nullptr },
        { "标签_用户名", QRect(40, 74, 48, 24), "用户名：" },
        { "组合框_用户名", QRect(112, 74, 184, 24), nullptr },
        { "标签_密码", QRect(40, 112, 56, 24), "密 码：" },
        { "编辑框_密码", QRect(112, 112, 176, 24), nullptr },
        { "选择框1", QRect(112, 144, 120, 16), "下次直接登录" },
        { "按钮_登录", QRect(61, 173, 80, 32), "登录" },
        { "按钮_退出", QRect(197, 173, 80, 32), "退出" },
        { "标签1", QRect(60, 208, 192, 24), "[用户名“admin”初始密码为空]" },
    };
    // A fatal failure inside expectControls stops the test here rather than letting it go on with
    // missing widgets.
    ASSERT_NO_FATAL_FAILURE(expectControls(window(), controls));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(window().pos(), QPoint(50, 50));
    // Equal minimum and maximum sizes pin the window to a single size.
    EXPECT_EQ(window().minimumSize(), QSize(341, 283));
    EXPECT_EQ(window().maximumSize(), QSize(341, 283));
    for (const QWidget* control :
        std::initializer_list<const QWidget*> { ui().标签_用户名, ui().组合框_用户名, ui().标签_密码 })
        EXPECT_EQ(control->font().family(), QStringLiteral("宋体")) << control->objectName().toStdString();
    EXPECT_FALSE(ui().图片框1->pixmap().isNull());
    // The typed password is not masked.
    EXPECT_EQ(ui().编辑框_密码->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(ui().编辑框_密码->text().isEmpty());
    EXPECT_FALSE(ui().选择框1->isChecked());
    EXPECT_EQ(ui().组合框_用户名->currentText(), QStringLiteral("admin"));
    EXPECT_FALSE(ui().组合框_用户名->isEditable());
}

TEST_F(Login, AdminWithTheEmptyPasswordOpensTheSalesWindow)
{
    logIn(QString());
    // A successful login raises no prompt at all.
    EXPECT_TRUE(h.prompter.calls.empty());
    SalesWindow* sales = h.app->salesWindow();
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->isVisible());
    EXPECT_FALSE(window().isVisible());
    // The title joins the version, the user name and the role in parentheses.
    EXPECT_EQ(sales->windowTitle(), QStringLiteral("Tillorav3.2          收银员：admin(管理员)"));
    EXPECT_EQ(sales->ui().编辑框_单号->text(), QStringLiteral("0000000000001"));
    EXPECT_EQ(h.app->session().currentRole, QStringLiteral("管理员"));
}

TEST_F(Login, WrongPasswordsAndUnknownUsersGetTheSameAnswer)
{
    struct Case {
        QString user;
        QString password;
    };
    const std::vector<Case> cases = {
        { QStringLiteral("admin"), QStringLiteral("x") },
        { QStringLiteral("小王"), QStringLiteral("it's") },
        // The stored digest is compared exactly: uppercase digits never match.
        { QStringLiteral("upper"), QString() },
    };
    for (const Case& c : cases) {
        chooseUser(c.user);
        h.prompter.clear();
        logIn(c.password);
        // Each failed attempt gives exactly one prompt; the user name is printed so a failing case
        // can be told apart.
        ASSERT_EQ(h.prompter.calls.size(), 1u) << c.user.toStdString();
        EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("请输入正确的密码！"));
        // The wrong-password title ends in a full-width colon, unlike the bare 提示 of the
        // empty-name message.
        EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示："));
        EXPECT_EQ(h.prompter.calls[0].owner, &window());
        EXPECT_EQ(h.app->salesWindow(), nullptr);
    }
    // A name without a row, as a stale remembered name would give.
    ui().组合框_用户名->clear();
    ui().组合框_用户名->addItem(QStringLiteral("nobody"));
    h.prompter.clear();
    logIn(QString());
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("请输入正确的密码！") });
    EXPECT_EQ(h.app->salesWindow(), nullptr);
}

TEST_F(Login, EmptyUserNameIsRefused)
{
    // An emptied combo box leaves currentText empty, which is the case the empty-name check
    // refuses.
    ui().组合框_用户名->clear();
    logIn(QString());
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("用户名不能为空！"));
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
}

TEST_F(Login, PasswordsWithQuotesLogIn)
{
    chooseUser(QStringLiteral("小王"));
    logIn(QStringLiteral("it's\"秘密"));
    EXPECT_TRUE(h.prompter.calls.empty());
    ASSERT_NE(h.app->salesWindow(), nullptr);
    EXPECT_EQ(h.app->session().currentRole, QStringLiteral("普通用户"));
}

TEST_F(Login, TheUserListIsRefilledWhenItDropsDown)
{
    ui().组合框_用户名->showPopup();
    QStringList names;
    for (int i = 0; i < ui().组合框_用户名->count(); ++i)
        names << ui().组合框_用户名->itemText(i);
    EXPECT_EQ(
        names, (QStringList { QStringLiteral("admin"), QStringLiteral("小王"), QStringLiteral("upper") }));
    EXPECT_EQ(ui().组合框_用户名->currentText(), QStringLiteral("admin"));
    ui().组合框_用户名->hidePopup();
}

TEST_F(Login, TickingRemembersTheUserForTheAutomaticLogin)
{
    // The tick alone stores 直接登录, before any login happens.
    ui().选择框1->click();
    EXPECT_EQ(configText("直接登录"), QStringLiteral("1"));
    chooseUser(QStringLiteral("小王"));
    logIn(QStringLiteral("it's\"秘密"));
    // The chosen name is stored only once the login goes through.
    EXPECT_EQ(configText("用户登录"), QStringLiteral("小王"));
}

TEST_F(Login, ClearingTheBoxAgainLeavesAutomaticLoginOnButRemembersNobody)
{
    // Two clicks tick and then clear the box. 直接登录 keeps the 1 written by the first click, and
    // 用户登录 keeps admin rather than the name that logged in.
    ui().选择框1->click();
    ui().选择框1->click();
    EXPECT_FALSE(ui().选择框1->isChecked());
    chooseUser(QStringLiteral("小王"));
    logIn(QStringLiteral("it's\"秘密"));
    EXPECT_EQ(configText("直接登录"), QStringLiteral("1"));
    EXPECT_EQ(configText("用户登录"), QStringLiteral("admin"));
}

TEST_F(Login, FailedConfigurationWritesAreReportedAndTheLoginGoesOn)
{
    // Renaming the configuration table through the application's own connection makes every later
    // configuration write fail.
    ASSERT_TRUE(h.app->database().exec(QStringLiteral("ALTER TABLE 配置文件 RENAME TO gone")));
    ui().选择框1->click();
    logIn(QString());
    const std::vector<QString> texts = h.prompter.texts();
    // Two failures are expected, one from the tick and one from remembering the user at login; the
    // sales window still opens.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("数据执行失败！！"));
    EXPECT_EQ(texts[1], QStringLiteral("数据执行失败！！"));
    EXPECT_NE(h.app->salesWindow(), nullptr);
}

TEST_F(Login, QuitClosesTheDatabaseAndEndsTheProgram)
{
    ui().按钮_退出->click();
    EXPECT_TRUE(h.app->hasEnded());
    EXPECT_FALSE(h.app->database().isOpen());
}
