/*
 * Tests the payment-method window by building a PaymentHarness over a data directory whose payment
 * table starts with six template methods, then opening the window. Each test drives the list, the
 * edit box 编辑框1 and the three buttons. It then compares the list's rows with what a second
 * connection reads from 付款方式. Failures are provoked by SQL the harness executes after opening: a
 * rename that takes the table away, or triggers that abort inserts or updates. Prompts go to the
 * recording prompter, so tests check message text and title instead of waiting on dialogs. open()
 * must run before ui(), list() or choose(), since each of them goes through window.
 */
#include "settings/PaymentMethodWindow.h"

#include "store/Session.h"
#include "support/ControlTable.h"
#include "support/DataDir.h"
#include "support/RecordingPrompter.h"
#include "support/Seams.h"
#include "support/WindowHarness.h"
#include "ui_PaymentMethodWindow.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tillora;
using namespace tillora::test;

namespace {

// The names the seeded table holds, in ID order. Tests build their expectation from this list by
// appending, replacing or removing the entry the action under test should touch.
const QStringList kTemplateMethods = { QStringLiteral("现金"), QStringLiteral("微信"),
    QStringLiteral("QQ红包"), QStringLiteral("支付宝"), QStringLiteral("银行卡"), QStringLiteral("财付通") };
// Database IDs paired by position with kTemplateMethods. They have gaps, so a check on
// Qt::UserRole can tell a row's ID from its position; for example, row 1 (微信) must carry 3, not 2.
const std::vector<qint64> kTemplateIds = { 1, 3, 9, 10, 12, 13 };

// After this rename the window's next read or write of 付款方式 fails. stored() then reads nothing
// too, which is why tests skip their stored() check for this case.
const QString kRenameTable = QStringLiteral("ALTER TABLE 付款方式 RENAME TO 付款方式_旧");
// Aborts every insert but leaves the table readable, so stored() can still confirm that nothing
// was added.
const QString kRefuseInsert = QStringLiteral(
    "CREATE TRIGGER 拒绝添加 BEFORE INSERT ON 付款方式 BEGIN SELECT RAISE(ABORT, 'refused'); END");
// Aborts every update while reads still work, so a failed rename can be checked against the
// unchanged table.
const QString kRefuseUpdate = QStringLiteral(
    "CREATE TRIGGER 拒绝修改 BEFORE UPDATE ON 付款方式 BEGIN SELECT RAISE(ABORT, 'refused'); END");

// A fresh data directory and the window over its database, on recording seams.
struct PaymentHarness : WindowHarness {
    // Creating the window fills its list from the database at once, so SQL executed before this
    // call breaks the first fill, and SQL executed after it breaks only later actions.
    void open() { window = std::make_unique<PaymentMethodWindow>(services()); }
    Ui::PaymentMethodWindow& ui() { return window->ui(); }
    QTreeWidget* list() { return ui().超级列表框1; }
    // topLevelItem gives null for a row out of range, which makes setCurrentItem clear the choice
    // instead of failing.
    void choose(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    // The stored method names in ID order, read through a second connection.
    QStringList stored()
    {
        // A connection of its own, so the names come from the database itself rather than from
        // anything the window keeps.
        Database other;
        dir.openSecondConnection(other);
        QStringList names;
        // When the query fails, for example after kRenameTable, names stays empty, and comparisons
        // against the template then fail visibly.
        if (const auto rows = other.query(QStringLiteral("SELECT 方式 FROM 付款方式 ORDER BY ID")))
            for (const Row& row : *rows)
                names << row.text(1);
        return names;
    }
    // The list's rows as their cells.
    QList<QStringList> rows()
    {
        // Each entry is { number cell, name cell } for one row, top to bottom.
        QList<QStringList> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << QStringList { list()->topLevelItem(i)->text(0), list()->topLevelItem(i)->text(1) };
        return out;
    }
    // The listed names, after checking that cell 0 counts the rows from 1.
    QStringList listed()
    {
        QStringList names;
        for (const QStringList& cells : rows()) {
            // The row at position n must read n + 1. For example, the third row must show "3",
            // even after deletes have removed rows above it. A mismatch fails the test, but the
            // names are still returned so the caller's comparison runs too.
            EXPECT_EQ(cells[0], QString::number(names.size() + 1));
            names << cells[1];
        }
        return names;
    }

    // Null until open(). Tests reset it to destroy the window on purpose.
    std::unique_ptr<PaymentMethodWindow> window;
};

// Opens the window in SetUp, so TEST_F bodies start from the seeded list. Tests that loop over
// cases build a PaymentHarness per case instead, so each case starts from an untouched data
// directory.
class PaymentMethods : public ::testing::Test, protected PaymentHarness {
protected:
    void SetUp() override { open(); }
};

} // namespace

TEST_F(PaymentMethods, OpensWithTheStoredMethodsNumberedAndTagged)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tillora"));
    // Equal minimum and maximum sizes pin the window at 334 × 282.
    EXPECT_EQ(window->minimumSize(), QSize(334, 282));
    EXPECT_EQ(window->maximumSize(), QSize(334, 282));
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("序号"));
    // The leading spaces are part of the expected header text and must match exactly.
    EXPECT_EQ(list()->headerItem()->text(1), QStringLiteral("       收款方式"));
    EXPECT_EQ(list()->columnWidth(0), 50);
    EXPECT_EQ(list()->columnWidth(1), 150);
    EXPECT_EQ(listed(), kTemplateMethods);
    // Each row keeps its database ID under Qt::UserRole, matched by position against kTemplateIds.
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        EXPECT_EQ(list()->topLevelItem(i)->data(0, Qt::UserRole).toLongLong(), kTemplateIds[i]);
    // Opening chooses no row and leaves the box empty, which the tests of 修改 and 删除 without a
    // choice rely on.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_TRUE(ui().编辑框1->text().isEmpty());
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_F(PaymentMethods, ControlsStandWhereTheFormPutsThem)
{
    const std::vector<ControlSpec> controls = {
        { "超级列表框1", QRect(8, 24, 204, 208), nullptr },
        { "编辑框1", QRect(232, 40, 88, 24), nullptr },
        { "按钮_添加", QRect(232, 104, 88, 24), "添加" },
        { "按钮_修改", QRect(232, 152, 88, 24), "修改" },
        { "按钮_删除", QRect(232, 200, 88, 24), "删除" },
    };
    // ASSERT_NO_FATAL_FAILURE ends the test here if the helper hit a fatal assertion.
    ASSERT_NO_FATAL_FAILURE(expectControls(*window, controls));
}

TEST_F(PaymentMethods, ChoosingARowPutsItsNameInTheBox)
{
    // Row 2 is the third template entry, QQ红包; choosing a row copies its name into 编辑框1.
    choose(2);
    EXPECT_EQ(ui().编辑框1->text(), QStringLiteral("QQ红包"));
    choose(5);
    EXPECT_EQ(ui().编辑框1->text(), QStringLiteral("财付通"));
}

TEST(PaymentMethodWindow, AddStoresTheNameAsTypedAndListsIt)
{
    const std::vector<QString> names = {
        QStringLiteral("刷卡"),
        QStringLiteral("现金"), // a duplicate is allowed
        QStringLiteral("O'Neil's \"卡\" ; --"),
        QString(50, QChar(u'汇')), // the longest name the column takes
    };
    // A fresh harness per name, so each addition is checked against the six template names alone
    // and ends up seventh.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        PaymentHarness h;
        h.open();
        h.ui().编辑框1->setText(name);
        h.ui().按钮_添加->click();
        EXPECT_TRUE(h.prompter.calls.empty());
        // Both the table and the refilled list end with the new name, with punctuation and quotes
        // exactly as typed.
        EXPECT_EQ(h.stored(), kTemplateMethods + QStringList { name });
        EXPECT_EQ(h.listed(), kTemplateMethods + QStringList { name });
        EXPECT_EQ(h.ui().编辑框1->text(), name) << "the box keeps its text";
    }
}

TEST(PaymentMethodWindow, AddRefusedOrFailedStoresNothing)
{
    struct Case {
        const char* what;
        QString name;
        QString breakTable; // run through a second connection after opening
        QString message;
    };
    // The empty name is refused before the database is touched. The other two cases reach the
    // database and fail there.
    const std::vector<Case> cases = {
        { "empty name", QString(), QString(), QStringLiteral("不能为空") },
        // The box takes no more than the column holds; the database can still refuse a row.
        { "refused", QStringLiteral("刷卡"), kRefuseInsert, QStringLiteral("添加失败！") },
        { "table gone", QStringLiteral("刷卡"), kRenameTable, QStringLiteral("添加失败！") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaymentHarness h;
        h.open();
        // Broken only after opening, so the first fill has already listed the template and only
        // the addition meets the failure.
        if (!c.breakTable.isEmpty())
            h.execute(c.breakTable);
        h.ui().编辑框1->setText(c.name);
        h.ui().按钮_添加->click();
        // Failures come under the title 信息：, while a missing row choice is reported under 提示：.
        expectOneMessage(h.prompter, c.message, QStringLiteral("信息："));
        EXPECT_EQ(h.listed(), kTemplateMethods) << "the list is not refilled";
        // After kRenameTable the table can no longer be read, so its contents are checked only in
        // the trigger case.
        if (c.breakTable != kRenameTable) {
            EXPECT_EQ(h.stored(), kTemplateMethods);
        }
    }
}

TEST(PaymentMethodWindow, ModifyRenamesTheChosenMethod)
{
    const std::vector<QString> names = {
        QStringLiteral("微信支付"),
        QString(), // an empty name is not refused
        QStringLiteral("it's \"微信\""),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        PaymentHarness h;
        h.open();
        // Row 1 is 微信, whose ID is 3.
        h.choose(1);
        h.ui().编辑框1->setText(name);
        h.ui().按钮_修改->click();
        EXPECT_TRUE(h.prompter.calls.empty());
        QStringList expected = kTemplateMethods;
        expected[1] = name;
        EXPECT_EQ(h.stored(), expected);
        EXPECT_EQ(h.listed(), expected);
        // After the refill the renamed row still carries ID 3, so 修改 updates the row in place
        // rather than adding a new one.
        EXPECT_EQ(h.list()->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), 3);
    }
}

TEST_F(PaymentMethods, DeleteRemovesTheChosenMethodWithoutAsking)
{
    choose(2);
    ui().按钮_删除->click();
    EXPECT_TRUE(prompter.calls.empty());
    QStringList expected = kTemplateMethods;
    // removeAt(2) drops QQ红包. listed() also checks that the remaining five rows are renumbered 1
    // to 5.
    expected.removeAt(2);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(listed(), expected);
}

TEST_F(PaymentMethods, DeletingEveryMethodLeavesAnEmptyList)
{
    // Each delete refills the list, moving the next method to the top, so row 0 is chosen six
    // times over.
    for (int i = 0; i < kTemplateMethods.size(); ++i) {
        choose(0);
        ui().按钮_删除->click();
    }
    EXPECT_TRUE(prompter.calls.empty());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

// 修改 and 删除 act only on a row made current in this window since the list
// was last filled; otherwise they ask for a row and change nothing.
TEST(PaymentMethodWindow, ModifyAndDeleteWithoutAChosenRowAskForOne)
{
    // A pointer to a member of the generated form, so the same situations run once against 按钮_修改
    // and once against 按钮_删除.
    struct Button {
        QPushButton* Ui::PaymentMethodWindow::*button;
        QString message;
    };
    const std::vector<Button> buttons = {
        { &Ui::PaymentMethodWindow::按钮_修改, QStringLiteral("请选择要修改的行！") },
        { &Ui::PaymentMethodWindow::按钮_删除, QStringLiteral("请选择要删除的行！") },
    };
    struct Situation {
        const char* what;
        std::function<void(PaymentHarness&)> before;
        // This is also what must still be stored and listed after the click, because the click is
        // expected to change nothing.
        QStringList stored; // what the table holds before the button is pressed
    };
    const std::vector<Situation> situations = {
        { "nothing chosen yet", [](PaymentHarness&) {}, kTemplateMethods },
        { "window shown and active",
            [](PaymentHarness& h) {
                // An item view that gains focus may make a row current by itself. This situation
                // checks that merely showing and activating the window does not count as a choice.
                h.window->show();
                h.window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
            },
            kTemplateMethods },
        { "list refilled by an add after choosing",
            [](PaymentHarness& h) {
                // The row is chosen first, so the refill caused by 添加 must drop the choice before
                // the button under test is pressed.
                h.choose(0);
                h.ui().编辑框1->setText(QStringLiteral("刷卡"));
                h.ui().按钮_添加->click();
            },
            kTemplateMethods + QStringList { QStringLiteral("刷卡") } },
        { "list refilled by a delete after choosing",
            [](PaymentHarness& h) {
                // Deleting row 0 both refills the list and leaves kTemplateMethods.mid(1) in the
                // table.
                h.choose(0);
                h.ui().按钮_删除->click();
            },
            kTemplateMethods.mid(1) },
    };
    for (const Button& b : buttons) {
        for (const Situation& s : situations) {
            SCOPED_TRACE(b.message.toStdString() + " / " + s.what);
            PaymentHarness h;
            h.open();
            s.before(h);
            // Had the button acted, this text would show up as a renamed method.
            h.ui().编辑框1->setText(QStringLiteral("改名"));
            // Drops prompts raised by before(), so only the prompt from the button under test is
            // checked.
            h.prompter.clear();
            (h.ui().*b.button)->click();
            expectOneMessage(h.prompter, b.message, QStringLiteral("提示："));
            EXPECT_EQ(h.stored(), s.stored);
            EXPECT_EQ(h.listed(), s.stored);
        }
    }
}

// Every case chooses row 1 first, so the failure comes from the database, not from a missing
// choice.
TEST(PaymentMethodWindow, FailedModifyOrDeleteReportsAndKeepsTheList)
{
    struct Case {
        const char* what;
        QPushButton* Ui::PaymentMethodWindow::*button;
        QString name;
        QString breakTable;
        QString message;
    };
    const std::vector<Case> cases = {
        { "modify, refused", &Ui::PaymentMethodWindow::按钮_修改, QStringLiteral("微信支付"), kRefuseUpdate,
            QStringLiteral("数据修改失败") },
        { "modify, table gone", &Ui::PaymentMethodWindow::按钮_修改, QStringLiteral("微信支付"), kRenameTable,
            QStringLiteral("数据修改失败") },
        { "delete, table gone", &Ui::PaymentMethodWindow::按钮_删除, QString(), kRenameTable,
            QStringLiteral("数据删除失败") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaymentHarness h;
        h.open();
        h.choose(1);
        h.ui().编辑框1->setText(c.name);
        // Broken after choosing and typing, so the choice was made against a working list.
        if (!c.breakTable.isEmpty())
            h.execute(c.breakTable);
        (h.ui().*c.button)->click();
        expectOneMessage(h.prompter, c.message, QStringLiteral("信息："));
        // The list keeps the template because a failed change does not refill it.
        EXPECT_EQ(h.listed(), kTemplateMethods) << "the list is not refilled";
        if (c.breakTable != kRenameTable) {
            EXPECT_EQ(h.stored(), kTemplateMethods);
        }
    }
}

// Breaking the table before open() makes the first fill fail: one read-failure prompt and no rows.
TEST(PaymentMethodWindow, UnreadableTableLeavesTheListEmpty)
{
    PaymentHarness h;
    h.execute(kRenameTable);
    h.open();
    expectOneMessage(h.prompter, QStringLiteral("查询失败！"), QStringLiteral("信息："));
    EXPECT_EQ(h.list()->topLevelItemCount(), 0);
}

// The owner refills its payment drop-down from the callback: it must run once
// whichever way the window goes away.
TEST(PaymentMethodWindow, ClosingRunsTheCallbackOnce)
{
    struct Case {
        const char* what;
        std::function<void(PaymentMethodWindow&)> close;
        // 0 only where the window is shown and then destroyed; that case relies on destruction
        // alone to run the callback.
        int callsBeforeDestruction;
    };
    const std::vector<Case> cases = {
        { "accept", [](PaymentMethodWindow& w) { w.accept(); }, 1 },
        { "reject", [](PaymentMethodWindow& w) { w.reject(); }, 1 },
        { "close button",
            [](PaymentMethodWindow& w) {
                w.show();
                w.close();
            },
            1 },
        { "Escape key",
            [](PaymentMethodWindow& w) {
                w.show();
                QTest::keyClick(&w, Qt::Key_Escape);
            },
            1 },
        { "modal run ended",
            [](PaymentMethodWindow& w) {
                // exec() starts a nested event loop; the zero-delay timer fires inside it and
                // closes the window, so exec() returns.
                QTimer::singleShot(0, &w, [&w] { w.close(); });
                w.exec();
            },
            1 },
        { "destroyed while open", [](PaymentMethodWindow& w) { w.show(); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaymentHarness h;
        h.open();
        int calls = 0;
        QStringList seen;
        // The callback reads the table so the test can confirm the change from 修改 was stored
        // before the callback ran.
        h.window->setOnClosed([&] {
            ++calls;
            seen = h.stored();
        });
        h.choose(0);
        h.ui().编辑框1->setText(QStringLiteral("现金支付"));
        h.ui().按钮_修改->click();
        // A change by itself does not run the callback; only the window going away does.
        EXPECT_EQ(calls, 0);
        c.close(*h.window);
        EXPECT_EQ(calls, c.callsBeforeDestruction);
        // Destroying the window after a close must not run the callback a second time, so the
        // total stays at 1 in every case.
        h.window.reset();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen.value(0), QStringLiteral("现金支付")) << "the change is stored before the callback";
    }
}

TEST_F(PaymentMethods, Screenshot)
{
    // SCREENSHOT_DIR is a macro, so the build must define it.
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Row 1 is chosen, so the picture shows a current row with its name in the box.
    choose(1);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/PaymentMethodWindow.png")));
}
