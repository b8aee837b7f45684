#include "widgets/ReportList.h"

#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

namespace tillora::ReportList {

namespace {

constexpr int kTagRole = Qt::UserRole;
// The widths setColumns gave, kept on the list: fitting widens from them.
constexpr const char* kBaseWidths = "tilloraBaseWidths";

// Line feeds, carriage returns, and the line separators that an item view's
// display text puts in place of line feeds.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

bool hasLineBreak(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isLineBreak);
}

// Draws and measures a cell's text as one line.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (hasLineBreak(option->text))
            option->text = oneLine(option->text);
        option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

} // namespace

QString oneLine(const QString& text)
{
    if (!hasLineBreak(text))
        return text;
    // Each break (CR LF counting as one) becomes one blank.
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            line += text[i];
            continue;
        }
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        line += QLatin1Char(' ');
    }
    return line;
}

void showOneLinePerRow(QTreeWidget* list)
{
    list->setItemDelegate(new OneLineDelegate(list));
    list->setWordWrap(false);
}

void fitColumns(QTreeWidget* list)
{
    const QList<int> base = list->property(kBaseWidths).value<QList<int>>();
    const QFontMetrics metrics(list->font());
    // An item view draws a cell's text inside this margin on each side and cuts
    // (elides) what does not fit between them.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 2;
    const int columns = list->columnCount();
    const int rows = list->topLevelItemCount();

    // Measuring every cell's text as a whole is slow for long lists, so each
    // cell is first estimated as the sum of its characters' advances (cached
    // per character); the cells whose estimate comes near the column's largest
    // are then measured as a whole. The column takes the larger of the two.
    QHash<char16_t, int> advances;
    const auto estimate = [&](const QString& text) {
        int width = 0;
        for (const QChar c : text) {
            const QChar shown = isLineBreak(c) ? QChar(QLatin1Char(' ')) : c;
            auto it = advances.constFind(shown.unicode());
            if (it == advances.cend())
                it = advances.insert(shown.unicode(), metrics.horizontalAdvance(shown));
            width += *it;
        }
        return width;
    };
    constexpr int kNear = 8; // pixels
    constexpr int kMeasuredPerColumn = 32;
    std::vector<int> estimates(size_t(rows) * size_t(columns), 0);
    std::vector<int> widestEstimate(size_t(columns), 0);
    for (int row = 0; row < rows; ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        for (int column = 0; column < columns; ++column) {
            const QString text = item->text(column);
            if (text.isEmpty())
                continue;
            if (hasLineBreak(text))
                item->setToolTip(column, text);
            const int width = estimate(text);
            estimates[size_t(row) * size_t(columns) + size_t(column)] = width;
            widestEstimate[size_t(column)] = std::max(widestEstimate[size_t(column)], width);
        }
    }
    for (int column = 0; column < columns; ++column) {
        int widest = widestEstimate[size_t(column)];
        int measured = 0;
        for (int row = 0; row < rows && measured < kMeasuredPerColumn && widest > 0; ++row) {
            if (estimates[size_t(row) * size_t(columns) + size_t(column)]
                < widestEstimate[size_t(column)] - kNear)
                continue;
            widest
                = std::max(widest, metrics.horizontalAdvance(oneLine(list->topLevelItem(row)->text(column))));
            ++measured;
        }
        const int given = column < base.size() ? base[column] : list->columnWidth(column);
        const int needed = widest > 0 ? widest + margin : 0;
        list->setColumnWidth(column, std::max(given, needed));
    }
}

QTreeWidgetItem* makeItem(const QTreeWidget* list, int position, const QStringList& cells, qint64 tag)
{
    QStringList texts;
    texts.reserve(cells.size() + 1);
    texts << QString::number(position) << cells;
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kTagRole, tag);
    for (int i = 1; i < texts.size(); ++i)
        item->setTextAlignment(i, Qt::Alignment(list->headerItem()->textAlignment(i)));
    return item;
}

QTreeWidgetItem* append(QTreeWidget* list, const QStringList& cells, qint64 tag)
{
    QTreeWidgetItem* item = makeItem(list, list->topLevelItemCount() + 1, cells, tag);
    list->addTopLevelItem(item);
    return item;
}

void fill(QTreeWidget* list, const Rows& rows, const std::function<QStringList(const Row&)>& cellsOf)
{
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        items << makeItem(list, int(items.size()) + 1, cellsOf(row), row.integer(QStringLiteral("ID")));
    // One insertion for all rows: the view is told once.
    list->addTopLevelItems(items);
}

void fill(QTreeWidget* list, qsizetype count, const std::function<QStringList(qsizetype)>& cellsAt,
    const std::function<qint64(qsizetype)>& tagAt)
{
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items << makeItem(list, int(i) + 1, cellsAt(i), tagAt(i));
    list->addTopLevelItems(items);
}

void fill(QTreeWidget* list, const Rows& rows, const QStringList& columns)
{
    fill(list, rows, [&columns](const Row& row) {
        QStringList cells;
        cells.reserve(columns.size());
        for (const QString& column : columns)
            cells << row.text(column);
        return cells;
    });
}

qint64 tag(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kTagRole).toLongLong() : 0;
}

void setColumns(
    QTreeWidget* list, const std::vector<int>& widths, const std::vector<Qt::Alignment>& alignments)
{
    for (int column = 0; column < int(widths.size()); ++column)
        list->setColumnWidth(column, widths[column]);
    list->setProperty(kBaseWidths, QVariant::fromValue(QList<int>(widths.begin(), widths.end())));
    for (int column = 0; column < int(alignments.size()); ++column)
        list->headerItem()->setTextAlignment(column, alignments[column] | Qt::AlignVCenter);
}

void renumber(QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(0, QString::number(i + 1));
}

} // namespace tillora::ReportList
