#pragma once

#include "widgets/Services.h"

#include <QString>

class QTreeWidget;
class QWidget;

namespace tillora {

struct XlsSheet;

// Writes a report list, exactly as shown, into an Excel 97-2003 workbook the
// user names: the column titles in the first row, every cell as text.
void exportListToExcel(const QTreeWidget& list, Services services, QWidget* owner);
// Writes a sheet into a workbook the user names, proposedName offered first,
// with the same questions and messages.
void exportSheetToExcel(
    const XlsSheet& sheet, const QString& proposedName, Services services, QWidget* owner);

} // namespace tillora
