// Puts the database file under a new shop key over and over until it is
// killed, so that a test can kill it at any moment of a key change.
//   key-changer DB KEYFILE SETTINGS
// Prints one line after each finished change.
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tillora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString path = args.at(1);
    const ShopKey keyFile(args.at(2));
    const QString settingsFile = args.at(3);
    for (int n = 1;; ++n) {
        Database db;
        if (!keyFile.open(db, path)) {
            std::fprintf(stderr, "the file opens with no key of the key file\n");
            return 1;
        }
        const KeyChangeOutcome outcome = changeShopKey(db, ShopKey::generate(), keyFile, settingsFile);
        if (!outcome.changed) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
            return 3;
        }
        std::printf("changed %d\n", n);
        std::fflush(stdout);
    }
}
