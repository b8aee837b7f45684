/*
 * Tests QtPrompter by letting each prompt really open and answering it from a polling timer set up
 * beforehand, because a message box or file dialog runs its own modal event loop and blocks the
 * test until it closes. whenShown finds the visible window of the wanted type from inside that
 * loop and hands it to a callback, which records what the window showed and then answers it. Each
 * prompt call therefore comes after its whenShown call. The tests check text, title, icon mapping,
 * buttons, parent, modality, default buttons, file filters and suffixes, and that one prompter's
 * file dialogs open in the folder used last.
 */
#include "platform/QtPrompter.h"

#include "support/Printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using tillora::Prompter;
using tillora::QtPrompter;

namespace {

// Once a visible modal window of type T shows up, hands it to `act`, which answers it.
// A window that is not shown, or not closed by the answer, fails the test and is closed
// after a few seconds, so that a fault cannot hang the test program.
template <class T> void whenShown(std::function<void(T*)> act)
{
    // The timer lives on the heap and deletes itself, because whenShown returns before the prompt
    // opens. Its ticks are delivered by the prompt's modal event loop.
    auto* timer = new QTimer;
    // Shared by every copy of the lambda. At one try per 10 ms tick, 500 tries give the window
    // about five seconds to appear.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        // The active modal widget is tried first. The fallback scans the top-level widgets for a
        // visible window of type T, and keeps the last one it finds.
        T* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<T*>(top); candidate && candidate->isVisible())
                    window = candidate;
            }
        }
        // The timer is stopped before act runs, so a later window is not answered by the same
        // callback. deleteLater is used because this code runs inside the timer's own timeout
        // slot.
        if (window) {
            timer->stop();
            timer->deleteLater();
            // QPointer turns null if the answered window is deleted, so the delayed check below
            // never touches a freed widget.
            QPointer<T> answered(window);
            act(window);
            // Five seconds after the answer, a window that is still visible is a failure.
            // Rejecting it ends the modal loop so the prompt call can return.
            QTimer::singleShot(5000, [answered] {
                if (answered && answered->isVisible()) {
                    ADD_FAILURE() << "the answer did not close the " << T::staticMetaObject.className();
                    answered->reject();
                }
            });
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
            // Rejects whatever dialog is modal at that moment, so that a prompt of the wrong type
            // does not block the rest of the test program.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        }
    });
    // Polls every 10 ms until a window of type T shows up.
    timer->start(10);
}

// Filled in by the callback while the box is still open, then compared after the prompt call
// returns.
struct Shown {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    bool modal = false;
};

// Records the message box and answers it with `answer` (NoButton: closes it with Escape).
void answerBox(Shown& shown, QMessageBox::StandardButton answer)
{
    // Capturing shown by reference is sound here because the prompt call blocks until the box
    // closes, and the callback runs inside that call.
    whenShown<QMessageBox>([&shown, answer](QMessageBox* box) {
        shown.text = box->text();
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        shown.parent = box->parentWidget();
        shown.modal = box->isModal();
        // NoButton stands for Escape or closing the window, which a QMessageBox treats as
        // rejecting it.
        if (answer == QMessageBox::NoButton)
            box->reject();
        else
            box->button(answer)->click();
    });
}

// Pairs each Prompter icon with the QMessageBox icon it should produce. The Error icon maps to
// Critical.
struct IconCase {
    Prompter::Icon icon;
    QMessageBox::Icon shown;
};

const IconCase iconCases[] = {
    { Prompter::Icon::None, QMessageBox::NoIcon },
    { Prompter::Icon::Information, QMessageBox::Information },
    { Prompter::Icon::Warning, QMessageBox::Warning },
    { Prompter::Icon::Error, QMessageBox::Critical },
    { Prompter::Icon::Question, QMessageBox::Question },
};

// Runs once for each icon. Every round arms a fresh whenShown before calling message, because
// message blocks until the box is answered.
TEST(QtPrompter, MessageShowsTextTitleIconAndAnOkButton)
{
    QtPrompter prompter;
    QWidget owner;
    for (const IconCase& c : iconCases) {
        Shown shown;
        answerBox(shown, QMessageBox::Ok);
        prompter.message(QStringLiteral("已保存。\nSaved."), QStringLiteral("标题"), c.icon, &owner);
        EXPECT_EQ(shown.text, QStringLiteral("已保存。\nSaved."));
        EXPECT_EQ(shown.title, QStringLiteral("标题"));
        EXPECT_EQ(shown.icon, c.shown) << int(c.icon);
        EXPECT_EQ(shown.buttons, QMessageBox::Ok);
        EXPECT_EQ(shown.parent, &owner);
        EXPECT_TRUE(shown.modal);
    }
}

// Without a title or an owner, info uses the default title and has no parent.
TEST(QtPrompter, InfoUsesTheDefaultTitleWithoutIcon)
{
    QtPrompter prompter;
    Shown shown;
    answerBox(shown, QMessageBox::Ok);
    prompter.info(QStringLiteral("打印完毕"));
    EXPECT_EQ(shown.text, QStringLiteral("打印完毕"));
    EXPECT_EQ(shown.title, QStringLiteral("信息："));
    EXPECT_EQ(shown.icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown.parent, nullptr);
}

struct AnswerCase {
    QMessageBox::StandardButton answer; // NoButton: Escape / closing the box
    bool yes;
};

// Every answer is tried with every icon. Yes, No and closing the box must all keep the same text,
// title, icon, Yes/No buttons and parent.
TEST(QtPrompter, AskYesNoIsTrueOnlyForYes)
{
    QtPrompter prompter;
    QWidget owner;
    const AnswerCase cases[] = {
        { QMessageBox::Yes, true },
        { QMessageBox::No, false },
        { QMessageBox::NoButton, false },
    };
    for (const AnswerCase& c : cases) {
        for (const IconCase& icon : iconCases) {
            Shown shown;
            answerBox(shown, c.answer);
            const bool yes = prompter.askYesNo(
                QStringLiteral("删除这一行？"), QStringLiteral("确认"), icon.icon, &owner);
            EXPECT_EQ(yes, c.yes) << int(c.answer);
            EXPECT_EQ(shown.text, QStringLiteral("删除这一行？"));
            EXPECT_EQ(shown.title, QStringLiteral("确认"));
            EXPECT_EQ(shown.icon, icon.shown);
            EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(shown.parent, &owner);
        }
    }
}

// Describes one default-button case. With given left out, the test checks what askYesNo does when
// its default argument is used.
struct DefaultCase {
    const char* what;
    std::optional<Prompter::Default> given; // none: the caller leaves it out
    bool yes; // what Enter answers
};

// The box's default button is read before Return is sent, so the test can check both which button
// the box marked as default and which answer Enter produced.
TEST(QtPrompter, EnterAnswersAQuestionWithItsDefaultButton)
{
    QtPrompter prompter;
    const DefaultCase cases[] = {
        { "left out", std::nullopt, true },
        { "Yes", Prompter::Default::Yes, true },
        { "No", Prompter::Default::No, false },
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        whenShown<QMessageBox>([&shownDefault](QMessageBox* box) {
            shownDefault = box->standardButton(box->defaultButton());
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
        });
        const QString text = QStringLiteral("是否初始化数据？");
        // The two call forms differ only in whether the default argument is passed explicitly.
        const bool yes = c.given
            ? prompter.askYesNo(text, Prompter::defaultTitle(), Prompter::Icon::Question, nullptr, *c.given)
            : prompter.askYesNo(text, Prompter::defaultTitle(), Prompter::Icon::Question, nullptr);
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(shownDefault, c.yes ? QMessageBox::Yes : QMessageBox::No);
    }
}

struct FileCase {
    const char* name;
    bool save;
    QString proposed; // relative to the temporary folder, empty for none
    QString typed; // the name chosen in the dialog, relative to the folder; empty: keep
    bool accept;
    QString expected; // relative to the folder; empty: the empty text
};

// The file created first gives the open dialog an existing file that it can accept as proposed.
TEST(QtPrompter, FileDialogsHonourFilterNameAndSuffix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The inner block closes the file before any dialog looks at the folder.
        QFile existing(dir.filePath(QStringLiteral("销售.xls")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const FileCase cases[] = {
        { "SaveAddsTheSuffix", true, QStringLiteral("daily.xls"), QStringLiteral("report"), true,
            QStringLiteral("report.xls") },
        { "SaveKeepsAGivenSuffix", true, {}, QStringLiteral("report.csv"), true,
            QStringLiteral("report.csv") },
        { "SaveTakesTheProposedName", true, QStringLiteral("daily.xls"), {}, true,
            QStringLiteral("daily.xls") },
        { "SaveCancelled", true, QStringLiteral("daily.xls"), {}, false, {} },
        { "OpenExisting", false, QStringLiteral("销售.xls"), {}, true, QStringLiteral("销售.xls") },
        { "OpenCancelled", false, {}, {}, false, {} },
    };
    QtPrompter prompter;
    QWidget owner;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares the title, the single name filter and the suffix "xls". The proposed
        // path becomes an absolute path in the temporary folder, or stays empty.
        const Prompter::FileDialog request { QStringLiteral("导出"), QStringLiteral("Excel (*.xls)"),
            c.proposed.isEmpty() ? QString() : dir.filePath(c.proposed), QStringLiteral("xls") };

        QString title;
        QStringList filters;
        QString suffix;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QWidget* parent = nullptr;
        // c is captured by value. Everything the dialog reports goes into the locals, which are
        // captured by reference.
        whenShown<QFileDialog>([&, c](QFileDialog* dialog) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            mode = dialog->acceptMode();
            parent = dialog->parentWidget();
            if (!c.accept) {
                dialog->reject();
                return;
            }
            // The name field is found by the object name Qt gives it in its own widget-based
            // dialog. A failed ASSERT only returns from the lambda; the test then fails without a
            // hang.
            if (!c.typed.isEmpty()) {
                // What a user types into the name field.
                auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(nameField, nullptr);
                nameField->setText(QDir(dir.path()).filePath(c.typed));
            }
            // Calling accept through QDialog still dispatches to QFileDialog's override, which is
            // where the default suffix is added to a typed name. For example, "report" is returned
            // as "report.xls".
            static_cast<QDialog*>(dialog)->accept(); // public as a QDialog slot
        });
        const QString chosen
            = c.save ? prompter.saveFile(request, &owner) : prompter.openFile(request, &owner);

        // A cancelled dialog yields an empty QString.
        EXPECT_EQ(chosen, c.expected.isEmpty() ? QString() : dir.filePath(c.expected));
        EXPECT_EQ(title, QStringLiteral("导出"));
        EXPECT_EQ(filters, QStringList { QStringLiteral("Excel (*.xls)") });
        EXPECT_EQ(suffix, QStringLiteral("xls"));
        EXPECT_EQ(mode, c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(parent, &owner);
    }
}

// What a file dialog showed when it opened, and how it is answered.
struct FileDialogVisit {
    QString folder; // the folder it opened in
    QString selected; // the file it proposed
    QString typed; // a path to type before accepting; empty: accept as proposed
    bool accept = true;
};

// Opens a file dialog with the filter "All (*)" and no default suffix, and returns what the
// prompter reports. Before answering, it records the folder the dialog opened in and the file it
// proposed.
QString visitFileDialog(QtPrompter& prompter, bool save, const QString& proposed, FileDialogVisit& visit)
{
    whenShown<QFileDialog>([&visit](QFileDialog* dialog) {
        visit.folder = dialog->directory().absolutePath();
        visit.selected = dialog->selectedFiles().value(0);
        if (!visit.accept) {
            // Moving to the root folder before cancelling lets the test check that browsing in a
            // cancelled dialog is not remembered.
            dialog->setDirectory(QDir::rootPath()); // looked elsewhere, then cancelled
            dialog->reject();
            return;
        }
        if (!visit.typed.isEmpty())
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(visit.typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    const Prompter::FileDialog request { QStringLiteral("另存为"), QStringLiteral("All (*)"), proposed, {} };
    return save ? prompter.saveFile(request, nullptr) : prompter.openFile(request, nullptr);
}

// One prompter serves all five dialogs, so each expectation depends on the dialogs before it.
TEST(QtPrompter, FileDialogsOpenInTheFolderLastUsed)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    {
        QFile existing(second.filePath(QStringLiteral("logo.jpg")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    QtPrompter prompter;

    // The first dialog of the run: a file is saved in the first folder.
    FileDialogVisit saved;
    saved.typed = first.filePath(QStringLiteral("backup.mdb"));
    // The first dialog is proposed a bare name but is accepted with a path in the first folder.
    EXPECT_EQ(visitFileDialog(prompter, true, QStringLiteral("261212查询结果.xls"), saved),
        first.filePath(QStringLiteral("backup.mdb")));

    // The next one opens there, with a proposed bare name in that folder.
    FileDialogVisit next;
    next.typed = second.filePath(QStringLiteral("logo.jpg"));
    EXPECT_EQ(visitFileDialog(prompter, false, QString(), next), second.filePath(QStringLiteral("logo.jpg")));
    // The open dialog, given no proposal, starts in the first folder, where the previous save
    // went.
    EXPECT_EQ(next.folder, QDir(first.path()).absolutePath());

    FileDialogVisit proposed;
    proposed.accept = false;
    EXPECT_EQ(visitFileDialog(prompter, true, QStringLiteral("261212查询结果.xls"), proposed), QString());
    // The file opened in the second folder moves the remembered folder there. A bare proposed name
    // is then joined to that folder.
    EXPECT_EQ(proposed.folder, QDir(second.path()).absolutePath()) << "the open dialog's folder counts too";
    EXPECT_EQ(proposed.selected, second.filePath(QStringLiteral("261212查询结果.xls")));

    // A cancelled dialog leaves the folder as it was; a proposed path keeps its own folder.
    FileDialogVisit afterCancel;
    // After the cancel, the next save still opens in the second folder, not in the root.
    EXPECT_EQ(visitFileDialog(prompter, true, QStringLiteral("daily.xls"), afterCancel),
        second.filePath(QStringLiteral("daily.xls")));
    EXPECT_EQ(afterCancel.folder, QDir(second.path()).absolutePath());

    FileDialogVisit withPath;
    // A full proposed path overrides the remembered folder, and the dialog opens in the path's own
    // folder.
    EXPECT_EQ(visitFileDialog(prompter, true, first.filePath(QStringLiteral("daily.xls")), withPath),
        first.filePath(QStringLiteral("daily.xls")));
    EXPECT_EQ(withPath.folder, QDir(first.path()).absolutePath());
}

} // namespace
