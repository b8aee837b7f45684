/*
 * Drives the sales window's print-preview button and checks the PreviewWindow it opens: its title
 * and height, where the canvas sits, how the scroll bar moves it, how far down the receipt is
 * drawn, and the order barcode read back from the canvas with zbarimg. The fixture's sell fills
 * the entry boxes and adds sale lines. withPreview queues a zero-delay timer before clicking, so
 * the check runs inside the modal loop the click starts and then closes the preview so the click
 * can return. lowestInk measures how far down the drawing reaches.
 */
#include "receipt/PreviewWindow.h"

#include "support/CupsQueues.h"
#include "support/SalesFixture.h"
#include "ui_PreviewWindow.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class Preview : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override { open(); }
    // Adds `lines` identical lines of quantity 2 at price 10 by filling the three boxes and
    // calling AddSaleLine; zero or fewer adds nothing.
    void sell(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            ui().编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
            ui().编辑框_数量->setText(QStringLiteral("2"));
            ui().编辑框_单价->setText(QStringLiteral("10"));
            window().AddSaleLine();
        }
    }
    // Opens the preview through its button and runs check on it before it closes.
    void withPreview(const std::function<void(PreviewWindow&)>& check)
    {
        bool opened = false;
        // The timer fires only once the click below has entered the preview's modal loop, so the
        // active modal widget is the preview by then. Closing it ends that loop. If no
        // PreviewWindow is modal, opened stays false and check never runs.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
            opened = preview != nullptr;
            if (preview) {
                check(*preview);
                preview->close();
            }
        });
        ui().按钮_打印预览->click();
        // Only the timer sets opened, so false here means no preview was showing while the click
        // ran.
        EXPECT_TRUE(opened);
    }
    // The lowest row of the canvas picture with anything drawn on it.
    static int lowestInk(const QImage& picture)
    {
        // Scans from the bottom row upwards and stops at the first pixel darker than mid grey
        // (128), so the result is the lowest row with ink; a blank picture gives -1.
        for (int y = picture.height() - 1; y >= 0; --y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qGray(picture.pixel(x, y)) < 128)
                    return y;
            }
        }
        return -1;
    }
};

} // namespace

TEST_F(Preview, AnEmptySaleHasNothingToPreview)
{
    // With no sale lines there is no preview, only this one prompt.
    window().OpenPreview();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("没有可以预览的数据！") });
}

TEST_F(Preview, AFewItemsFitTheFrameAndTheWindowStandsAsHighAsTheSalesWindow)
{
    sell(3);
    withPreview([&](PreviewWindow& preview) {
        Ui::PreviewWindow& p = preview.ui();
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Tillora"));
        EXPECT_EQ(preview.height(), window().height());
        EXPECT_EQ(p.画板1->geometry(), QRect(17, 8, 192, 1300));
        EXPECT_EQ(p.标签1->text(), QStringLiteral("打印小票，返回主界面，点击打印即可"));
        const int lowest = lowestInk(p.画板1->picture());
        EXPECT_GT(lowest, 200) << "the receipt is drawn";
        // The canvas's y plus its lowest inked row is the bottom of the drawing inside the frame.
        EXPECT_LT(lowest + p.画板1->y(), p.图片框1->height()) << "and fits the frame";
        // The layout's 48 mm take about 181 of the canvas's 192 pixels.
        EXPECT_EQ(qRound(480 * p.画板1->logicalDpiX() / 254.0), 181);
        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(folder);
        // The screenshot goes to SCREENSHOT_DIR so the preview can be looked at; the save itself
        // must succeed.
        EXPECT_TRUE(preview.grab().save(folder + QStringLiteral("/PreviewWindow.png")));
    });
    // Nothing is printed or saved from the preview.
    EXPECT_EQ(window().sale().lines().size(), 3u);
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Preview, MarginMovesTheCanvasAndTheScrollBarMovesItUp)
{
    h.app->session().printOptions.paperMargin = 40;
    sell(1);
    withPreview([](PreviewWindow& preview) {
        Ui::PreviewWindow& p = preview.ui();
        // 57 is the canvas's x of 17 with no margin, as in the test above, plus the margin of 40.
        EXPECT_EQ(p.画板1->x(), 57);
        EXPECT_EQ(p.纵向滚动条1->minimum(), 1);
        EXPECT_EQ(p.纵向滚动条1->maximum(), 1300);
        EXPECT_EQ(p.纵向滚动条1->pageStep(), 10);
        // The two settings fit y = 10 − value: 1300 gives −1290 and 1 gives 9.
        p.纵向滚动条1->setValue(1300);
        EXPECT_EQ(p.画板1->y(), -1290);
        p.纵向滚动条1->setValue(1);
        EXPECT_EQ(p.画板1->y(), 9);
    });
}

TEST_F(Preview, TheLogoLowersTheNameBy1mmWithTheUnitPriceColumn)
{
    h.app->session().printOptions.printLogo = true;
    sell(1);
    int withPrice = 0, without = 0;
    // Same single sale, preview opened twice: first with the unit-price column, then without it.
    withPreview([&](PreviewWindow& preview) { withPrice = lowestInk(preview.ui().画板1->picture()); });
    h.app->session().printOptions.printUnitPrice = false;
    withPreview([&](PreviewWindow& preview) { without = lowestInk(preview.ui().画板1->picture()); });
    // 10 units (1 mm) are about 4 pixels at 96 dots per inch.
    EXPECT_NEAR(withPrice - without, 4, 1);
}

// The preview draws the order number's barcode as the printer does: switched
// on, the canvas's picture reads back (zbarimg) as the number the sale is then
// stored under; switched off, there is none.
TEST_F(Preview, TheOrderBarcodeReadsAsTheNumberTheSaleIsStoredUnder)
{
    sell(1);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // Saves the canvas picture and a window grab under the given name, then runs zbarimg on the
    // canvas picture. Only lines shaped like "SYMBOL:data" are kept.
    const auto barcodesOnCanvas = [&](const QString& name) {
        QStringList found;
        withPreview([&](PreviewWindow& preview) {
            const QString picture = folder + QStringLiteral("/") + name + QStringLiteral(".png");
            // A failing ASSERT only leaves this lambda; the timer still closes the preview
            // afterwards.
            ASSERT_TRUE(preview.ui().画板1->picture().save(picture));
            EXPECT_TRUE(
                preview.grab().save(folder + QStringLiteral("/") + name + QStringLiteral("Window.png")));
            const ToolRun run = runTool(QStringLiteral("zbarimg"), { QStringLiteral("-q"), picture });
            // zbarimg's own complaints (no system bus here) come on the same output.
            static const QRegularExpression symbol(QStringLiteral("^[A-Z][A-Z0-9-]*:"));
            found = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(symbol);
        });
        return found;
    };
    // The barcode switch is off at first, so no symbol may be found.
    EXPECT_TRUE(barcodesOnCanvas(QStringLiteral("PreviewWithoutBarcode")).isEmpty());
    h.app->session().printOptions.printOrderBarcode = true;
    const QStringList found = barcodesOnCanvas(QStringLiteral("PreviewWithBarcode"));

    // SaveSale assigns the stored number; a second connection reads it back, and exactly one row
    // above ID 401 must be there.
    window().SaveSale();
    Database db;
    h.dir.openSecondConnection(db);
    const auto rows = db.query(QStringLiteral("SELECT 销售票号 FROM 销售记录 WHERE ID > 401"));
    ASSERT_TRUE(rows && rows->size() == 1);
    // Exactly one Code 128 symbol, carrying the stored number: the preview showed the number the
    // sale was then saved under.
    EXPECT_EQ(found, QStringList { QStringLiteral("CODE-128:") + rows->front().text(1) });
}
