#pragma once

#include "store/Connection.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tillora {

class Prompter;

// The shop's name and the remark printed under each receipt.
struct ShopDetails {
    // False when the record has no row; the texts are then empty.
    bool found = false;
    QString name;
    QString remark;
};

// Reads and writes the one row of 配置文件. The readers of texts, yes/no
// switches and distances report a failed query themselves and return the empty
// text, false or 0, as their callers expect; every other operation returns the
// failure and leaves the message to the caller.
class Config {
public:
    Config(Connection& db, Prompter& prompter);

    static QString yes() { return QStringLiteral("真"); }
    static QString no() { return QStringLiteral("假"); }
    static QString yesNo(bool value) { return value ? yes() : no(); }

    // The column's text from the first row; "查询失败！" and "" on failure.
    QString readText(const QString& column);
    // True exactly when the column holds "真"; "查询失败！" and false on failure.
    bool readYesNo(const QString& column);
    // 纸张边距 and 打印偏差 as whole numbers: the text read as a number and cut
    // toward zero; a failed read or a text that is no number gives 0.
    int readDistance(const QString& column);
    // A distance as stored, for its edit box; "假" after a failed query.
    QString readDistanceText(const QString& column);
    // 是否打印logo through the logo reader; "logo数据打开失败！" on failure.
    bool readPrintLogo();

    // One UPDATE of the row with ID 1; false on failure (the caller shows its own message).
    bool writeText(const QString& column, const QString& value);
    bool writeYesNo(const QString& column, bool value) { return writeText(column, yesNo(value)); }

    // The shop's name and remark; nothing when the query fails.
    std::optional<ShopDetails> readShopDetails();
    bool writeShopDetails(const QString& name, const QString& remark);

    // The numbering mode ("1" a fixed prefix, "2" the date), written to every
    // row of the record, which has one.
    bool writeOrderNumberMode(int mode);

    // The logo picture's bytes as stored; no bytes when the record has no row,
    // nothing when the query fails.
    std::optional<QByteArray> readLogo();
    bool writeLogo(const QByteArray& picture);
    // A logo position or size (logo偏差, logo高度, logo宽度): false when the
    // query fails; value stays as it is when the record has no row.
    bool readLogoNumber(const QString& column, int& value);
    // Stores a typed logo position or size. A whole number in the 32-bit range
    // is stored as that number; any other text ("abc", "2.5", a number beyond
    // the range) is refused by the column and gives false, instead of being
    // stored as something else.
    bool writeLogoNumber(const QString& column, const QString& text);

    // Whether column names one of the record's columns.
    static bool isColumn(const QString& column);

private:
    std::optional<Rows> readColumnRows(const QString& column, const QString& where);
    std::optional<QString> readColumn(const QString& column, const QString& where);
    bool writeValue(const QString& column, const QVariant& value);
    std::optional<Rows> readTillValue(const QString& column);
    bool writeTillValue(const QString& column, const QVariant& value);

    Connection& m_db;
    Prompter& m_prompter;
};

// The farthest, either way, that a receipt distance (margin, offset, logo
// position and size, in 0.1 mm) may reach: a metre, far beyond any paper, and
// small enough that the receipt layout's sums of positions stay in range.
constexpr int kDistanceLimit = 9999;

// A distance text as the program uses it: the number it starts with, cut toward
// zero and held within kDistanceLimit either way.
int distanceFromText(const QString& text);

// Whether a typed distance is within kDistanceLimit either way. A text that is
// no number counts as 0, as the program uses it, and so is within.
bool distanceInRange(const QString& text);

// The end of the message that refuses a distance out of range, after the
// setting's name: "超出范围，请输入-9999到9999之间的数！".
QString distanceRangeHint();

} // namespace tillora
