#pragma once

#include "store/Connection.h"
#include "store/Schema.h"

#include <QCryptographicHash>
#include <QString>
#include <map>

namespace tillora::test {

// What a table holds, row by row in ID order, every column that both engines
// have: its row count, its IDs and a digest of all values, so that two
// databases can be compared table by table without holding either in memory.
struct TableContents {
    qint64 rows = 0;
    QList<qint64> ids;
    QByteArray digest;
    bool operator==(const TableContents&) const = default;
};

// The columns compared: every column of the program's tables.
inline const std::map<QString, QStringList>& comparedColumns()
{
    static const std::map<QString, QStringList> columns = {
        { QStringLiteral("用户登录"), QStringLiteral("ID 用户名 权限 密码").split(' ') },
        { QStringLiteral("配置文件"),
            QStringLiteral("ID 店名 全局单号格式 单号格式 备注 客户 电话 折扣 付款方式的选中 保存销售记录 "
                           "显示打印完毕 提示再次打印 打印单价 纸张边距 打印偏差 用户登录 直接登录 logo高度 "
                           "logo宽度 logo偏差 是否打印logo logo")
                .split(' ') },
        { QStringLiteral("商品名称"), QStringLiteral("ID 名称 单价").split(' ') },
        { QStringLiteral("客户资料"), QStringLiteral("ID 姓名 电话").split(' ') },
        { QStringLiteral("付款方式"), QStringLiteral("ID 方式").split(' ') },
        { QStringLiteral("销售记录"),
            QStringLiteral("ID 销售票号 销售时间 数量 金额 收银员 备注 收银台").split(' ') },
        { QStringLiteral("销售详情"), QStringLiteral("ID 关联 名称 数量 单价 金额 折后 备注").split(' ') },
    };
    return columns;
}

// tillColumn false: 销售记录 is compared without 收银台 (a file made before it).
inline std::map<QString, TableContents> contentsOf(Connection& db, bool tillColumn = true)
{
    std::map<QString, TableContents> out;
    for (const QString& table : Schema::tableNames()) {
        QStringList columns = comparedColumns().at(table);
        if (!tillColumn)
            columns.removeAll(QStringLiteral("收银台"));
        TableContents contents;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 after = -1;
        for (;;) {
            const auto rows = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE ID > ? ORDER BY ID LIMIT 5000")
                                           .arg(columns.join(QStringLiteral(", ")), table),
                { after });
            if (!rows) {
                contents.digest = "query failed: " + db.lastError().toUtf8();
                break;
            }
            if (rows->empty())
                break;
            for (const Row& row : *rows) {
                ++contents.rows;
                contents.ids << row.integer(1);
                for (int c = 1; c <= columns.size(); ++c) {
                    const QVariant value = row.value(c);
                    hash.addData(value.isNull()                       ? QByteArrayLiteral("<null>")
                            : value.typeId() == QMetaType::QByteArray ? value.toByteArray().toHex()
                                                                      : value.toString().toUtf8());
                    hash.addData(QByteArrayLiteral("\x1f"));
                }
            }
            after = rows->back().integer(1);
        }
        if (contents.digest.isEmpty())
            contents.digest = hash.result();
        out[table] = contents;
    }
    return out;
}

} // namespace tillora::test
