/*
 * Reads and writes the shop's settings in the table 配置文件, sending four printer-related columns to
 * the till's own INI settings file when the connection names one. Column names are checked against
 * a fixed set before they are placed in SQL text, because names cannot be bound as parameters.
 * Reads go through readColumnRows, which prefers a till-kept value and otherwise selects just the
 * one column. The typed readers wrap it and tell the user when the query fails. Writes go through
 * writeValue, which chooses between the till file and an UPDATE of row ID 1.
 */
#include "store/Config.h"

#include "common/Numbers.h"
#include "platform/Prompter.h"

#include <QSet>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace tillora {

namespace {

const QSet<QString>& columns()
{
    // A function-local static, built once on first use; it is also the whitelist that keeps any
    // other name out of the SQL.
    static const QSet<QString> names = {
        QStringLiteral("店名"),
        QStringLiteral("全局单号格式"),
        QStringLiteral("单号格式"),
        QStringLiteral("备注"),
        QStringLiteral("客户"),
        QStringLiteral("电话"),
        QStringLiteral("折扣"),
        QStringLiteral("付款方式的选中"),
        QStringLiteral("保存销售记录"),
        QStringLiteral("显示打印完毕"),
        QStringLiteral("提示再次打印"),
        QStringLiteral("打印单价"),
        QStringLiteral("纸张边距"),
        QStringLiteral("打印偏差"),
        QStringLiteral("用户登录"),
        QStringLiteral("直接登录"),
        QStringLiteral("logo高度"),
        QStringLiteral("logo宽度"),
        QStringLiteral("logo偏差"),
        QStringLiteral("是否打印logo"),
        QStringLiteral("logo"),
        QStringLiteral("打印条码"),
        QStringLiteral("开钱箱"),
    };
    return names;
}

// Where several tills share the database, these belong to each till's own
// printer and paper and are kept in the till's settings file.
bool keptByTill(const QString& column)
{
    return column == QStringLiteral("纸张边距") || column == QStringLiteral("打印偏差")
        || column == QStringLiteral("logo偏差") || column == QStringLiteral("开钱箱");
}

QString tillKey(const QString& column)
{
    // "/" is a group separator in QSettings, so these keys land in the INI group "till", for
    // example "till/开钱箱".
    return QStringLiteral("till/") + column;
}

} // namespace

Config::Config(Connection& db, Prompter& prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

bool Config::isColumn(const QString& column)
{
    return columns().contains(column);
}

// One column of the first row; std::nullopt when the query fails. Only the
// column asked for is read: the row also holds the logo picture. A name that
// is no column gives no rows.
std::optional<Rows> Config::readColumnRows(const QString& column, const QString& where)
{
    // An unknown name gives empty rows rather than nullopt, so callers see an empty value and no
    // query failure.
    if (!isColumn(column))
        return Rows();
    if (auto kept = readTillValue(column))
        return kept;
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // where is inserted as text: "ID=1" for column logo gives "SELECT logo FROM 配置文件 WHERE ID=1
    // LIMIT 1".
    return m_db.query(QStringLiteral("SELECT %1 FROM 配置文件%2 LIMIT 1").arg(column, condition));
}

std::optional<QString> Config::readColumn(const QString& column, const QString& where)
{
    const auto rows = readColumnRows(column, where);
    if (!rows)
        return std::nullopt;
    // No row reads as empty text, which callers can tell apart from a failed query (nullopt).
    return rows->empty() ? QString() : rows->front().text(1);
}

QString Config::readText(const QString& column)
{
    const std::optional<QString> text = readColumn(column, QString());
    if (!text)
        m_prompter.info(QStringLiteral("查询失败！"));
    return text.value_or(QString());
}

bool Config::readYesNo(const QString& column)
{
    return readText(column) == yes();
}

int distanceFromText(const QString& text)
{
    // trunc drops the fraction toward zero: "12.7" gives 12 and "-3.9" gives -3. A NaN gives 0,
    // and anything beyond the limit is clamped to ±kDistanceLimit.
    const double value = std::trunc(numberFromText(text));
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(-kDistanceLimit), double(kDistanceLimit)));
}

bool distanceInRange(const QString& text)
{
    const double value = std::trunc(numberFromText(text));
    // NaN counts as in range, matching distanceFromText, which turns it into 0 instead of refusing
    // it.
    return std::isnan(value) || std::abs(value) <= kDistanceLimit;
}

QString distanceRangeHint()
{
    return QStringLiteral("超出范围，请输入%1到%2之间的数！").arg(-kDistanceLimit).arg(kDistanceLimit);
}

int Config::readDistance(const QString& column)
{
    return distanceFromText(readDistanceText(column));
}

QString Config::readDistanceText(const QString& column)
{
    const std::optional<QString> text = readColumn(column, QString());
    if (!text)
        m_prompter.info(QStringLiteral("查询失败！"));
    // After a failed query the text falls back to no(), so readDistance still gets a value to
    // parse.
    return text.value_or(no());
}

bool Config::readPrintLogo()
{
    const std::optional<QString> text = readColumn(QStringLiteral("是否打印logo"), QStringLiteral("ID=1"));
    if (!text) {
        // A failed read is shown as an error box rather than the plain info prompt, and the logo
        // is then not printed.
        m_prompter.message(
            QStringLiteral("logo数据打开失败！"), Prompter::defaultTitle(), Prompter::Icon::Error, nullptr);
        return false;
    }
    return *text == yes();
}

// The till's own value; nothing when the database keeps it, or when this till
// has not set it yet and the shop's value holds.
std::optional<Rows> Config::readTillValue(const QString& column)
{
    const QString file = m_db.tillSettingsFile();
    // Without a till settings file, or for a column the shop keeps, the database value holds.
    if (file.isEmpty() || !keptByTill(column))
        return std::nullopt;
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(tillKey(column));
    if (!value.isValid())
        return std::nullopt;
    Rows rows;
    // The result is a one-row result shaped like a query's, with the column name and the value, so
    // callers read it the same way.
    rows.emplace_back(std::make_shared<const QStringList>(QStringList { column }), QVariantList { value });
    return rows;
}

bool Config::writeTillValue(const QString& column, const QVariant& value)
{
    // The logo position is a whole number, as its column would insist.
    if (column == QStringLiteral("logo偏差") && value.typeId() != QMetaType::Int)
        return false;
    QSettings settings(m_db.tillSettingsFile(), QSettings::IniFormat);
    settings.setValue(tillKey(column), value.toString());
    // sync writes the file now, so status() reports whether the write reached it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool Config::writeValue(const QString& column, const QVariant& value)
{
    if (!isColumn(column))
        return false;
    // This is the same test readTillValue makes, so a value is read back from wherever it was
    // written.
    if (!m_db.tillSettingsFile().isEmpty() && keptByTill(column))
        return writeTillValue(column, value);
    // The column is validated above and the value is bound, so only the checked name enters the
    // SQL text.
    return m_db.exec(QStringLiteral("UPDATE 配置文件 SET %1 = ? WHERE ID = 1").arg(column), { value });
}

bool Config::writeText(const QString& column, const QString& value)
{
    return writeValue(column, value);
}

std::optional<ShopDetails> Config::readShopDetails()
{
    const auto rows = m_db.query(QStringLiteral("SELECT 店名, 备注 FROM 配置文件 LIMIT 1"));
    if (!rows)
        return std::nullopt;
    ShopDetails details;
    if (!rows->empty()) {
        details.found = true;
        details.name = rows->front().text(QStringLiteral("店名"));
        details.remark = rows->front().text(QStringLiteral("备注"));
    }
    return details;
}

bool Config::writeShopDetails(const QString& name, const QString& remark)
{
    return m_db.exec(QStringLiteral("UPDATE 配置文件 SET 店名=?, 备注=? WHERE ID=1"), { name, remark });
}

bool Config::writeOrderNumberMode(int mode)
{
    // Unlike the other writes, this one has no WHERE and sets every row of the table.
    return m_db.exec(QStringLiteral("UPDATE 配置文件 SET 全局单号格式 = ?"), { QString::number(mode) });
}

std::optional<QByteArray> Config::readLogo()
{
    const auto rows = readColumnRows(QStringLiteral("logo"), QStringLiteral("ID=1"));
    if (!rows)
        return std::nullopt;
    return rows->empty() ? QByteArray() : rows->front().bytes(1);
}

bool Config::writeLogo(const QByteArray& picture)
{
    return writeValue(QStringLiteral("logo"), picture);
}

bool Config::readLogoNumber(const QString& column, int& value)
{
    const auto rows = readColumnRows(column, QStringLiteral("ID=1"));
    if (!rows)
        return false;
    // When there is no row, value is left as the caller set it, and true is still returned because
    // the query itself succeeded.
    if (!rows->empty())
        value = int(rows->front().integer(1));
    return true;
}

bool Config::writeLogoNumber(const QString& column, const QString& text)
{
    // The logo columns hold whole numbers only, read back as 32-bit numbers: any
    // other text is refused here, whatever the engine's column would take.
    bool ok = false;
    // "12" writes 12; "1.5" or "abc" fails toInt, so nothing is written and false is returned.
    const int number = text.toInt(&ok);
    return ok && writeValue(column, number);
}

} // namespace tillora
