#include "RekeyBench.h"

#include "LargeDatabase.h"
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

namespace {

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The change as the key window makes it: the live file open, the key file and
// tillora.conf in the scratch folder rather than the user's own. Returns the
// new key, empty on failure.
QString changeKey(const QString& path, const QString& folder, double* seconds)
{
    tillora::Database live;
    if (!live.open(path, QString::fromLatin1(tillora::kDatabasePassword)))
        return {};
    const QString key = tillora::ShopKey::generate();
    const tillora::ShopKey keyFile(QDir(folder).filePath(QStringLiteral("key/shop.key")));
    QElapsedTimer timer;
    timer.start();
    const tillora::KeyChangeOutcome outcome
        = tillora::changeShopKey(live, key, keyFile, QDir(folder).filePath(QStringLiteral("tillora.conf")));
    *seconds = secondsSince(timer);
    if (!outcome.changed)
        std::printf("  %s\n", qPrintable(outcome.message));
    return outcome.changed ? key : QString();
}

bool isSound(const QString& path, const QString& key)
{
    tillora::Database db;
    if (!db.open(path, key))
        return false;
    const auto check = db.query(QStringLiteral("PRAGMA integrity_check"));
    return check && check->size() == 1u && check->front().text(1) == QLatin1String("ok");
}

struct Parts {
    bool ok = false;
    double copy = 0;
    double rekeyAndCheck = 0;
    double check = 0;
};

// The change's two costly parts apart, on a scratch copy of the file: the
// synced byte copy, then re-keying it and checking it under the new key; and
// the check alone, once more on the re-keyed copy.
Parts timeParts(const QString& path, const QString& key)
{
    Parts parts;
    const QString scratch = tillora::TemporaryFiles::besideTarget(path);
    QElapsedTimer timer;
    timer.start();
    bool diskFull = false;
    const bool copied = tillora::TemporaryFiles::copyAndSync(path, scratch, &diskFull);
    parts.copy = secondsSince(timer);
    const QString newKey = tillora::ShopKey::generate();
    timer.restart();
    parts.ok = copied && tillora::rekeyFile(scratch, key, newKey);
    parts.rekeyAndCheck = secondsSince(timer);
    timer.restart();
    parts.ok = parts.ok && isSound(scratch, newKey);
    parts.check = secondsSince(timer);
    tillora::TemporaryFiles::removeWithJournal(scratch);
    return parts;
}

} // namespace

void runRekey()
{
    std::printf("rekey\n");
    QTemporaryDir dir;
    const QString path = writeLargeDatabaseIn(dir.path());
    if (path.isEmpty())
        return;
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    double whole = 0;
    const QString key = changeKey(path, dir.path(), &whole);
    if (key.isEmpty())
        return;
    const Parts parts = timeParts(path, key);
    std::printf("  rekey: %.0f MB file changed to a new shop key in %.1f s; apart: synced copy %.1f s, "
                "re-key and check %.1f s (the check alone %.1f s)%s\n",
        megabytes, whole, parts.copy, parts.rekeyAndCheck, parts.check, parts.ok ? "" : " FAILED");
}

} // namespace bench
