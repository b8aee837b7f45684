#pragma once

#include "store/Database.h"

#include <QStringList>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tillora {

// Report lists show database rows: column 0 holds the row's position counting
// from 1, the other columns the named table columns, and each list row carries
// the table's ID as its tag.
namespace ReportList {

// Empties the list and appends one list row per database row.
void fill(QTreeWidget* list, const Rows& rows, const QStringList& columns);
// The same with the cells after cell 0 made by cellsOf.
void fill(QTreeWidget* list, const Rows& rows, const std::function<QStringList(const Row&)>& cellsOf);
// The same for count values of any kind: cellsAt(i) gives the cells after
// cell 0 of the i-th, tagAt(i) its tag.
void fill(QTreeWidget* list, qsizetype count, const std::function<QStringList(qsizetype)>& cellsAt,
    const std::function<qint64(qsizetype)>& tagAt);
// Appends one list row with the given cells after cell 0 and the tag.
QTreeWidgetItem* append(QTreeWidget* list, const QStringList& cells, qint64 tag);
// The tag of a list row; 0 for none.
qint64 tag(const QTreeWidgetItem* item);
// Sets the column widths and the left/centre alignment of the titles.
void setColumns(
    QTreeWidget* list, const std::vector<int>& widths, const std::vector<Qt::Alignment>& alignments = {});
// Cell 0 of every row becomes its position again, after a deletion.
void renumber(QTreeWidget* list);

// Rows one line high: a cell whose text has line breaks shows it on one line
// (the breaks as blanks), with the whole text as its tool tip; the cell's text
// itself stays as stored. Set once, before the list is filled.
void showOneLinePerRow(QTreeWidget* list);
// Widens every column too narrow for its widest cell in the list's font, never
// below the width setColumns gave it; tool tips for the cells with line breaks.
// Called after each fill.
void fitColumns(QTreeWidget* list);
// The one line a cell's text shows in a list set up by showOneLinePerRow.
QString oneLine(const QString& text);

} // namespace ReportList
} // namespace tillora
