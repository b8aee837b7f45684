/*
 * Tests DrawReceipt against a RecordingSurface that keeps every text, line and image it is given
 * together with their coordinates and font sizes, for the printer and preview targets, each with
 * and without the unit-price column. It also tests CountRemarkLines and OrderBarcodeBars.
 * FixedLogo supplies logo geometry and a picture, and can fail or have no picture on demand.
 * sample() gives one-item content, and draw() makes a fresh Drawn for each drawing. Positions are
 * layout units of 0.1 mm on a 480-unit-wide layout. Several tests compare two drawings with each
 * other, such as barcode on against barcode off, as well as against fixed positions.
 */
#include "receipt/ReceiptLayout.h"

#include "receipt/OrderBarcode.h"
#include "store/Config.h"
#include "support/RecordingSurface.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using namespace tillora;
using namespace tillora::test;

namespace {

class FixedLogo final : public LogoSource {
public:
    // Counts every read and, unless failing, copies stored into the caller's geometry; when
    // failing, the caller's values are left as they were.
    void readGeometry(LogoGeometry& geometry) override
    {
        ++reads;
        if (!failing)
            geometry = stored;
    }
    QImage loadImage() override
    {
        // A red 10×10 picture, or a null image when hasImage is false, for the no-picture case.
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        return hasImage ? image : QImage();
    }
    // The third value is the height: with 200, the store name drops from y 10 to 210.
    LogoGeometry stored { 120, 200, 200 };
    bool failing = false;
    bool hasImage = true;
    int reads = 0;
};

// Two spaces lead the payment method; the printer trims them, while the preview keeps them (see
// TotalsFollowTheItems).
ReceiptContent sample()
{
    ReceiptContent c;
    c.storeName = QStringLiteral("ABCD");
    c.orderNumber = QStringLiteral("0000000000001");
    c.time = QStringLiteral("2017-06-07  09:05:03");
    c.items = { { QStringLiteral("麦克风"), QStringLiteral("2"), QStringLiteral("10.00"),
        QStringLiteral("20.00") } };
    c.totalQuantity = QStringLiteral("2");
    c.totalAmount = QStringLiteral("20.00");
    c.discountedTotal = QStringLiteral("20.00");
    c.cashReceived = QStringLiteral("50.00");
    c.change = QStringLiteral("30.00");
    c.cashier = QStringLiteral("admin");
    c.paymentMethod = QStringLiteral("  现金");
    c.remark = QString();
    return c;
}

struct Drawn {
    RecordingSurface surface;
    FixedLogo logo;
    LogoGeometry geometry;
    bool result = false;
};

// Each call draws on a new surface with a new FixedLogo and default geometry, and keeps
// DrawReceipt's result.
std::unique_ptr<Drawn> draw(const ReceiptContent& content, ReceiptVariant variant, PrintOptions options = {})
{
    auto d = std::make_unique<Drawn>();
    d->result = DrawReceipt(d->surface, variant, content, options, d->geometry, d->logo);
    return d;
}

constexpr ReceiptVariant kPrinterWithPrice { ReceiptTarget::Printer, true };
constexpr ReceiptVariant kPrinterNoPrice { ReceiptTarget::Printer, false };
constexpr ReceiptVariant kPreviewWithPrice { ReceiptTarget::Preview, true };
constexpr ReceiptVariant kPreviewNoPrice { ReceiptTarget::Preview, false };

// Turns a found text into "x,y" and a missing one into "not drawn", so a failed lookup shows in
// the message instead of dereferencing null.
std::string where(const RecordingSurface::Text* t)
{
    return t ? std::to_string(t->x) + "," + std::to_string(t->y) : std::string("not drawn");
}

} // namespace

TEST(ReceiptLayout, HeaderWithAndWithoutLogo)
{
    struct Case {
        ReceiptVariant variant;
        bool logo;
        int nameY;
    };
    // Without a logo the name sits at 10. A logo of height 200 lowers it to 210 on the printer and
    // in the no-price preview, and to 220 in the preview with price, 1 mm further.
    const std::vector<Case> cases = {
        { kPrinterWithPrice, false, 10 },
        { kPrinterNoPrice, false, 10 },
        { kPreviewWithPrice, false, 10 },
        { kPrinterWithPrice, true, 210 },
        { kPrinterNoPrice, true, 210 },
        { kPreviewWithPrice, true, 220 },
        { kPreviewNoPrice, true, 210 },
    };
    for (const Case& c : cases) {
        PrintOptions options;
        options.printLogo = c.logo;
        const auto d = draw(sample(), c.variant, options);
        const auto* name = d->surface.find(QStringLiteral("ABCD"));
        ASSERT_NE(name, nullptr);
        // The name is centred by bytes: x = 240 − 12 × bytes, so "ABCD" (4 bytes) is at 192.
        EXPECT_EQ(name->x, 192);
        EXPECT_EQ(name->y, c.nameY) << int(c.variant.target) << c.variant.withUnitPrice << c.logo;
        EXPECT_EQ(name->points, 12);
        EXPECT_TRUE(name->bold);
        // Everything in the header is relative to originY, the name's y less 10: the two rules lie
        // 60 and 68 below it.
        const int originY = c.nameY - 10;
        ASSERT_GE(d->surface.lines.size(), 2u);
        EXPECT_EQ(d->surface.lines[0].y1, originY + 60);
        EXPECT_EQ(d->surface.lines[0].x2, 480);
        EXPECT_EQ(d->surface.lines[1].y1, originY + 68);
        if (c.logo) {
            ASSERT_EQ(d->surface.images.size(), 1u);
            const auto& image = d->surface.images[0];
            EXPECT_EQ(std::make_tuple(image.x, image.y, image.width, image.height),
                std::make_tuple(120, 5, 200, 200));
        } else {
            EXPECT_TRUE(d->surface.images.empty());
        }
    }
}

TEST(ReceiptLayout, StoreNameIsCentredByItsBytes)
{
    ReceiptContent content = sample();
    content.storeName = QStringLiteral("八个汉字的店名啊");
    const auto d = draw(content, kPrinterWithPrice);
    // Eight Chinese characters count as 16 bytes: 240 − 12 × 16 = 48.
    EXPECT_EQ(d->surface.find(content.storeName)->x, 48);
}

TEST(ReceiptLayout, OrderNumberAndTimePerTarget)
{
    const auto printer = draw(sample(), kPrinterWithPrice);
    // The printer draws label and value as one text at x 0. The preview draws the label at 0 and
    // the value on its own at 100, on the same rows 80 and 120.
    EXPECT_EQ(where(printer->surface.find(QStringLiteral("单号：0000000000001"))), "0,80");
    EXPECT_EQ(where(printer->surface.find(QStringLiteral("时间：2017-06-07  09:05:03"))), "0,120");
    const auto preview = draw(sample(), kPreviewWithPrice);
    EXPECT_EQ(where(preview->surface.find(QStringLiteral("单号："))), "0,80");
    EXPECT_EQ(where(preview->surface.find(QStringLiteral("0000000000001"))), "100,80");
    EXPECT_EQ(where(preview->surface.find(QStringLiteral("时间："))), "0,120");
    EXPECT_EQ(where(preview->surface.find(QStringLiteral("2017-06-07  09:05:03"))), "100,120");
}

TEST(ReceiptLayout, ColumnHeadingsPerVariant)
{
    const auto with = draw(sample(), kPrinterWithPrice);
    for (const auto& [text, x] :
        { std::pair { "名称", 0 }, { "数量", 165 }, { "单价", 255 }, { "金额", 370 } })
        EXPECT_EQ(where(with->surface.find(QString::fromUtf8(text))), std::to_string(x) + ",180") << text;
    const auto without = draw(sample(), kPrinterNoPrice);
    for (const auto& [text, x] : { std::pair { "名称", 0 }, { "数量", 250 }, { "金额", 360 } })
        EXPECT_EQ(where(without->surface.find(QString::fromUtf8(text))), std::to_string(x) + ",180") << text;
    // Without the price column, quantity and amount move right and no price heading is drawn.
    EXPECT_EQ(without->surface.find(QStringLiteral("单价")), nullptr);
}

TEST(ReceiptLayout, ItemColumnsCutAndAlign)
{
    struct Case {
        ReceiptVariant variant;
        const char* quantity;
        const char* price;
        const char* amount;
        std::vector<std::pair<const char*, int>> expected; // text drawn, x
    };
    // The quantity with the price column ends at 190: x = 190 − 8 × bytes drawn, so "2" is at 182
    // and "两个" (4 bytes) at 158. Values too long for their column are cut, as 1234567 is to
    // 123456, and then placed by the cut text.
    const std::vector<Case> cases = {
        { kPrinterWithPrice, "2", "10.00", "10.00", { { "2", 182 }, { "10.00", 252 }, { "10.00", 375 } } },
        { kPrinterWithPrice, "1234567", "123456789", "12345678901",
            { { "123456", 142 }, { "123456", 236 }, { "1234567890", 330 } } },
        { kPrinterWithPrice, "123456", "12345678", "1234567890",
            { { "123456", 142 }, { "12345678", 228 }, { "1234567890", 335 } } },
        { kPrinterNoPrice, "2", "10.00", "10.00", { { "2", 272 }, { "10.00", 375 } } },
        { kPrinterNoPrice, "123456789", "1", "12345678901", { { "12345678", 220 }, { "1234567890", 340 } } },
        { kPrinterNoPrice, "12345678", "1", "1", { { "12345678", 216 }, { "1", 407 } } },
        // Bytes, not characters: two Chinese characters are 4 bytes.
        { kPrinterWithPrice, "两个", "1", "1", { { "两个", 158 } } },
    };
    for (const Case& c : cases) {
        ReceiptContent content = sample();
        content.items = { { QStringLiteral("x"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.price),
            QString::fromUtf8(c.amount) } };
        const auto d = draw(content, c.variant);
        for (const auto& [text, x] : c.expected) {
            bool found = false;
            for (const auto& t : d->surface.texts)
                found = found || (t.text == QString::fromUtf8(text) && t.x == x && t.y == 230);
            EXPECT_TRUE(found) << c.quantity << "/" << c.price << "/" << c.amount << ": " << text << " at "
                               << x;
        }
        // Name, quantity, (price,) amount: nothing else on the item's line.
        const auto onLine = std::count_if(d->surface.texts.begin(), d->surface.texts.end(),
            [](const RecordingSurface::Text& t) { return t.y == 230; });
        // A cut value must not spill onto a second text on the row.
        EXPECT_EQ(onLine, c.variant.withUnitPrice ? 4 : 3);
    }
}

TEST(ReceiptLayout, LongNamesTakeALineOfTheirOwn)
{
    struct Case {
        ReceiptVariant variant;
        const char* name;
        int numbersY; // where this item's numbers go
        int nextNameY; // where the next item starts
    };
    // The name shares the numbers' row up to 10 bytes with the price column and up to 15 without
    // it. One byte more moves the numbers 40 lower, and the next item with them. Five Chinese
    // characters are 10 bytes and fit; six are 12 and do not.
    const std::vector<Case> cases = {
        { kPrinterWithPrice, "0123456789", 230, 270 },
        { kPrinterWithPrice, "01234567890", 270, 310 },
        { kPrinterNoPrice, "012345678901234", 230, 270 },
        { kPrinterNoPrice, "0123456789012345", 270, 310 },
        { kPrinterWithPrice, "五个汉字啊", 230, 270 },
        { kPrinterWithPrice, "六个汉字啊呀", 270, 310 },
    };
    for (const Case& c : cases) {
        ReceiptContent content = sample();
        content.items
            = { { QString::fromUtf8(c.name), QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("1") },
                  { QStringLiteral("next"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1") } };
        const auto d = draw(content, c.variant);
        EXPECT_EQ(where(d->surface.find(QString::fromUtf8(c.name))), "0,230") << c.name;
        EXPECT_EQ(d->surface.find(QStringLiteral("7"))->y, c.numbersY) << c.name;
        EXPECT_EQ(d->surface.find(QStringLiteral("next"))->y, c.nextNameY) << c.name;
    }
}

TEST(ReceiptLayout, TotalsFollowTheItems)
{
    ReceiptContent content = sample();
    content.items.assign(
        3, { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("1.00") });
    // Each item takes one 40-unit row. The totals start at 240 + RowOffset, so 360 for three
    // items, and follow every 40 units.
    const auto printer = draw(content, kPrinterWithPrice);
    // Three short items: RowOffset 120.
    const auto& lines = printer->surface.lines;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].y1, 345);
    EXPECT_EQ(lines[4].y1, 530);
    EXPECT_EQ(lines[5].y1, 538);
    const std::vector<std::tuple<const char*, int, int>> printed = {
        { "合计数量:2", 0, 360 },
        { "总额:20.00", 250, 360 },
        { "折后总额:20.00", 0, 400 },
        { "实收现金:50.00", 0, 440 },
        { "找零:30.00", 250, 440 },
        { "收银员:admin", 0, 480 },
        { "付款方式:现金", 250, 480 },
    };
    for (const auto& [text, x, y] : printed)
        EXPECT_EQ(where(printer->surface.find(QString::fromUtf8(text))),
            std::to_string(x) + "," + std::to_string(y))
            << text;
    // The preview uses full-width colons and keeps the payment method's leading spaces; the
    // printer's ASCII-colon form must not appear.
    const auto preview = draw(content, kPreviewWithPrice);
    EXPECT_NE(preview->surface.find(QStringLiteral("合计数量：2")), nullptr);
    EXPECT_NE(preview->surface.find(QStringLiteral("付款方式：  现金")), nullptr);
    EXPECT_EQ(preview->surface.find(QStringLiteral("付款方式:现金")), nullptr);
}

TEST(ReceiptLayout, RemarkAndEndMark)
{
    struct Case {
        QString remark;
        int endY; // relative to OriginY + RowOffset
    };
    // The remark is one text at 40 + 440, the single item's RowOffset plus 440. The one-point end
    // mark is at 450, plus 40 per remark line: two lines give 530, "a\r\n" counts one line (490),
    // and "a\r\n\r\nb" counts three (570).
    const std::vector<Case> cases = {
        { QString(), 450 },
        { QStringLiteral("1.第一行\r\n2.第二行"), 530 },
        { QStringLiteral("a\r\n"), 490 },
        { QStringLiteral("a\r\n\r\nb"), 570 },
    };
    for (const Case& c : cases) {
        ReceiptContent content = sample();
        content.remark = c.remark;
        const auto d = draw(content, kPrinterWithPrice);
        const auto& texts = d->surface.texts;
        ASSERT_GE(texts.size(), 2u);
        const auto& remark = texts[texts.size() - 2];
        EXPECT_EQ(remark.text, c.remark);
        EXPECT_EQ(remark.y, 40 + 440);
        const auto& end = texts.back();
        EXPECT_EQ(end.text, QStringLiteral("."));
        EXPECT_EQ(end.points, 1);
        EXPECT_EQ(end.y, 40 + c.endY) << c.remark.toStdString();
    }
}

TEST(ReceiptLayout, CountRemarkLines)
{
    // Lines are split on CRLF only. A trailing CRLF adds no line, a lone CRLF counts as one, a
    // bare \n is no break, and an empty text has none.
    const std::vector<std::pair<QString, int>> cases = {
        { QString(), 0 },
        { QStringLiteral("a"), 1 },
        { QStringLiteral("a\r\n"), 1 },
        { QStringLiteral("a\r\nb"), 2 },
        { QStringLiteral("\r\n"), 1 },
        { QStringLiteral("a\r\n\r\nb"), 3 },
        { QStringLiteral("a\nb"), 1 },
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(CountRemarkLines(text), count) << text.toStdString();
}

TEST(ReceiptLayout, PrintOffsetMovesEverythingButTheRuleEnds)
{
    PrintOptions options;
    options.printOffset = -20;
    const auto d = draw(sample(), kPrinterWithPrice, options);
    // The offset of −20 shifts every x: the name goes from 192 to 172, the heading from 0 to −20,
    // the quantity from 182 to 162 and the total from 250 to 230.
    EXPECT_EQ(d->surface.find(QStringLiteral("ABCD"))->x, 172);
    EXPECT_EQ(d->surface.find(QStringLiteral("名称"))->x, -20);
    EXPECT_EQ(d->surface.find(QStringLiteral("总额:20.00"))->x, 230);
    EXPECT_EQ(d->surface.find(QStringLiteral("2"))->x, 162);
    // The rules start at the offset but keep their right end at 480.
    for (const auto& line : d->surface.lines) {
        EXPECT_EQ(line.x1, -20);
        EXPECT_EQ(line.x2, 480);
    }
    // The margin is passed to the surface on its own rather than added to x: 0 by default, 30 when
    // set.
    EXPECT_EQ(d->surface.margin, 0);
    options.paperMargin = 30;
    EXPECT_EQ(draw(sample(), kPrinterWithPrice, options)->surface.margin, 30);
}

TEST(ReceiptLayout, LogoGeometryPerTarget)
{
    PrintOptions options;
    options.printLogo = true;
    for (const ReceiptVariant variant : { kPrinterWithPrice, kPreviewNoPrice }) {
        RecordingSurface surface;
        FixedLogo logo;
        LogoGeometry geometry { 50, 60, 70 };
        // The read fails, so the result depends on the target: the printer zeroes the geometry,
        // keeping the name at 10, while the preview keeps the height of 70 it was given, putting
        // the name at 80.
        logo.failing = true;
        DrawReceipt(surface, variant, sample(), options, geometry, logo);
        EXPECT_EQ(logo.reads, 1);
        // The printer starts from 0; the preview keeps the last values read.
        const bool printer = variant.target == ReceiptTarget::Printer;
        EXPECT_EQ(geometry.height, printer ? 0 : 70);
        EXPECT_EQ(surface.find(QStringLiteral("ABCD"))->y, printer ? 10 : 80);
    }
    // No picture: nothing drawn, but the room is kept.
    RecordingSurface surface;
    FixedLogo logo;
    // With a null picture no image is recorded, yet the stored height of 200 still lowers the name
    // to 210.
    logo.hasImage = false;
    LogoGeometry geometry;
    DrawReceipt(surface, kPrinterWithPrice, sample(), options, geometry, logo);
    EXPECT_TRUE(surface.images.empty());
    EXPECT_EQ(surface.find(QStringLiteral("ABCD"))->y, 210);
}

TEST(ReceiptLayout, NothingIsDrawnWhenTheTargetCannotStart)
{
    RecordingSurface surface;
    // When the surface refuses to begin, DrawReceipt returns false and records nothing.
    surface.beginResult = false;
    FixedLogo logo;
    LogoGeometry geometry;
    EXPECT_FALSE(DrawReceipt(surface, kPrinterWithPrice, sample(), {}, geometry, logo));
    EXPECT_TRUE(surface.texts.empty());
    EXPECT_TRUE(surface.lines.empty());
}

// Distances far beyond the paper, stored by an older program or typed before
// they were refused, are held within a bound before they enter the sums: every
// position stays near the paper and the receipt keeps its order top to bottom.
TEST(ReceiptLayout, DistancesFarBeyondThePaperCannotOverflow)
{
    constexpr int kHuge = std::numeric_limits<int>::max();
    constexpr int kTiny = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        int offset, margin;
        LogoGeometry logo;
    };
    const std::vector<Case> cases = {
        { "largest offset and margin", kHuge, kHuge, { 120, 200, 200 } },
        { "smallest offset and margin", kTiny, kTiny, { 120, 200, 200 } },
        { "largest logo", 0, 0, { kHuge, kHuge, kHuge } },
        { "smallest logo", 0, 0, { kTiny, kTiny, kTiny } },
        { "everything largest", kHuge - 1, kHuge, { kHuge, kHuge, kHuge } },
    };
    // Every coordinate must stay within three times the bound; the margin alone is held to the
    // bound itself.
    constexpr int kNear = 3 * kDistanceLimit;
    for (const Case& c : cases) {
        for (ReceiptVariant variant :
            { kPrinterWithPrice, kPrinterNoPrice, kPreviewWithPrice, kPreviewNoPrice }) {
            SCOPED_TRACE(std::string(c.what)
                + (variant.target == ReceiptTarget::Printer ? " printer" : " preview")
                + (variant.withUnitPrice ? " with price" : " without price"));
            PrintOptions options;
            options.printOffset = c.offset;
            options.paperMargin = c.margin;
            options.printLogo = true;
            ReceiptContent content = sample();
            content.remark = QStringLiteral("a\r\nb");
            auto d = std::make_unique<Drawn>();
            d->logo.stored = c.logo;
            DrawReceipt(d->surface, variant, content, options, d->geometry, d->logo);
            // Values are widened to qint64 before abs, because abs of the smallest int does not
            // fit in an int.
            EXPECT_LE(std::abs(qint64(d->surface.margin)), kDistanceLimit);
            for (const auto& t : d->surface.texts) {
                EXPECT_LE(std::abs(qint64(t.x)), kNear) << t.text.toStdString();
                EXPECT_LE(std::abs(qint64(t.y)), kNear) << t.text.toStdString();
            }
            for (const auto& l : d->surface.lines) {
                EXPECT_LE(std::abs(qint64(l.x1)), kNear);
                EXPECT_LE(std::abs(qint64(l.y1)), kNear);
            }
            for (const auto& i : d->surface.images) {
                EXPECT_LE(std::abs(qint64(i.x)), kNear);
                EXPECT_LE(std::abs(qint64(i.width)), kNear);
                EXPECT_LE(std::abs(qint64(i.height)), kNear);
            }
            const auto* name = d->surface.find(content.storeName);
            const auto* end = d->surface.find(QStringLiteral("."));
            ASSERT_TRUE(name && end);
            // Even with clamped values, the name stays above the first item and above the end
            // mark.
            EXPECT_LT(name->y, end->y);
            EXPECT_LT(name->y, d->surface.find(content.items.front().name)->y);
        }
    }
}

namespace {

// The modules of the bars as 1 (bar) and 0 (space).
std::string modulesOf(const QImage& bars)
{
    // Reads row 0 from left to right; a pixel darker than mid grey is a bar module.
    std::string modules;
    for (int x = 0; x < bars.width(); ++x)
        modules += qGray(bars.pixel(x, 0)) < 128 ? '1' : '0';
    return modules;
}

// True when two texts match in everything but y, and the second's y is the first's plus shift.
bool sameText(const RecordingSurface::Text& a, const RecordingSurface::Text& b, int shift)
{
    return a.text == b.text && a.x == b.x && a.y + shift == b.y && a.points == b.points && a.bold == b.bold;
}

} // namespace

TEST(OrderBarcode, EncodesPrintableAsciiAndRefusesTheRest)
{
    struct Case {
        QString text;
        int modules; // 0: no barcode
    };
    // Width is 11 modules per symbol plus 13 for the stop: 10 symbols give 123, 12 give 145. Empty
    // text, non-ASCII characters and a tab yield a null image.
    const std::vector<Case> cases = {
        // Start, six digit pairs, a switch, one digit, check, stop: 10 x 11 + 13.
        { QStringLiteral("1608180000001"), 123 },
        { QStringLiteral("NO0000042"), 112 },
        { QStringLiteral("T123456780000002"), 145 },
        { QString(), 0 },
        { QStringLiteral("单号0000001"), 0 },
        { QStringLiteral("caf\u00e90000001"), 0 },
        { QStringLiteral("A\t0000001"), 0 },
    };
    for (const Case& c : cases) {
        const QImage bars = OrderBarcodeBars(c.text);
        EXPECT_EQ(bars.isNull() ? 0 : bars.width(), c.modules) << c.text.toStdString();
        if (bars.isNull())
            continue;
        EXPECT_EQ(bars.height(), 1);
        // Black bars: every symbol starts with a bar and ends with the stop pattern.
        const std::string modules = modulesOf(bars);
        // A symbol starts with a bar, and the last 13 modules must be the stop pattern.
        EXPECT_EQ(modules.substr(0, 2), "11") << modules;
        EXPECT_EQ(modules.substr(modules.size() - 13), "1100011101011") << modules;
    }
    // The same text always gives the same bars.
    EXPECT_EQ(OrderBarcodeBars(QStringLiteral("NO0000042")), OrderBarcodeBars(QStringLiteral("NO0000042")));
}

// The barcode stands under the order number, centred on the layout's 48 mm,
// and everything after the number moves down by 10 mm, nothing else changes.
TEST(ReceiptLayout, OrderBarcodeUnderTheNumberMovesTheRestDown)
{
    struct Case {
        ReceiptVariant variant;
        bool logo;
        int offset;
    };
    const std::vector<Case> cases = {
        { kPrinterWithPrice, false, 0 },
        { kPrinterNoPrice, true, 0 },
        { kPreviewWithPrice, true, 0 },
        { kPreviewNoPrice, false, 0 },
        { kPrinterWithPrice, false, -20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant.target == ReceiptTarget::Printer ? "printer" : "preview")
            + (c.variant.withUnitPrice ? " with price" : " without price") + (c.logo ? " logo" : "")
            + " offset " + std::to_string(c.offset));
        ReceiptContent content = sample();
        content.orderNumber = QStringLiteral("1608180000001");
        content.remark = QStringLiteral("a\r\nb");
        PrintOptions options;
        options.printLogo = c.logo;
        options.printOffset = c.offset;
        const auto off = draw(content, c.variant, options);
        options.printOrderBarcode = true;
        const auto on = draw(content, c.variant, options);

        ASSERT_EQ(on->surface.images.size(), off->surface.images.size() + 1);
        const auto& bars = on->surface.images.back();
        // originY is taken from the drawing without the barcode: the name's y less 10.
        const int originY = off->surface.find(QStringLiteral("ABCD"))->y - 10;
        // 123 modules of 0.33 mm, with room for the quiet zones.
        EXPECT_EQ(std::make_tuple(bars.x, bars.y, bars.width, bars.height),
            std::make_tuple(c.offset + 37, originY + 120, 405, 80));

        // Same texts and lines; those below the order number 100 units lower.
        const auto& before = off->surface.texts;
        const auto& after = on->surface.texts;
        ASSERT_EQ(before.size(), after.size());
        const int numberY = originY + 80;
        for (size_t i = 0; i < before.size(); ++i) {
            // The comparison is strictly below the number, so the number's own row keeps its
            // place; all later rows move down by 100.
            const int shift = before[i].y > numberY ? 100 : 0;
            EXPECT_TRUE(sameText(before[i], after[i], shift))
                << before[i].text.toStdString() << " at " << before[i].y << " -> " << after[i].y;
        }
        ASSERT_EQ(off->surface.lines.size(), on->surface.lines.size());
        for (size_t i = 0; i < off->surface.lines.size(); ++i) {
            const auto& a = off->surface.lines[i];
            const auto& b = on->surface.lines[i];
            const int shift = a.y1 > numberY ? 100 : 0;
            EXPECT_EQ(std::make_tuple(a.x1, a.y1 + shift, a.x2, a.y2 + shift),
                std::make_tuple(b.x1, b.y1, b.x2, b.y2));
        }
        // The time, the first text below, starts under the bars.
        const auto time = std::find_if(after.begin(), after.end(),
            [](const RecordingSurface::Text& t) { return t.text.startsWith(QStringLiteral("时间：")); });
        ASSERT_NE(time, after.end());
        // The time moves from originY + 120 to 220, below the bars' end at originY + 200.
        EXPECT_EQ(time->y, originY + 220);
        EXPECT_GT(time->y, bars.y + bars.height);
    }
}

// A number without a barcode (one Code 128 cannot carry as typed keys, or too
// long for the paper) leaves the receipt exactly as without the switch; a long
// one that fits with narrower modules gets them, never below 0.25 mm.
TEST(ReceiptLayout, OrderBarcodeWidthAndNumbersWithoutOne)
{
    struct Case {
        const char* number;
        int width; // 0: no barcode
    };
    // The module is the widest of 0.33, 0.31, 0.29, 0.27 and 0.25 mm at which the symbol plus 10
    // quiet modules on each side fits 480 units. 145 modules plus 20 take 478.5 units at 2.9 but
    // 511.5 at 3.1, so the width is 145 × 2.9, giving 420. 178 + 20 modules at 2.5 take 495 and
    // are refused.
    const std::vector<Case> cases = {
        { "0000000000001", 405 }, // 123 modules of 0.33 mm
        { "ABCD0000001", 415 }, // 134 modules of 0.31 mm
        { "T123456780000002", 420 }, // 145 modules of 0.29 mm
        { "ABCDEF0000001", 421 }, // 156 modules of 0.27 mm
        { "ABCDEFGH0000001", 0 }, // 178 modules: 0.25 mm would need 49.5 mm
        { "单号0000001", 0 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        ReceiptContent content = sample();
        content.orderNumber = QString::fromUtf8(c.number);
        const QImage bars = OrderBarcodeBars(content.orderNumber);
        PrintOptions options;
        options.printOrderBarcode = true;
        const auto on = draw(content, kPrinterWithPrice, options);
        const auto off = draw(content, kPrinterWithPrice);
        if (c.width == 0) {
            EXPECT_TRUE(on->surface.images.empty()) << c.number;
            // Without a barcode the receipt is unchanged: no image, the same texts, and headings
            // still at 180.
            EXPECT_EQ(on->surface.texts.size(), off->surface.texts.size());
            EXPECT_EQ(where(on->surface.find(QStringLiteral("名称"))), "0,180") << c.number;
            continue;
        }
        ASSERT_EQ(on->surface.images.size(), 1u) << c.number;
        const auto& image = on->surface.images[0];
        EXPECT_EQ(image.width, c.width) << c.number << " has " << bars.width() << " modules";
        // Modules from 0.25 to 0.33 mm, and room for 10 quiet modules each side.
        EXPECT_GE(image.width * 10, bars.width() * 25) << c.number;
        EXPECT_LE(image.width * 10, bars.width() * 33) << c.number;
        // At least 10 module widths before the bars and at least 10 after them within 480,
        // multiplied through by the module count.
        EXPECT_GE(image.x * bars.width(), 10 * image.width) << c.number;
        EXPECT_LE((image.x + image.width) * bars.width() + 10 * image.width, 480 * bars.width()) << c.number;
        // The barcode's 100 units push the headings from 180 to 280.
        EXPECT_EQ(where(on->surface.find(QStringLiteral("名称"))), "0,280") << c.number;
    }
}
