/*
 * Puts a backup in place of the shop's data. fillList adds one row per backup at once, with "…" as
 * its count. A thread then inspects the files in order and posts each summary back, and
 * showSummary fills in that row. stopListing ends the thread: before relisting, before a restore
 * and in the destructor, since the thread uses this. restore asks for confirmation and tries the
 * shop's key, then optionally a key file. On success it closes the window and calls the restart
 * callback.
 */
#include "records/RestoreWindow.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "store/Database.h"
#include "store/ShopKey.h"
#include "ui_RestoreWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace tillora {

namespace {

// Column 0 of each row holds the full backup path under this role, while column 3 shows only the
// file name.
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
    list->setColumnWidth(0, 150);
    list->setColumnWidth(1, 64);
    list->setColumnWidth(2, 150);
    connect(m_ui->按钮_恢复, &QPushButton::clicked, this, &RestoreWindow::restoreChosen);
    connect(m_ui->按钮_选择文件, &QPushButton::clicked, this, &RestoreWindow::restoreOtherFile);
    connect(m_ui->按钮_关闭, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click restores the row just as the button does, through the current item.
    connect(list, &QTreeWidget::itemDoubleClicked, this, &RestoreWindow::restoreChosen);
    fillList();
}

RestoreWindow::~RestoreWindow()
{
    stopListing();
}

// Reading a backup's counts means opening it with the password, which takes a
// good part of a second for a large file: the rows come in one by one from a
// thread of their own, and the window can be used meanwhile.
void RestoreWindow::fillList()
{
    // The previous thread is ended before the list is cleared and the folder reread.
    stopListing();
    m_folder = BackupSettings::read(BackupSettings::settingsFile(m_services.db)).folder;
    m_ui->标签_文件夹->setText(QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(m_folder));
    QTreeWidget* list = m_ui->列表_备份;
    list->clear();
    QStringList paths;
    for (const Backups::Entry& entry : Backups::list(m_folder)) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, entry.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // Replaced by the count, or by "损坏"; isListing treats any "…" left as still being read.
        item->setText(1, QStringLiteral("…"));
        item->setText(3, QFileInfo(entry.path).fileName());
        item->setData(0, kPathRole, entry.path);
        paths << entry.path;
    }
    if (paths.isEmpty())
        return;
    m_stopListing = false;
    // The thread gets its own copy of the paths and never reads the widgets. Row numbers match
    // topLevelItem order because rows and paths were added together.
    m_lister.reset(QThread::create([this, paths] {
        for (int row = 0; row < paths.size() && !m_stopListing; ++row) {
            // Listing reads only the counts; the whole check comes with the restore.
            const Backups::Summary summary = Backups::inspect(paths.at(row), false);
            // Queued, with the window as context, so showSummary runs on the window's thread, and
            // only that thread touches the widgets.
            QMetaObject::invokeMethod(
                this, [this, row, summary] { showSummary(row, summary); }, Qt::QueuedConnection);
        }
    }));
    m_lister->start();
}

void RestoreWindow::showSummary(int row, const Backups::Summary& summary)
{
    QTreeWidgetItem* item = m_ui->列表_备份->topLevelItem(row);
    // The row may be gone if the list has been cleared since.
    if (!item)
        return;
    item->setText(1, summary.opens ? QString::number(summary.sales) : QStringLiteral("损坏"));
    item->setText(2, summary.opens ? summary.newestSale : QString());
}

bool RestoreWindow::isListing() const
{
    // When the thread has ended but its queued updates have not all run yet, rows still show "…"
    // and the list counts as still being read.
    if (m_lister && m_lister->isRunning())
        return true;
    const QTreeWidget* list = m_ui->列表_备份;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(1) == QStringLiteral("…"))
            return true;
    }
    return false;
}

void RestoreWindow::stopListing()
{
    if (!m_lister)
        return;
    // The flag is checked between files, so wait returns once the file being inspected is done;
    // the thread object is deleted only after that.
    m_stopListing = true;
    m_lister->wait();
    m_lister.reset();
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
    // Starts the file dialog in the backup folder.
    dialog.proposedName = m_folder;
    const QString path = m_services.prompter.openFile(dialog, this);
    if (!path.isEmpty())
        restore(path);
}

RestoreOutcome RestoreWindow::restoreWithKey(const QString& path, const QString& backupKey)
{
    const BackupSettings settings = BackupSettings::read(BackupSettings::settingsFile(m_services.db));
    // A database kept in its own file is restored by replacing the file; any other connection goes
    // through restoreServer.
    auto* file = dynamic_cast<Database*>(&m_services.db);
    return file ? restoreDatabase(*file, path, settings, m_services.clock.now(), backupKey)
                : restoreServer(m_services.db, path, settings, m_services.clock.now(), backupKey);
}

std::optional<QString> RestoreWindow::askForBackupKey()
{
    const QString question = QStringLiteral(
        "本店的密钥打不开这份备份。\r\n如果它是用别的密钥加密的，请选择它的密钥文件。是否选择密钥文件？");
    if (!m_services.prompter.askYesNo(
            question, QStringLiteral("提示"), Prompter::Icon::Question, this, Prompter::Default::Yes))
        return std::nullopt;
    Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("选择备份的密钥文件");
    dialog.filter = QStringLiteral("*.key (*.key);;* (*)");
    const QString keyPath = m_services.prompter.openFile(dialog, this);
    if (keyPath.isEmpty())
        return std::nullopt;
    // A file that is not a key file gives no key: the message is shown, and restore reports the
    // original failure.
    const std::optional<QString> key = ShopKey::importFrom(keyPath);
    if (!key)
        m_services.prompter.info(QStringLiteral("不是店铺密钥文件！"), this);
    return key;
}

void RestoreWindow::restore(const QString& path)
{
    if (!m_services.prompter.askYesNo(
            QStringLiteral("确定要用这份数据替换当前的数据吗？\r\n%1\r\n当前的数据会先另存为一份备份。")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("提示"), Prompter::Icon::Question, this, Prompter::Default::No))
        return;
    // The file being restored may be one the list is still reading.
    stopListing();
    RestoreOutcome outcome = restoreWithKey(path, QString());
    // A backup from before a key change, or from another PC, opens with the
    // key file it was written under.
    if (!outcome.restored && outcome.needsKey) {
        const std::optional<QString> key = askForBackupKey();
        if (key)
            outcome = restoreWithKey(path, *key);
    }
    if (!outcome.restored) {
        // After a failure the list is rebuilt, because stopListing ended the reading.
        m_services.prompter.message(outcome.message, Prompter::defaultTitle(), Prompter::Icon::Error, this);
        fillList();
        return;
    }
    // The program starts anew on the restored data (the file's connection is
    // closed by now).
    m_services.prompter.info(outcome.message, this);
    // The window closes before the restart callback runs.
    accept();
    if (m_restart)
        m_restart();
}

} // namespace tillora
