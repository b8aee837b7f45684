// Takes backups or restores them over and over until it is killed, so that a
// test can kill it at any moment of the work.
//   backup-worker backup  DB FOLDER
//   backup-worker restore DB FOLDER FILE...   (restores each FILE in turn)
#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace tillora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString mode = args.at(1);
    const QString path = args.at(2);
    const BackupSettings settings { args.at(3), 3 };
    Database db;
    if (!db.open(path, QString::fromLatin1(kDatabasePassword)))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        if (mode == QLatin1String("backup")) {
            AutoBackup backup(db, settings);
            backup.setPagesPerStep(2);
            if (!backup.runToEnd(QDateTime::currentDateTime().addSecs(n)))
                return 3;
        } else {
            const QStringList files = args.mid(4);
            if (files.isEmpty())
                return 2;
            const RestoreOutcome outcome = restoreDatabase(
                db, files.at(n % files.size()), settings, QDateTime::currentDateTime().addSecs(n));
            if (!outcome.restored || !db.open(path, QString::fromLatin1(kDatabasePassword)))
                return 4;
        }
    }
}
