/*
 * Times the printing of a ten-line receipt to a network thermal printer played by a loopback
 * listener, at 58 mm and 80 mm widths. For each width it writes the printer settings into a
 * scratch tillora.conf. Each run then times rendering and encoding the raster on its own, and the
 * full ReceiptPrinter path that reads that file and sends the job.
 */
#include "ThermalBench.h"

#include "Stats.h"
#include "platform/Printers.h"
#include "receipt/EscPos.h"
#include "receipt/ReceiptPrinter.h"
#include "support/EscPosListener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace tillora;

namespace bench {

namespace {

// A logo source that leaves the geometry untouched and returns a null image, so the timings
// include no logo image.
class NoLogo final : public LogoSource {
public:
    void readGeometry(LogoGeometry&) override { }
    QImage loadImage() override { return {}; }
};

ReceiptContent tenLineSale()
{
    ReceiptContent content;
    content.storeName = QStringLiteral("便利店");
    content.orderNumber = QStringLiteral("202401010001");
    content.time = QStringLiteral("2024-01-01 12:00:00");
    for (int i = 0; i < 10; ++i)
        content.items.push_back({ QStringLiteral("商品%1-矿泉水").arg(i), QStringLiteral("2"),
            QStringLiteral("1.5"), QStringLiteral("3") });
    content.totalQuantity = QStringLiteral("20");
    content.totalAmount = QStringLiteral("30");
    content.discountedTotal = QStringLiteral("30");
    content.cashReceived = QStringLiteral("50");
    content.change = QStringLiteral("20");
    content.cashier = QStringLiteral("admin");
    content.paymentMethod = QStringLiteral("现金");
    content.remark = QStringLiteral("谢谢惠顾");
    return content;
}

} // namespace

void runThermal()
{
    std::printf("thermal receipt printer (ESC/POS raster over loopback TCP), a sale of 10 lines\n");
    // The tests' receipt printer on a loopback port, reading all it is sent.
    test::EscPosListener printer;
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("tillora.conf"));
    CupsPrinters cups;
    NoLogo logo;
    const ReceiptContent content = tenLineSale();
    PrintOptions options;
    options.printUnitPrice = true;
    constexpr int kRuns = 50;
    for (const int width : { ThermalPrinter::kDots58mm, ThermalPrinter::kDots80mm }) {
        // Points the receipt printer at the listener's port with this width; ReceiptPrinter reads
        // the settings from this same file on each send.
        ThermalPrinter::write(file,
            { ThermalPrinter::Kind::Network, QStringLiteral("127.0.0.1:%1").arg(printer.port()), width });
        std::vector<double> render;
        std::vector<double> whole;
        qsizetype bytes = 0;
        for (int i = 0; i < kRuns; ++i) {
            // A fresh geometry for each run, filled by renderReceipt and then passed to print.
            LogoGeometry geometry;
            QElapsedTimer timer;
            timer.start();
            const QImage image = EscPos::renderReceipt(width, content, options, geometry, logo);
            // Byte count of the encoded job; the last run's count is printed for each width.
            bytes = EscPos::receiptJob(image).size();
            render.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            // Constructed inside the timed span, so reading the settings file counts toward the
            // whole figure.
            ReceiptPrinter sender(cups, file);
            if (!sender.print(content, options, geometry, logo, QStringLiteral("bench"))) {
                std::printf("  printing failed: %s\n", qPrintable(sender.problem()));
                // Any failed send ends the whole bench, including the remaining width.
                return;
            }
            whole.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  %d dots wide, %lld bytes per receipt\n", width, static_cast<long long>(bytes));
        printRow("render and encode", summarize(render));
        printRow("render, encode and send to the printer", summarize(whole));
    }
}

} // namespace bench
