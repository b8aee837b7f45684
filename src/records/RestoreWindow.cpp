#include "records/RestoreWindow.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "store/Database.h"
#include "ui_RestoreWindow.h"

#include <QDir>
#include <QFileInfo>

namespace tillora {

namespace {

constexpr int kPathRole = Qt::UserRole;

} // namespace

RestoreWindow::RestoreWindow(Services services, std::function<void()> restart, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::RestoreWindow>())
    , m_services(services)
    , m_restart(std::move(restart))
{
    m_ui->setupUi(this);
    setFixedSize(size());
    QTreeWidget* list = m_ui->列表_备份;
    list->setColumnWidth(0, 132);
    list->setColumnWidth(1, 62);
    list->setColumnWidth(2, 132);
    connect(m_ui->按钮_恢复, &QPushButton::clicked, this, &RestoreWindow::restoreChosen);
    connect(m_ui->按钮_选择文件, &QPushButton::clicked, this, &RestoreWindow::restoreOtherFile);
    connect(m_ui->按钮_关闭, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &RestoreWindow::restoreChosen);
    fillList();
}

RestoreWindow::~RestoreWindow() = default;

void RestoreWindow::fillList()
{
    m_folder = BackupSettings::read(BackupSettings::settingsFile(m_services.db)).folder;
    m_ui->标签_文件夹->setText(QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(m_folder));
    QTreeWidget* list = m_ui->列表_备份;
    list->clear();
    for (const Backups::Entry& entry : Backups::list(m_folder)) {
        // Listing reads only the counts; the whole check comes with the restore.
        const Backups::Summary summary = Backups::inspect(entry.path, false);
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, entry.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(1, summary.opens ? QString::number(summary.sales) : QStringLiteral("损坏"));
        item->setText(2, summary.opens ? summary.newestSale : QString());
        item->setText(3, QFileInfo(entry.path).fileName());
        item->setData(0, kPathRole, entry.path);
    }
}

void RestoreWindow::restoreChosen()
{
    QTreeWidgetItem* item = m_ui->列表_备份->currentItem();
    if (!item) {
        m_services.prompter.info(QStringLiteral("请先选择一个备份！"), this);
        return;
    }
    restore(item->data(0, kPathRole).toString());
}

void RestoreWindow::restoreOtherFile()
{
    Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("选择要恢复的数据文件");
    dialog.filter = QStringLiteral("*.mdb (*.mdb);;* (*)");
    dialog.proposedName = m_folder;
    const QString path = m_services.prompter.openFile(dialog, this);
    if (!path.isEmpty())
        restore(path);
}

void RestoreWindow::restore(const QString& path)
{
    if (!m_services.prompter.askYesNo(
            QStringLiteral("确定要用这份数据替换当前的数据吗？\r\n%1\r\n当前的数据会先另存为一份备份。")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("提示"), Prompter::Icon::Question, this, Prompter::Default::No))
        return;
    const BackupSettings settings = BackupSettings::read(BackupSettings::settingsFile(m_services.db));
    auto* file = dynamic_cast<Database*>(&m_services.db);
    const RestoreOutcome outcome = file
        ? restoreDatabase(*file, path, settings, m_services.clock.now())
        : restoreServer(m_services.db, path, settings, m_services.clock.now());
    if (!outcome.restored) {
        m_services.prompter.message(outcome.message, Prompter::defaultTitle(), Prompter::Icon::Error, this);
        fillList();
        return;
    }
    // The program starts anew on the restored data (the file's connection is
    // closed by now).
    m_services.prompter.info(outcome.message, this);
    accept();
    if (m_restart)
        m_restart();
}

} // namespace tillora
