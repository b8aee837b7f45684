#include "records/ListExport.h"

#include "common/DateTexts.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "records/DatabaseTarget.h"
#include "records/XlsWriter.h"
#include "store/Database.h"
#include "store/TemporaryFiles.h"

#include <QFileInfo>
#include <QTreeWidget>

namespace tillora {

namespace {

XlsSheet sheetOf(const QTreeWidget& list)
{
    XlsSheet sheet;
    const QTreeWidgetItem* header = list.headerItem();
    // What the list shows, as it shows it: a hidden column is left out.
    std::vector<int> shown;
    for (int column = 0; column < list.columnCount(); ++column) {
        if (!list.isColumnHidden(column))
            shown.push_back(column);
    }
    for (const int column : shown)
        sheet.titles << header->text(column);
    sheet.rows.reserve(size_t(list.topLevelItemCount()));
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list.topLevelItem(row);
        QStringList cells;
        for (const int column : shown)
            cells << item->text(column);
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

} // namespace

void exportListToExcel(const QTreeWidget& list, Services services, QWidget* owner)
{
    Prompter& prompter = services.prompter;
    if (list.topLevelItemCount() == 0) {
        prompter.message(
            QStringLiteral("没有数据可以导出！"), QStringLiteral("提示："), Prompter::Icon::None, owner);
        return;
    }
    exportSheetToExcel(
        sheetOf(list), DateStamp(services.clock.now()) + QStringLiteral("查询结果"), services, owner);
}

void exportSheetToExcel(const XlsSheet& sheet, const QString& proposedName, Services services, QWidget* owner)
{
    Prompter& prompter = services.prompter;
    Prompter::FileDialog dialog;
    dialog.filter = QStringLiteral("*.xls (*.xls)");
    dialog.proposedName = proposedName;
    dialog.defaultSuffix = QStringLiteral("xls");
    const QString path = prompter.saveFile(dialog, owner);
    if (path.isEmpty()) {
        prompter.info(QStringLiteral("保存失败！"), owner);
        return;
    }
    // A workbook written over the database (or its journal or lock file) would
    // destroy it: refused, nothing written.
    if (writesOntoDatabase(path, services.db.path())) {
        prompter.info(QStringLiteral("保存失败！"), owner);
        return;
    }
    // Temporary workbooks of an earlier export that was killed halfway.
    TemporaryFiles::removeLeftovers(QFileInfo(path).absolutePath());
    // A list longer than one sheet holds is refused rather than cut.
    if (!XlsWriter::write(path, sheet)) {
        prompter.info(QStringLiteral("保存失败！错误代码：01"), owner);
        return;
    }
    prompter.message(QStringLiteral("保存成功！\r\n保存在：") + path, QStringLiteral("提示："),
        Prompter::Icon::Information, owner);
}

} // namespace tillora
