// One till on the shop's server: saves COUNT sales as fast as it can and ends.
//
//     till-process CONNINFO TILL COUNT
//
// Each sale has 1 to 10 lines of quantity 1 and a remark "TILL#K lines=N" that
// names it among all sales of all tills. It is offered under the number that
// follows the last one this till stored (order numbers "<yymmdd><7 digits>")
// and takes the next free one where another till was quicker. A save that
// fails is tried again after a moment, as a cashier presses save again, until
// it succeeds. Each stored sale is reported on its own line:
//
//     saved ID NUMBER LINES
#include "sales/SaleStore.h"
#include "store/ServerConnection.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

using namespace tillora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString till = QString::fromUtf8(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    ServerConnection db;
    if (!db.open(QString::fromUtf8(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString prefix = now.toString(QStringLiteral("yyMMdd"));
    qint64 next = 1;
    for (int k = 1; k <= count; ++k) {
        Sale sale;
        const int lines = 1 + int(QRandomGenerator::global()->bounded(10));
        for (int i = 0; i < lines; ++i)
            sale.add(
                { QStringLiteral("商品%1").arg(i), QStringLiteral("1"), QStringLiteral("2.5"), false, {} });
        const SaleRecord record { prefix + QStringLiteral("%1").arg(next, 7, 10, QLatin1Char('0')), now,
            sale.totalQuantity(), sale.totalAmount(), QStringLiteral("admin"),
            QStringLiteral("%1#%2 lines=%3").arg(till).arg(k).arg(lines), sale.lines(), till, true, {}, {},
            {} };
        QString stored;
        qint64 id = 0;
        while ((id = storeSale(db, record, &stored)) == 0) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(db.lastError()));
            QThread::msleep(50);
        }
        std::printf("saved %lld %s %d\n", static_cast<long long>(id), qPrintable(stored), lines);
        std::fflush(stdout);
        next = stored.right(7).toLongLong() + 1;
    }
    return 0;
}
