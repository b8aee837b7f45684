/*
 * Opens the sales window through the OpenSales fixture and checks what it loads from the database
 * and the stored configuration, how roles enable its controls, and how keys, the clock, menus and
 * child dialogs behave. Settings are stored with h.configure before open(), because opening reads
 * them into the Session and the widgets. Keys are sent with QTest only after the window is active,
 * since ShortcutsRestWhileAnotherWindowIsActive shows the shortcuts do nothing otherwise. Dialogs
 * opened by buttons are modal, so the tests close them from a zero-delay timer that runs inside
 * the dialog's own event loop.
 */
#include "app/SalesWindow.h"

#include "app/Startup.h"
#include "store/Config.h"
#include "store/Schema.h"
#include "support/ControlTable.h"
#include "support/SalesFixture.h"
#include "ui_SalesWindow.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// Joins gtest's fixture with OpenSales, whose open(), ui(), window(), items(), addUser() and
// harness h the tests call directly.
class Sales : public ::testing::Test, protected OpenSales { };

} // namespace

TEST_F(Sales, OpeningLoadsTheShopAndTheLists)
{
    open();
    EXPECT_EQ(ui().编辑框_店名->text(), QStringLiteral("Corvane"));
    EXPECT_EQ(ui().编辑框_备注->text(), Schema::defaultRemark());
    EXPECT_EQ(ui().编辑框_收银员->text(), QStringLiteral("admin"));
    EXPECT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("现金"));
    // The payment list keeps the table's order, and the edit box above shows its first entry.
    EXPECT_EQ(items(ui().组合框_付款方式),
        (QStringList { QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("QQ红包"),
            QStringLiteral("支付宝"), QStringLiteral("银行卡"), QStringLiteral("财付通") }));
    EXPECT_EQ(items(ui().组合框_收银员), QStringList { QStringLiteral("admin") });
    EXPECT_EQ(ui().组合框_收银员->itemData(0).toLongLong(), 11);
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000001"));
    EXPECT_TRUE(ui().选择框_付款方式->isChecked());
    EXPECT_TRUE(ui().组合框_付款方式->isEnabled());
    EXPECT_FALSE(ui().选择框_折扣->isChecked());
    EXPECT_FALSE(ui().组合框_折扣->isEnabled());
    EXPECT_FALSE(ui().选择框_电话->isChecked());
    EXPECT_FALSE(ui().组合框_电话->isEnabled());
    EXPECT_FALSE(ui().按钮_删除->isEnabled());
    EXPECT_FALSE(ui().按钮_修改->isEnabled());
    EXPECT_TRUE(ui().编辑框_时间->text().isEmpty()) << "empty until the first tick";
    EXPECT_TRUE(h.prompter.calls.empty());

    // These are the defaults of a fresh database: order number mode 1, sales records saved, unit
    // prices printed, and the three other print options off.
    const Session& session = h.app->session();
    EXPECT_EQ(session.orderNumberMode, 1);
    EXPECT_TRUE(session.saveSalesRecords);
    EXPECT_TRUE(session.printOptions.printUnitPrice);
    EXPECT_FALSE(session.printOptions.printLogo);
    EXPECT_FALSE(session.printOptions.showPrintedNotice);
    EXPECT_FALSE(session.printOptions.askReprint);
}

TEST_F(Sales, StoredSettingsAreLoadedIntoTheSession)
{
    // Settings are stored as text: booleans as 真 or 假, numbers as their digits.
    h.configure(QStringLiteral("纸张边距"), QStringLiteral("2.9"));
    h.configure(QStringLiteral("打印偏差"), QStringLiteral("-1.5"));
    h.configure(QStringLiteral("是否打印logo"), QStringLiteral("真"));
    h.configure(QStringLiteral("保存销售记录"), QStringLiteral("假"));
    h.configure(QStringLiteral("全局单号格式"), QStringLiteral("2"));
    h.configure(QStringLiteral("折扣"), QStringLiteral("真"));
    h.configure(QStringLiteral("付款方式的选中"), QStringLiteral("假"));
    open();
    const Session& session = h.app->session();
    // Fractional values are cut toward zero, so 2.9 gives 2 and -1.5 gives -1, not -2.
    EXPECT_EQ(session.printOptions.paperMargin, 2);
    EXPECT_EQ(session.printOptions.printOffset, -1);
    EXPECT_TRUE(session.printOptions.printLogo);
    EXPECT_FALSE(session.saveSalesRecords);
    EXPECT_EQ(session.orderNumberMode, 2);
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("1706070000001"));
    EXPECT_TRUE(ui().选择框_折扣->isChecked());
    EXPECT_TRUE(ui().组合框_折扣->isEnabled());
    // With 付款方式的选中 set to 假, the tick is clear and both payment controls are disabled.
    EXPECT_FALSE(ui().选择框_付款方式->isChecked());
    EXPECT_FALSE(ui().编辑框_付款方式->isEnabled());
    EXPECT_FALSE(ui().组合框_付款方式->isEnabled());
}

TEST_F(Sales, RoleDecidesTheCashierControls)
{
    struct Case {
        QString user;
        QString role; // empty: the user has no row
        bool enabled;
    };
    const std::vector<Case> cases = {
        { QStringLiteral("admin"), QStringLiteral("管理员"), true },
        { QStringLiteral("小王"), QStringLiteral("普通用户"), false },
        { QStringLiteral("odd"), QStringLiteral("管理员 "), false },
        { QStringLiteral("ghost"), QString(), false },
    };
    for (const Case& c : cases) {
        // Each case builds its own fixture, so a user added for one case is absent from the next;
        // the test's own fixture is never opened.
        OpenSales fixture;
        // admin already has a row, and an empty role means the user gets no row at all.
        if (!c.role.isEmpty() && c.user != QStringLiteral("admin"))
            fixture.addUser(c.user, c.role);
        fixture.open(c.user);
        Ui::SalesWindow& ui = fixture.ui();
        // The role is shown exactly as stored, so a user without a row gets empty parentheses.
        EXPECT_EQ(fixture.window().windowTitle(),
            QStringLiteral("Tillorav3.2          收银员：") + c.user + QLatin1Char('(') + c.role
                + QLatin1Char(')'));
        // Only the exact text 管理员 enables the administrator's controls; the trailing space in the
        // odd case is enough to disable them.
        EXPECT_EQ(ui.编辑框_收银员->isEnabled(), c.enabled) << c.user.toStdString();
        EXPECT_EQ(ui.组合框_收银员->isEnabled(), c.enabled);
        EXPECT_EQ(ui.按钮_仅保存小票->isEnabled(), c.enabled);
        EXPECT_EQ(ui.菜单_恢复数据->isEnabled(), c.enabled);
        EXPECT_EQ(ui.菜单_店铺密钥->isEnabled(), c.enabled);
        EXPECT_EQ(ui.菜单_销售报表->isEnabled(), c.enabled);
        EXPECT_EQ(ui.菜单_打开钱箱->isEnabled(), c.enabled);
    }
}

TEST_F(Sales, StoredTelephoneAndCustomerChoicesFillTheirLists)
{
    h.configure(QStringLiteral("电话"), QStringLiteral("真"));
    h.configure(QStringLiteral("客户"), QStringLiteral("真"));
    open();
    EXPECT_TRUE(ui().选择框_电话->isChecked());
    EXPECT_TRUE(ui().组合框_电话->isEnabled());
    EXPECT_EQ(items(ui().组合框_电话),
        (QStringList {
            QStringLiteral("13800000001"), QStringLiteral("13900000002"), QStringLiteral("456") }));
    EXPECT_EQ(items(ui().组合框_客户),
        (QStringList { QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("369") }));
    EXPECT_TRUE(ui().选择框_客户->isChecked());
    // The click action of the customer box enables its edit box again.
    EXPECT_TRUE(ui().编辑框_客户->isEnabled());
    // Read over a second connection, the stored choice is still 真 after the window has opened.
    Database db;
    h.dir.openSecondConnection(db);
    EXPECT_EQ(Config(db, h.prompter).readText(QStringLiteral("电话")), QStringLiteral("真"));
}

TEST_F(Sales, EnterAndF5ReachTheirActionsWhateverHasTheFocus)
{
    // No print server: F5 then warns at once, asks whether to print again, and
    // on No saves the sale.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    open();
    window().activateWindow();
    // The shortcuts act only while the window is active, so keys are sent only after activation is
    // confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    const std::vector<QWidget*> targets = { ui().编辑框_名称, ui().编辑框_数量, ui().编辑框_单价,
        ui().超级列表框1, ui().组合框_实收, ui().编辑框_单号, ui().按钮_打印预览 };
    for (QWidget* target : targets) {
        // Both Return and keypad Enter are tried from each target.
        for (const auto& [key, modifier] : { std::pair { Qt::Key_Return, Qt::NoModifier },
                 std::pair { Qt::Key_Enter, Qt::KeypadModifier } }) {
            const size_t before = window().sale().lines().size();
            ui().编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
            ui().编辑框_数量->setText(QStringLiteral("1"));
            // Focusing each target in turn shows that the shortcut wins over whichever widget
            // would otherwise take the key.
            target->setFocus();
            QTest::keyClick(target, key, modifier);
            // Each press adds one line, built from the name and quantity typed just before it.
            EXPECT_EQ(window().sale().lines().size(), before + 1) << target->objectName().toStdString();
        }
        // Clearing first leaves only the prompts raised by F5 to be counted.
        h.prompter.clear();
        QTest::keyClick(target, Qt::Key_F5);
        // F5 ends the sale and leaves it empty even though printing could not happen.
        EXPECT_TRUE(window().sale().isEmpty()) << target->objectName().toStdString();
        // The warning, then the question whether to print again (answered No).
        ASSERT_EQ(h.prompter.calls.size(), 2u);
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Warning);
        EXPECT_EQ(h.prompter.calls[1].kind, RecordingPrompter::Kind::Question);
    }

    // The key never reaches the focused control.
    ui().编辑框_数量->setFocus();
    // returnPressed would fire if the line edit received the key itself.
    QSignalSpy returned(ui().编辑框_数量, &QLineEdit::returnPressed);
    QTest::keyClick(ui().编辑框_数量, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 0);
    // With a modifier the keys are the control's own.
    const size_t before = window().sale().lines().size();
    ui().编辑框_名称->setText(QStringLiteral("x"));
    // Shift+Return is left to the control, so no line is added even though a name has been typed.
    QTest::keyClick(ui().编辑框_数量, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(window().sale().lines().size(), before);
}

TEST_F(Sales, EnterAndF5OnAnEmptySaleSayWhatIsMissing)
{
    open();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(ui().编辑框_名称, Qt::Key_Return);
    QTest::keyClick(ui().编辑框_名称, Qt::Key_F5);
    // Return with an empty name and F5 with no lines each give one message, in the order the keys
    // were pressed.
    EXPECT_EQ(h.prompter.texts(),
        (std::vector<QString> {
            QStringLiteral("商品名称不能为空！"), QStringLiteral("没有可以打印的数据！") }));
}

TEST_F(Sales, ShortcutsRestWhileAnotherWindowIsActive)
{
    open();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Neither key may raise a prompt while the other window is active, whether it is sent to that
    // window or to the sales window's name box.
    QTest::keyClick(&other, Qt::Key_Return);
    QTest::keyClick(ui().编辑框_名称, Qt::Key_Return);
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Sales, ClockShowsTheTimeWithTwoDigitFields)
{
    open();
    // h.clock supplies the time the window displays; the wait of just over a second lets the
    // display refresh from it.
    h.clock.time = QDateTime(QDate(2017, 6, 7), QTime(9, 5, 3));
    QTest::qWait(1100);
    // Every field is padded to two digits, so 9:5:3 shows as 09:05:03, and two spaces separate the
    // date from the time.
    EXPECT_EQ(ui().编辑框_时间->text(), QStringLiteral("2017-06-07  09:05:03"));
    EXPECT_TRUE(ui().编辑框_时间->isReadOnly());

    // Ticking 修改时间 stops the clock and lets the time be typed.
    ui().选择框_修改时间->click();
    EXPECT_FALSE(ui().编辑框_时间->isReadOnly());
    ui().编辑框_时间->setText(QStringLiteral("typed"));
    // While 修改时间 is ticked, the clock leaves the typed text alone.
    QTest::qWait(1100);
    EXPECT_EQ(ui().编辑框_时间->text(), QStringLiteral("typed"));
    ui().选择框_修改时间->click();
    EXPECT_TRUE(ui().编辑框_时间->isReadOnly());
    // Clearing the tick resumes the clock, which shows the new time at its next refresh.
    h.clock.time = QDateTime(QDate(2016, 8, 18), QTime(20, 55, 36));
    QTest::qWait(1100);
    EXPECT_EQ(ui().编辑框_时间->text(), QStringLiteral("2016-08-18  20:55:36"));
}

TEST_F(Sales, MenusStartProgramsAndShowTheAboutBox)
{
    open();
    ui().菜单_联系作者->trigger();
    // h.shell records requests to start programs or open addresses instead of carrying them out.
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].what, QStringLiteral("open"));
    ui().菜单_关于->trigger();
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("关于"));
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(h.prompter.calls[0].owner, &window());
    // The box names the version and the folder the data are kept in.
    EXPECT_TRUE(h.prompter.calls[0].text.startsWith(QStringLiteral("Tillora ") + Startup::ownVersion()));
    EXPECT_TRUE(h.prompter.calls[0].text.endsWith(
        QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(QDir(h.dir.path()).absolutePath())));
    // Without a calculator installed nothing happens and nothing is reported.
    ui().菜单_计算器->trigger();
    ui().菜单_记事本->trigger();
    // The count stays at the about box's single prompt.
    EXPECT_EQ(h.prompter.calls.size(), 1u);
}

TEST_F(Sales, ClosingTheWindowClosesTheDatabaseAndEndsTheProgram)
{
    open();
    window().close();
    EXPECT_TRUE(h.app->hasEnded());
    EXPECT_FALSE(h.app->database().isOpen());
}

TEST_F(Sales, ThePaymentMethodsWindowRefillsTheDropDownWhenItCloses)
{
    open();
    bool opened = false;
    // The click blocks in the modal dialog's event loop. The zero-delay timer runs inside that
    // loop: it checks the dialog, adds a payment method while the dialog is open, and then closes
    // it.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        opened = dialog && dialog->windowTitle() == QStringLiteral("Tillora");
        h.app->database().exec(QStringLiteral("INSERT INTO 付款方式 (方式) VALUES ('会员卡')"));
        if (dialog)
            dialog->close();
    });
    ui().按钮_付款方式->click();
    EXPECT_TRUE(opened);
    // After the dialog closes, the drop-down has been refilled from the table and ends with the
    // new row, while the edit box keeps 现金.
    EXPECT_EQ(items(ui().组合框_付款方式).last(), QStringLiteral("会员卡"));
    EXPECT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("现金"));
}

TEST_F(Sales, TheCustomerWindowOpensModal)
{
    open();
    bool modal = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // inherits compares the meta-object's class name, so the check must use the
        // namespace-qualified name.
        modal = dialog && dialog->inherits("tillora::CustomerWindow");
        if (dialog)
            dialog->close();
    });
    ui().按钮_设置客户->click();
    EXPECT_TRUE(modal);
}

TEST_F(Sales, CustomerChoicesAreInsideTheWindow)
{
    open();
    // The central widget's rect is in its own coordinates, the same ones used by its direct
    // children's geometry.
    const QRect area = ui().centralwidget->rect();
    for (QWidget* control : std::initializer_list<QWidget*> {
             ui().选择框_电话, ui().组合框_电话, ui().选择框_客户, ui().组合框_客户, ui().按钮_设置客户 }) {
        EXPECT_TRUE(area.contains(control->geometry())) << control->objectName().toStdString();
        for (QWidget* other : ui().centralwidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // mid(3) drops the three-character type prefix. Controls that share the rest of the
            // name, such as 选择框_电话, 编辑框_电话 and 组合框_电话, therefore count as one group and may
            // overlap.
            const bool pair = other->objectName().mid(3) == control->objectName().mid(3);
            // Hidden siblings may overlap anything; only siblings visible within the window are
            // checked.
            if (other != control && !pair && other->isVisibleTo(&window())) {
                EXPECT_FALSE(other->geometry().intersects(control->geometry()))
                    << control->objectName().toStdString() << " overlaps "
                    << other->objectName().toStdString();
            }
        }
    }
}

// Tab follows a cashier's path: name, quantity, price, discount, 添加, then the
// cash received; the name drop-down's arrow is never a stop of its own.
TEST_F(Sales, TabFollowsTheCashiersPath)
{
    open();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Each walk starts at the name box and records the focus widget after every Tab.
    const auto path = [this](int stops) {
        ui().编辑框_名称->setFocus();
        QStringList names;
        for (int i = 0; i < stops; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    EXPECT_EQ(path(5),
        (QStringList { QStringLiteral("编辑框_数量"), QStringLiteral("编辑框_单价"),
            QStringLiteral("选择框_折扣"), QStringLiteral("按钮_添加商品"), QStringLiteral("编辑框_实收") }));
    // With the discount ticked its box is a stop too.
    ui().选择框_折扣->click();
    EXPECT_EQ(path(5),
        (QStringList { QStringLiteral("编辑框_数量"), QStringLiteral("编辑框_单价"),
            QStringLiteral("选择框_折扣"), QStringLiteral("组合框_折扣"), QStringLiteral("按钮_添加商品") }));
    // A whole round comes back to the name box without stopping at an arrow
    // that lies under an edit box.
    const QStringList round = path(40);
    // The first return to the name box closes the round; if 40 presses never reach it, indexOf
    // gives -1 and the assertion stops the test.
    const qsizetype back = round.indexOf(QStringLiteral("编辑框_名称"));
    ASSERT_GT(back, 0) << round.join(u' ').toStdString();
    for (const QString& stop : round.first(back)) {
        // No combo box other than 组合框_折扣 may be a stop before that return.
        EXPECT_FALSE(stop.startsWith(QStringLiteral("组合框_")) && stop != QStringLiteral("组合框_折扣"))
            << stop.toStdString();
    }
}

// Every control of the window where its form places it, with its caption.
TEST_F(Sales, ControlTable)
{
    open();
    // The telephone and customer choices and 设置客户 stand inside the window
    // (see CustomerChoicesAreInsideTheWindow); everything else as designed.
    const std::vector<ControlSpec> controls = {
        { "标签_店名", QRect(88, 9, 32, 32), "店名：" },
        { "编辑框_店名", QRect(152, 9, 304, 32) },
        { "外形框2", QRect(13, 64, 637, 128) },
        { "标签_单号", QRect(8, 20, 40, 17), "单号：" },
        { "编辑框_单号", QRect(48, 16, 179, 23) },
        { "标签_时间", QRect(328, 14, 40, 25), "时间：" },
        { "编辑框_时间", QRect(390, 16, 153, 23) },
        { "选择框_修改时间", QRect(555, 16, 72, 24), "修改时间" },
        { "标签_名称", QRect(8, 58, 32, 24), "名称：" },
        { "编辑框_名称", QRect(64, 122, 159, 24) },
        { "组合框_名称", QRect(64, 122, 176, 20) },
        { "标签_数量", QRect(239, 58, 32, 24), "数量：" },
        { "编辑框_数量", QRect(281, 60, 49, 20) },
        { "标签_单价", QRect(343, 58, 32, 24), "单价：" },
        { "编辑框_单价", QRect(383, 60, 71, 20) },
        { "选择框_折扣", QRect(470, 58, 69, 24), "折扣：" },
        { "组合框_折扣", QRect(528, 60, 88, 20) },
        { "按钮_删除", QRect(58, 97, 136, 24), "删除" },
        { "按钮_修改", QRect(258, 97, 136, 24), "修改" },
        { "按钮_添加商品", QRect(482, 96, 136, 24), "添加" },
        { "超级列表框1", QRect(13, 200, 636, 272) },
        { "外形框1", QRect(11, 472, 376, 40) },
        { "标签1", QRect(8, 8, 32, 27), "总量：" },
        { "标签_总量", QRect(45, 8, 62, 24), "" },
        { "标签2", QRect(117, 8, 44, 24), "总金额：" },
        { "标签_总金额", QRect(165, 8, 76, 24), "" },
        { "标签3", QRect(248, 8, 30, 24), "折后：" },
        { "标签_打折后", QRect(288, 8, 80, 24), "" },
        { "选择框_付款方式", QRect(400, 480, 80, 24), "付款方式：" },
        { "编辑框_付款方式", QRect(488, 480, 79, 20) },
        { "组合框_付款方式", QRect(488, 480, 96, 20) },
        { "按钮_付款方式", QRect(592, 480, 56, 24), "付款方式" },
        { "标签_收银员", QRect(13, 527, 48, 32), "收银员：" },
        { "编辑框_收银员", QRect(78, 533, 78, 20) },
        { "组合框_收银员", QRect(77, 533, 96, 20) },
        { "按钮_仅保存小票", QRect(208, 533, 96, 24), "仅保存小票" },
        { "标签_实收", QRect(326, 535, 37, 24), "实收：" },
        { "编辑框_实收", QRect(371, 535, 86, 20) },
        { "组合框_实收", QRect(374, 535, 100, 20) },
        { "标签_找零", QRect(495, 533, 48, 24), "找零：" },
        { "编辑框_找零", QRect(559, 533, 88, 24) },
        { "标签_备注", QRect(13, 561, 40, 32), "备注：" },
        { "编辑框_备注", QRect(56, 568, 296, 72) },
        { "按钮_打印预览", QRect(386, 576, 128, 64), "打印预览" },
        { "按钮_打印小票", QRect(522, 576, 128, 64), "打印小票" },
        { "图片框1", QRect(720, 240, 200, 200) },
        { "标签_反馈", QRect(920, 120, 56, 24), "反馈标签" },
        { "选择框_电话", QRect(466, 6, 52, 24), "电话" },
        { "编辑框_电话", QRect(522, 8, 112, 20) },
        { "组合框_电话", QRect(522, 8, 130, 20) },
        { "选择框_客户", QRect(466, 34, 52, 24), "客户" },
        { "编辑框_客户", QRect(522, 36, 112, 20) },
        { "组合框_客户", QRect(522, 36, 130, 20) },
        { "按钮_设置客户", QRect(4, 9, 80, 32), "设置客户" },
        { "按钮_设置", QRect(1048, 120, 64, 32), "设置" },
    };
    ASSERT_NO_FATAL_FAILURE(expectControls(window(), controls));
    // The window stands at 50,50, the same point as the login window.
    expectStandsAt(window(), { 50, 50 });
    // Texts the boxes start with; the name edit box lies over its drop-down.
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("0.00"));
    EXPECT_EQ(ui().编辑框_找零->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(ui().编辑框_店名->isReadOnly());
    EXPECT_TRUE(ui().编辑框_备注->isReadOnly());
    // 标签_反馈 exists but is hidden within the window.
    EXPECT_FALSE(ui().标签_反馈->isVisibleTo(&window()));
    EXPECT_EQ(items(ui().组合框_实收),
        (QStringList { QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"),
            QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("500"), QStringLiteral("1000") }));
    const QList<QObject*> order = ui().centralwidget->children();
    // Qt stacks later children above earlier ones, so each edit box placed after its combo box
    // covers it, as the overlapping rectangles in the table require.
    EXPECT_GT(order.indexOf(ui().编辑框_名称), order.indexOf(ui().组合框_名称));
    EXPECT_GT(order.indexOf(ui().编辑框_实收), order.indexOf(ui().组合框_实收));
    QStringList titles;
    for (int c = 0; c < ui().超级列表框1->columnCount(); ++c)
        titles << ui().超级列表框1->headerItem()->text(c);
    // The item header's texts are the column titles, and 商品名称 keeps its leading spaces.
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("ID"), QStringLiteral("        商品名称"), QStringLiteral("数量"),
            QStringLiteral("单价"), QStringLiteral("总价"), QStringLiteral("折后") }));
}
