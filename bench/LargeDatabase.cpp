/*
 * Builds the large benchmark file. The template database is written, opened and upgraded, then
 * filled by one SQL script in a single transaction. writeLargeDatabaseIn wraps this: it places the
 * file as HH.mdb in a folder and prints its size and the time taken.
 */
#include "LargeDatabase.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/TemplateDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace bench {

namespace {

// The sales replace the template's, written by the engine itself in one
// transaction.
QString fillScript()
{
    return QStringLiteral("BEGIN; DELETE FROM 销售详情; DELETE FROM 销售记录;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
        + QString::number(kLargeSales)
        + QStringLiteral(") INSERT INTO 销售记录 (ID, 销售票号, 销售时间, 数量, 金额, 收银员, 备注, 收银台) "
                         "SELECT i, printf('%013d', i), "
                         "strftime('%Y-%m-%d %H:%M:%S', 1700000000 + i * 30, 'unixepoch'), '3', "
                         "printf('%d.50', i % 500), 'admin', '谢谢惠顾，欢迎下次光临', '收银台1' FROM n;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
        + QString::number(kLargeSales * 3)
        + QStringLiteral(
            ") INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
            "SELECT (i + 2) / 3, printf('商品%d', i % 2000), '1', '12.50', '12.50', '12.50', '' FROM n;"
            "COMMIT;");
}

} // namespace

bool writeLargeDatabase(const QString& path, QString* error)
{
    const QString password = QString::fromLatin1(tillora::kDatabasePassword);
    if (!tillora::writeTemplateDatabase(path, password)) {
        *error = QStringLiteral("no template database");
        return false;
    }
    tillora::Database db;
    if (!db.open(path, password)) {
        *error = QStringLiteral("cannot open ") + path;
        return false;
    }
    // The upgrade runs before the fill, so the inserts go into the upgraded tables.
    tillora::Schema::upgrade(db);
    if (!db.execScript(fillScript())) {
        *error = QStringLiteral("filling failed: ") + db.lastError();
        return false;
    }
    return true;
}

QString writeLargeDatabaseIn(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("HH.mdb"));
    QElapsedTimer fill;
    fill.start();
    QString error;
    if (!writeLargeDatabase(path, &error)) {
        std::printf("  %s\n", qPrintable(error));
        return {};
    }
    std::printf("  file of %d sales: %.0f MB, written in %.1f s\n", kLargeSales,
        double(QFileInfo(path).size()) / 1e6, double(fill.elapsed()) / 1e3);
    return path;
}

} // namespace bench
