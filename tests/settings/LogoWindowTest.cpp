/*
 * Tests LogoWindow against a fresh data directory. Each test builds a LogoHarness that opens the
 * window over its database on recording seams, drives the controls, and then checks four things:
 * the configuration row as another connection reads it, the prompter's recorded calls,
 * session.printOptions.printLogo and the shared LogoGeometry. The harness starts the geometry at
 * values unlike the stored ones, so a test can tell whether the window refreshed it. Several tests
 * first rename the configuration table so that every later read or update fails. The last receipt
 * test drops the window and draws a receipt from the same database, session and geometry.
 */
#include "settings/LogoWindow.h"

#include "receipt/ReceiptLogo.h"
#include "store/Session.h"
#include "store/TemplateLogo.h"
#include "support/ControlTable.h"
#include "support/DataDir.h"
#include "support/RecordingPrompter.h"
#include "support/RecordingSurface.h"
#include "support/Seams.h"
#include "support/WindowHarness.h"
#include "ui_LogoWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tillora;
using namespace tillora::test;

namespace {

// Renaming the table makes every later query against 配置文件 fail while keeping its data, which
// forces the window's read and update error paths.
const QString kRenameTable = QStringLiteral("ALTER TABLE 配置文件 RENAME TO 配置文件_旧");
// Title expected on every message box the window raises.
const QString kInfoTitle = QStringLiteral("信息：");

// Encodes a solid image of the given size as PNG into memory, so tests get real picture bytes
// without a file on disk; QBuffer writes straight into bytes.
QByteArray pngBytes(const QSize& size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A fresh data directory and the window over its database, on recording seams.
struct LogoHarness : WindowHarness {
    // The window is given the harness's geometry, and tests read h.geometry afterwards to see what
    // the window wrote into it.
    void open() { window = std::make_unique<LogoWindow>(services(), geometry); }
    Ui::LogoWindow& ui() { return window->ui(); }

    // The configuration row as stored, read through a second connection.
    Row stored()
    {
        // A second connection shows only what the window actually wrote to the database file. The
        // typeof columns let callers check storage classes. Throws instead of returning an empty
        // row, so stored() cannot be used once the table has been renamed.
        Database other;
        dir.openSecondConnection(other);
        const auto rows = other.query(
            QStringLiteral("SELECT *, typeof(logo偏差) AS t1, typeof(logo高度) AS t2, typeof(logo宽度) AS t3 "
                           "FROM 配置文件 WHERE ID=1"));
        if (!rows || rows->empty())
            throw std::runtime_error("configuration row not read");
        return rows->front();
    }
    // The three numbers as stored, as "offset/height/width", each checked to be a whole number.
    QString storedNumbers()
    {
        // Each number must be stored as an SQLite integer, so a value saved as the text "120"
        // fails here even though it prints the same as the integer 120 in "120/200/200".
        const Row row = stored();
        for (const char* type : { "t1", "t2", "t3" })
            EXPECT_EQ(row.text(QString::fromLatin1(type)), QStringLiteral("integer"));
        return QStringLiteral("%1/%2/%3")
            .arg(row.text(QStringLiteral("logo偏差")), row.text(QStringLiteral("logo高度")),
                row.text(QStringLiteral("logo宽度")));
    }
    // A file of the given bytes in a temporary folder of the test's own.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // files is owned by the harness and removed with it. A short write throws, so no test runs
        // on a partial file; empty bytes write 0 of 0 and pass.
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("file not written");
        return path;
    }
    // A null pixmap in 图片框1 means nothing could be decoded and shown.
    bool pictureShown() { return !ui().图片框1->pixmap().isNull(); }
    void setNumbers(const QString& offset, const QString& height, const QString& width)
    {
        ui().编辑框_偏差->setText(offset);
        ui().编辑框_高度->setText(height);
        ui().编辑框_宽度->setText(width);
    }

    // Starts at values that differ from the template's 120/200/200; an unreadable record leaves
    // the edits showing offset 1, height 3 and width 2 from these.
    LogoGeometry geometry { 1, 2, 3 };
    QTemporaryDir files;
    std::unique_ptr<LogoWindow> window;
};

// Opens in SetUp, so tests that must change the database before opening use LogoHarness directly
// instead.
class Logo : public ::testing::Test, protected LogoHarness {
protected:
    void SetUp() override { open(); }
};

void expectMessages(const RecordingPrompter& prompter, const std::vector<QString>& texts, Prompter::Icon icon)
{
    // ASSERT stops here on a count mismatch, so the loop never indexes past calls.
    ASSERT_EQ(prompter.calls.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(prompter.calls[i].kind, RecordingPrompter::Kind::Message);
        EXPECT_EQ(prompter.calls[i].text, texts[i]);
        EXPECT_EQ(prompter.calls[i].title, kInfoTitle);
        EXPECT_EQ(prompter.calls[i].icon, icon);
    }
}

} // namespace

TEST(LogoWindow, OpensWithTheStoredLogoAndNumbers)
{
    LogoHarness h;
    // Set to true so the assertion below proves that opening reads the stored switch rather than
    // keeping the session's value.
    h.session.printOptions.printLogo = true; // replaced by the stored switch
    h.open();
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Tillora"));
    EXPECT_EQ(h.window->minimumSize(), QSize(412, 525));
    EXPECT_EQ(h.window->maximumSize(), QSize(412, 525));
    // A fresh data directory holds the template JPEG as its logo.
    EXPECT_EQ(h.window->pictureBytes(), templateLogoJpeg());
    ASSERT_TRUE(h.pictureShown());
    // The 430 x 430 picture is scaled down to fit the box.
    EXPECT_EQ(h.ui().图片框1->pixmap().size(), QSize(284, 284));
    EXPECT_EQ(h.ui().编辑框_偏差->text(), QStringLiteral("120"));
    EXPECT_EQ(h.ui().编辑框_高度->text(), QStringLiteral("200"));
    EXPECT_EQ(h.ui().编辑框_宽度->text(), QStringLiteral("200"));
    EXPECT_FALSE(h.ui().选择框1->isChecked());
    EXPECT_FALSE(h.session.printOptions.printLogo);
    // Opening copies the stored numbers into the shared geometry, replacing 1/2/3.
    EXPECT_EQ(h.geometry.offset, 120);
    EXPECT_EQ(h.geometry.height, 200);
    EXPECT_EQ(h.geometry.width, 200);
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST(LogoWindow, OpeningTicksTheBoxFromTheStoredSwitch)
{
    // Only 真 ticks the box; 假 and an empty value both leave it unticked. The session flag is
    // preset to the opposite of the expected tick, so the check shows opening overwrote it.
    const std::vector<std::pair<QString, bool>> cases = {
        { QStringLiteral("真"), true },
        { QStringLiteral("假"), false },
        { QString(), false },
    };
    for (const auto& [text, ticked] : cases) {
        SCOPED_TRACE(text.toStdString());
        LogoHarness h;
        h.execute(QStringLiteral("UPDATE 配置文件 SET 是否打印logo=?"), { text });
        h.session.printOptions.printLogo = !ticked;
        h.open();
        EXPECT_EQ(h.ui().选择框1->isChecked(), ticked);
        EXPECT_EQ(h.session.printOptions.printLogo, ticked);
    }
}

// With the table renamed, each of the five reads fails and reports separately. The edits fall back
// to the geometry the harness passed in, and the session flag is cleared even though it was set to
// true.
TEST(LogoWindow, UnreadableRecordReportsEachReadAndKeepsTheGeometry)
{
    LogoHarness h;
    h.execute(kRenameTable);
    h.session.printOptions.printLogo = true;
    h.open();
    // The picture, the three numbers and the switch: one message per read.
    expectMessages(
        h.prompter, std::vector<QString>(5, QStringLiteral("logo数据打开失败！")), Prompter::Icon::Error);
    EXPECT_FALSE(h.pictureShown());
    EXPECT_TRUE(h.window->pictureBytes().isEmpty());
    EXPECT_EQ(h.ui().编辑框_偏差->text(), QStringLiteral("1"));
    EXPECT_EQ(h.ui().编辑框_高度->text(), QStringLiteral("3"));
    EXPECT_EQ(h.ui().编辑框_宽度->text(), QStringLiteral("2"));
    EXPECT_FALSE(h.ui().选择框1->isChecked());
    EXPECT_FALSE(h.session.printOptions.printLogo);
}

TEST_F(Logo, ControlsStandWhereTheFormPutsThem)
{
    const std::vector<ControlSpec> controls = {
        { "标签5", QRect(53, 8, 300, 300), "" },
        { "图片框1", QRect(61, 16, 284, 284), nullptr },
        { "标签2", QRect(8, 320, 392, 72),
            "1.导入图片可以是任意格式\r\n\r\n2.图片尺寸宽度高度，建议自行调整\r\n\r\n3."
            "偏差输入负数向左，正数向右移动" },
        { "标签1", QRect(10, 408, 58, 16), "图像偏差：" },
        { "编辑框_偏差", QRect(82, 405, 58, 19), nullptr },
        { "标签3", QRect(151, 408, 56, 16), "图像高度：" },
        { "编辑框_高度", QRect(207, 408, 58, 19), nullptr },
        { "标签4", QRect(287, 408, 56, 16), "图像宽度：" },
        { "编辑框_宽度", QRect(343, 408, 58, 19), nullptr },
        { "选择框1", QRect(26, 453, 70, 24), "打印logo" },
        { "按钮_更改logo", QRect(132, 453, 70, 24), "更改logo" },
        { "按钮_保存", QRect(228, 453, 70, 24), "保存" },
        { "按钮2", QRect(316, 453, 70, 24), "退出" },
    };
    // A fatal failure inside the helper aborts this test too.
    ASSERT_NO_FATAL_FAILURE(expectControls(*window, controls));
    // The frame lies behind the picture.
    EXPECT_LT(window->children().indexOf(ui().标签5), window->children().indexOf(ui().图片框1));
}

// The labels' texts are drawn whole: the hint on its five lines, the captions
// up to the ink of their closing full-width colon, which fills only the left
// half of its cell.
TEST_F(Logo, LabelTextsFitTheirLabels)
{
    QLabel* hint = ui().标签2;
    EXPECT_EQ(hint->text().split(QStringLiteral("\r\n")).size(), 5);
    // The rectangle the text needs when laid out in the label's own size with its alignment; if it
    // is wider or taller than the label, some of the text would be clipped.
    const QRect needed = hint->fontMetrics().boundingRect(
        QRect(QPoint(0, 0), hint->size()), int(hint->alignment()), hint->text());
    EXPECT_LE(needed.width(), hint->width());
    EXPECT_LE(needed.height(), hint->height());
    for (QLabel* label : { ui().标签1, ui().标签3, ui().标签4 }) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics = label->fontMetrics();
        const QString colon = QStringLiteral("：");
        ASSERT_TRUE(label->text().endsWith(colon));
        EXPECT_LE(metrics.horizontalAdvance(label->text().chopped(1)) + metrics.horizontalAdvance(colon) / 2,
            label->width());
        EXPECT_LE(metrics.height(), label->height());
    }
}

// Each click stores 真 or 假 at once, without a save, and the session flag follows the box.
TEST_F(Logo, TickingTheBoxStoresTheSwitch)
{
    ui().选择框1->click();
    EXPECT_TRUE(prompter.calls.empty());
    EXPECT_EQ(stored().text(QStringLiteral("是否打印logo")), QStringLiteral("真"));
    EXPECT_TRUE(session.printOptions.printLogo);
    ui().选择框1->click();
    EXPECT_TRUE(prompter.calls.empty());
    EXPECT_EQ(stored().text(QStringLiteral("是否打印logo")), QStringLiteral("假"));
    EXPECT_FALSE(session.printOptions.printLogo);
}

TEST_F(Logo, AFailedSwitchUpdateKeepsTheSwitchInMemory)
{
    // With the table renamed, the switch update fails. The session flag stays false even though
    // the box is now ticked, and the message carries no icon.
    execute(kRenameTable);
    ui().选择框1->click();
    expectMessages(prompter, { QStringLiteral("数据修改失败") }, Prompter::Icon::None);
    EXPECT_FALSE(session.printOptions.printLogo);
    EXPECT_TRUE(ui().选择框1->isChecked()) << "the box keeps its new tick";
}

TEST_F(Logo, CancellingTheFileDialogStoresThePictureShown)
{
    // Writes different bytes behind the window's back, so the check below shows the stored picture
    // came from the window's memory and not from the database.
    execute(QStringLiteral("UPDATE 配置文件 SET logo=?"), { QByteArray("replaced meanwhile") });
    // No file is queued on the prompter, so the open-file dialog returns nothing, as a cancel
    // would.
    ui().按钮_更改logo->click();
    ASSERT_EQ(prompter.calls.size(), 2u);
    EXPECT_EQ(prompter.calls[0].kind, RecordingPrompter::Kind::OpenFile);
    EXPECT_EQ(prompter.calls[0].owner, window.get());
    EXPECT_EQ(prompter.calls[0].dialog.filter, QStringLiteral("*.* (*)"));
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("数据添加成功！"));
    EXPECT_EQ(prompter.calls[1].title, kInfoTitle);
    EXPECT_EQ(prompter.calls[1].icon, Prompter::Icon::Information);
    EXPECT_EQ(stored().bytes(QStringLiteral("logo")), templateLogoJpeg());
    EXPECT_TRUE(pictureShown());
}

// Whatever the file holds is stored byte for byte; only a picture is shown.
TEST(LogoWindow, AChosenFileIsStoredExactlyAsRead)
{
    // The cases cover a PNG, a PNG under a non-picture name (it is recognised by its content),
    // bytes that are not a picture, and an empty file.
    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        bool shown;
    };
    const std::vector<Case> cases = {
        { "PNG picture", QStringLiteral("logo.png"), pngBytes(QSize(40, 20), Qt::red), true },
        { "PNG under another name", QStringLiteral("标志.dat"), pngBytes(QSize(8, 8), Qt::blue), true },
        { "no picture", QStringLiteral("notes.txt"), QByteArray("not a picture\0\x01\xff", 16), false },
        { "empty file", QStringLiteral("empty.bmp"), QByteArray(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogoHarness h;
        h.open();
        // Queues the path that the next open-file dialog returns.
        h.prompter.files.push_back(h.writeFile(c.name, c.bytes));
        h.ui().按钮_更改logo->click();
        ASSERT_EQ(h.prompter.calls.size(), 2u);
        EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("数据添加成功！"));
        EXPECT_EQ(h.prompter.calls[1].icon, Prompter::Icon::Information);
        EXPECT_EQ(h.stored().bytes(QStringLiteral("logo")), c.bytes);
        EXPECT_EQ(h.window->pictureBytes(), c.bytes);
        EXPECT_EQ(h.pictureShown(), c.shown);
    }
}

// A file that cannot be read is not taken for an empty picture.
TEST_F(Logo, AnUnreadableFileChangesNothing)
{
    // The path of a file that was never written, so reading it fails.
    prompter.files.push_back(QDir(files.path()).filePath(QStringLiteral("gone.png")));
    ui().按钮_更改logo->click();
    ASSERT_EQ(prompter.calls.size(), 2u);
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("数据添加失败！"));
    EXPECT_EQ(prompter.calls[1].icon, Prompter::Icon::Error);
    EXPECT_EQ(stored().bytes(QStringLiteral("logo")), templateLogoJpeg());
    EXPECT_EQ(window->pictureBytes(), templateLogoJpeg());
    EXPECT_TRUE(pictureShown());
}

TEST_F(Logo, AFailedPictureUpdateIsReported)
{
    // The rename makes the picture update fail after the dialog, which is calls[0].
    execute(kRenameTable);
    ui().按钮_更改logo->click();
    ASSERT_EQ(prompter.calls.size(), 2u);
    EXPECT_EQ(prompter.calls[1].text, QStringLiteral("数据添加失败！"));
    EXPECT_EQ(prompter.calls[1].title, kInfoTitle);
    EXPECT_EQ(prompter.calls[1].icon, Prompter::Icon::Error);
}

// The three updates run in order and stop at the first one the database
// refuses; those before it stay stored. Only a full save refreshes the geometry.
TEST(LogoWindow, SaveStoresTheNumbersUpToTheFirstRefusedOne)
{
    // stored is the expected offset/height/width read back after saving. saved tells whether all
    // three updates went through.
    struct Case {
        const char* what;
        QString offset, height, width;
        QString stored; // offset/height/width afterwards
        bool saved;
    };
    // Example: with "abc" as width, offset -30 and height 300 are stored before the width update
    // is refused, so the row reads -30/300/200. A quote in the offset fails the first update, so
    // nothing changes.
    const std::vector<Case> cases = {
        { "all whole numbers", QStringLiteral("-30"), QStringLiteral("300"), QStringLiteral("250"),
            QStringLiteral("-30/300/250"), true },
        { "unchanged", QStringLiteral("120"), QStringLiteral("200"), QStringLiteral("200"),
            QStringLiteral("120/200/200"), true },
        { "letters as width", QStringLiteral("-30"), QStringLiteral("300"), QStringLiteral("abc"),
            QStringLiteral("-30/300/200"), false },
        { "fraction as height", QStringLiteral("-30"), QStringLiteral("2.5"), QStringLiteral("250"),
            QStringLiteral("-30/200/200"), false },
        { "quote in offset", QStringLiteral("1'"), QStringLiteral("300"), QStringLiteral("250"),
            QStringLiteral("120/200/200"), false },
        { "empty offset", QString(), QStringLiteral("300"), QStringLiteral("250"),
            QStringLiteral("120/200/200"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogoHarness h;
        h.open();
        h.setNumbers(c.offset, c.height, c.width);
        h.ui().按钮_保存->click();
        EXPECT_EQ(h.storedNumbers(), c.stored);
        // Only a full save copies the numbers into the geometry. After any refusal it keeps the
        // values loaded at opening.
        if (c.saved) {
            EXPECT_TRUE(h.prompter.calls.empty());
            EXPECT_EQ(QStringLiteral("%1/%2/%3")
                          .arg(h.geometry.offset)
                          .arg(h.geometry.height)
                          .arg(h.geometry.width),
                c.stored);
        } else {
            expectMessages(h.prompter, { QStringLiteral("数据添加失败！") }, Prompter::Icon::Error);
            EXPECT_EQ(h.geometry.offset, 120);
            EXPECT_EQ(h.geometry.height, 200);
            EXPECT_EQ(h.geometry.width, 200);
        }
    }
}

// A number far beyond any paper is refused with a message that names its box,
// before anything is stored, so that the receipt never lays out such a logo.
TEST(LogoWindow, NumbersFarBeyondThePaperAreRefused)
{
    // The range check runs before any update. -10000 is refused, while -9999/9999/9999 sits on the
    // bounds and is saved.
    const QString hint = QStringLiteral("超出范围，请输入-9999到9999之间的数！");
    struct Case {
        QString offset, height, width;
        const char* refusal; // nullptr: saved
    };
    const std::vector<Case> cases = {
        { QStringLiteral("99999999999"), QStringLiteral("300"), QStringLiteral("250"), "图像偏差" },
        { QStringLiteral("-30"), QStringLiteral("2147483647"), QStringLiteral("250"), "图像高度" },
        { QStringLiteral("-30"), QStringLiteral("300"), QStringLiteral("3000000000"), "图像宽度" },
        { QStringLiteral("-10000"), QStringLiteral("300"), QStringLiteral("250"), "图像偏差" },
        { QStringLiteral("-9999"), QStringLiteral("9999"), QStringLiteral("9999"), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.offset + QLatin1Char('/') + c.height + QLatin1Char('/') + c.width).toStdString());
        LogoHarness h;
        h.open();
        h.setNumbers(c.offset, c.height, c.width);
        h.ui().按钮_保存->click();
        if (c.refusal) {
            // The message is the refused box's caption followed by the hint, with no icon.
            expectMessages(h.prompter, { QString::fromUtf8(c.refusal) + hint }, Prompter::Icon::None);
            EXPECT_EQ(h.storedNumbers(), QStringLiteral("120/200/200"));
            EXPECT_EQ(h.geometry.height, 200);
        } else {
            EXPECT_TRUE(h.prompter.calls.empty());
            EXPECT_EQ(h.storedNumbers(), c.offset + QLatin1Char('/') + c.height + QLatin1Char('/') + c.width);
        }
    }
}

TEST_F(Logo, ExitClosesAndDiscardsUnsavedNumbers)
{
    // Shown first, so isVisible() below can prove that 按钮2 hid it.
    window->show();
    setNumbers(QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"));
    ui().按钮2->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedNumbers(), QStringLiteral("120/200/200"));
    EXPECT_TRUE(prompter.calls.empty());
}

// What the window stores is what the next receipt draws: the switch, the
// geometry and the picture, without reopening anything.
TEST(LogoWindow, TheNextReceiptUsesTheNewLogo)
{
    // images is how many pictures the receipt is expected to draw. An empty picture means no file
    // is chosen.
    struct Case {
        const char* what;
        bool tick;
        QByteArray picture; // none: the stored picture stays
        int images;
    };
    const std::vector<Case> cases = {
        { "ticked", true, QByteArray(), 1 },
        { "ticked, new picture", true, pngBytes(QSize(60, 30), Qt::black), 1 },
        { "ticked, no picture in the file", true, QByteArray("plain text"), 0 },
        { "not ticked", false, QByteArray(), 0 },
    };
    // Set by the first ticked case and compared in later ones. This relies on ticked cases coming
    // before the unticked one, which asserts that it was set.
    std::optional<int> headerWithLogo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogoHarness h;
        h.open();
        if (c.tick)
            h.ui().选择框1->click();
        if (!c.picture.isEmpty()) {
            h.prompter.files.push_back(h.writeFile(QStringLiteral("logo"), c.picture));
            h.ui().按钮_更改logo->click();
        }
        h.setNumbers(QStringLiteral("-30"), QStringLiteral("150"), QStringLiteral("180"));
        h.ui().按钮_保存->click();
        // The window is dropped and the prompter cleared, so any message recorded from here on
        // comes from drawing.
        h.window.reset();
        h.prompter.clear();

        RecordingSurface surface;
        // Reads the picture from the same database the window wrote to, with no window involved.
        DatabaseLogoSource logo(h.db, h.prompter);
        ReceiptContent content;
        content.storeName = QStringLiteral("Corvane");
        ASSERT_TRUE(
            DrawReceipt(surface, ReceiptVariant {}, content, h.session.printOptions, h.geometry, logo));
        EXPECT_TRUE(h.prompter.calls.empty());
        ASSERT_EQ(surface.images.size(), size_t(c.images));
        if (c.images == 1) {
            // x is the saved offset -30, width and height are the saved 180 and 150, and y 5 comes
            // from the drawing code.
            EXPECT_EQ(surface.images[0].x, -30);
            EXPECT_EQ(surface.images[0].y, 5);
            EXPECT_EQ(surface.images[0].width, 180);
            EXPECT_EQ(surface.images[0].height, 150);
        }
        // A file that is no picture still keeps the logo's space.
        const RecordingSurface::Text* header = surface.find(QStringLiteral("Corvane"));
        ASSERT_NE(header, nullptr);
        if (c.tick) {
            if (!headerWithLogo)
                headerWithLogo = header->y;
            EXPECT_EQ(header->y, *headerWithLogo);
        } else {
            ASSERT_TRUE(headerWithLogo);
            // Without the logo, the header moves up by exactly the saved height of 150.
            EXPECT_EQ(header->y, *headerWithLogo - 150);
        }
    }
}

TEST_F(Logo, Screenshot)
{
    // SCREENSHOT_DIR is a macro supplied at build time; mkpath also succeeds when the folder
    // already exists.
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Ticked, so the image shows the box checked.
    ui().选择框1->click();
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/LogoWindow.png")));
}
