#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tillora {

class Connection;

// One saved sale as the records list shows it: the texts of 销售记录.
struct SavedSale {
    qint64 id = 0;
    QString orderNumber; // 销售票号
    QString time; // 销售时间 as stored, "YYYY-MM-DD HH:MM:SS"
    QString quantity;
    QString amount;
    QString cashier;
    QString remark;
    QString till; // 收银台, the till that stored it
};

// One line of a saved sale: the texts of 销售详情.
struct SavedSaleLine {
    qint64 id = 0;
    qint64 recordId = 0; // 关联, the sale it belongs to
    QString name;
    QString quantity;
    QString unitPrice;
    QString amount;
    QString discounted;
    QString remark;
};

// The query window's criteria. The range runs from midnight of firstDay to the
// moment end. Fuzzy lists a record of the range when any of the typed texts is
// contained in its column (an empty text is left out); exact lists it when all
// three equal its columns, the cashier without regard to letter case.
struct SalesQuery {
    enum class Match { Fuzzy, Exact };
    Match match = Match::Fuzzy;
    QDate firstDay;
    QDateTime end;
    QString quantity;
    QString amount; // fuzzy: compared as its money text ("12" as "12.00")
    QString cashier;
};

// The saved sales and their lines. Every operation reports a failed statement
// as its failure value (nothing, or false); the window shows the message.
class SalesRecords {
public:
    explicit SalesRecords(Connection& db)
        : m_db(db)
    {
    }

    // The sales of now's day from midnight up to now, newest first.
    std::optional<std::vector<SavedSale>> ofDay(const QDateTime& now);
    // The sales whose order number contains the text, in stored order.
    std::optional<std::vector<SavedSale>> withOrderNumberContaining(const QString& text);
    // The sales the query finds, in stored order.
    std::optional<std::vector<SavedSale>> matching(const SalesQuery& query);
    // Deletes a sale together with its lines.
    bool deleteRecord(qint64 recordId);

    // The lines of one sale, in stored order.
    std::optional<std::vector<SavedSaleLine>> lines(qint64 recordId);
    // Stores the line's texts (all but its sale) into the stored line of its id.
    bool updateLine(const SavedSaleLine& line);
    bool deleteLine(qint64 lineId);

private:
    std::optional<std::vector<SavedSale>> records(const QString& statement, const QVariantList& params);

    Connection& m_db;
};

} // namespace tillora
