#include "ThermalBench.h"

#include "Stats.h"
#include "platform/Printers.h"
#include "receipt/EscPos.h"
#include "receipt/ReceiptPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tillora;

namespace bench {

namespace {

// A receipt printer on a loopback port that reads everything it is sent.
class LoopbackPrinter {
public:
    LoopbackPrinter()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::thread([this] {
            char buffer[65536];
            for (;;) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client < 0)
                    return;
                while (::read(client, buffer, sizeof buffer) > 0) { }
                ::close(client);
            }
        });
    }
    ~LoopbackPrinter()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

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
    LoopbackPrinter printer;
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("tillora.conf"));
    CupsPrinters cups;
    NoLogo logo;
    const ReceiptContent content = tenLineSale();
    PrintOptions options;
    options.printUnitPrice = true;
    constexpr int kRuns = 50;
    for (const int width : { ThermalPrinter::kDots58mm, ThermalPrinter::kDots80mm }) {
        ThermalPrinter::write(file,
            { ThermalPrinter::Kind::Network, QStringLiteral("127.0.0.1:%1").arg(printer.port()), width });
        std::vector<double> render;
        std::vector<double> whole;
        qsizetype bytes = 0;
        for (int i = 0; i < kRuns; ++i) {
            LogoGeometry geometry;
            QElapsedTimer timer;
            timer.start();
            const QImage image = EscPos::renderReceipt(width, content, options, geometry, logo);
            bytes = EscPos::receiptJob(image).size();
            render.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            ReceiptPrinter sender(cups, file);
            if (!sender.print(content, options, geometry, logo, QStringLiteral("bench"))) {
                std::printf("  printing failed: %s\n", qPrintable(sender.problem()));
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
