/*
 * Builds the settings dialog from the config records and hands the product and user pages to
 * ProductPage and UserPage, which share its generated form. The print switches write their config
 * column on each click and update the session's print options. 保存 checks both distances before
 * writing anything, then stores the shop details and the distances and tells the sales window
 * through the link. The backup settings go to the till's settings file instead of the database.
 * The logo, number format and printer windows are opened modally on the stack.
 */
#include "settings/SettingsWindow.h"

#include "platform/Prompter.h"
#include "receipt/ReceiptLayout.h"
#include "receipt/ReceiptPrinter.h"
#include "sales/OrderNumbers.h"
#include "settings/LogoWindow.h"
#include "settings/NumberFormatWindow.h"
#include "settings/PrinterWindow.h"
#include "settings/ProductPage.h"
#include "settings/UserPage.h"
#include "store/AutoBackup.h"
#include "store/Config.h"
#include "store/Database.h"
#include "store/Session.h"
#include "ui_SettingsWindow.h"
#include "widgets/WindowPlacement.h"

#include <QDir>
#include <QFileInfo>

namespace tillora {

namespace {

// These match the tab order of the form. A hidden tab keeps its index, so they stay valid for
// every role.
enum Page { PrintPage = 0, ProductsPage = 1, UsersPage = 2 };

// The print switches: each writes its column the moment it is clicked.
struct PrintSwitch {
    // A pointer to a member of the generated form, so one table can name all six boxes; it is
    // resolved against *m_ui when connecting.
    QCheckBox* Ui::SettingsWindow::*box;
    const char* column;
    bool PrintOptions::*option; // nullptr: the session's SaveSalesRecords
};

} // namespace

SettingsWindow::SettingsWindow(Services services, Printers& printers, SalesWindowLink link, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::SettingsWindow>())
    , m_services(services)
    , m_printers(printers)
    , m_link(std::move(link))
{
    m_ui->setupUi(this);
    // Called after setupUi, so the window keeps the size the form laid out.
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    // Both pages are QObject children of this window and are deleted with it; the raw pointers own
    // nothing.
    m_products = new ProductPage(*m_ui, services, m_link.productsChanged, this);
    m_users = new UserPage(*m_ui, services, this);
    connect(m_ui->按钮_保存, &QPushButton::clicked, this, &SettingsWindow::saveSettings);
    connect(m_ui->按钮_取消直接登录, &QPushButton::clicked, this, &SettingsWindow::cancelAutomaticLogin);
    connect(m_ui->按钮_保存备份设置, &QPushButton::clicked, this, &SettingsWindow::saveBackupSettings);
    connect(m_ui->按钮5, &QPushButton::clicked, this, &SettingsWindow::openLogoWindow);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &SettingsWindow::openNumberFormatWindow);
    connect(m_ui->按钮_选择打印机, &QPushButton::clicked, this, &SettingsWindow::openPrinterWindow);
    // Connected before initialize() runs. This is harmless because setChecked() there does not
    // emit clicked, so loading the boxes writes nothing back.
    connectPrintSwitches();
    initialize();
    // Connected only after initialize(), so the switch to ProductsPage in applyRoleRestrictions
    // never reaches pageChanged; the call below stands in for it.
    connect(m_ui->高级选择夹1, &QTabWidget::currentChanged, this, &SettingsWindow::pageChanged);
    // An ordinary user starts on a page of lists: show its list at once.
    if (!m_services.session.isAdministrator())
        pageChanged(m_ui->高级选择夹1->currentIndex());
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::initialize()
{
    Config config(m_services.db, m_services.prompter);
    applyRoleRestrictions();
    loadBackupSettings();
    m_ui->编辑框_边距->setText(config.readDistanceText(QStringLiteral("纸张边距")));
    m_ui->编辑框_偏差->setText(config.readDistanceText(QStringLiteral("打印偏差")));
    OrderNumbers(m_services.db, m_services.prompter, m_services.clock)
        .readMode(m_services.session.orderNumberMode);
    loadShopAndRemark();
    m_ui->选择框_显示打印完毕->setChecked(config.readYesNo(QStringLiteral("显示打印完毕")));
    m_ui->选择框_提示再次打印->setChecked(config.readYesNo(QStringLiteral("提示再次打印")));
    m_ui->选择框_打印单价->setChecked(config.readYesNo(QStringLiteral("打印单价")));
    m_ui->选择框_保存销售记录->setChecked(config.readYesNo(QStringLiteral("保存销售记录")));
    m_ui->选择框_打印条码->setChecked(config.readYesNo(QStringLiteral("打印条码")));
    m_ui->选择框_开钱箱->setChecked(config.readYesNo(QStringLiteral("开钱箱")));
    m_ui->编辑框3->setText(m_link.orderNumber);
}

void SettingsWindow::applyRoleRestrictions()
{
    if (m_services.session.isAdministrator())
        return;
    // Ordinary users lose the print page and the backup group. All six add, modify and delete
    // buttons of both lists are disabled, which leaves the lists for viewing only.
    m_ui->高级选择夹1->setTabVisible(PrintPage, false);
    m_ui->分组框_自动备份->setEnabled(false);
    m_ui->高级选择夹1->setCurrentIndex(ProductsPage);
    for (QPushButton* button : { m_ui->按钮_添加, m_ui->按钮_修改, m_ui->按钮_删除, m_ui->按钮_添加1,
             m_ui->按钮_修改1, m_ui->按钮_删除1 })
        button->setEnabled(false);
}

// The shop name and the remark, read by one query.
void SettingsWindow::loadShopAndRemark()
{
    const auto details = Config(m_services.db, m_services.prompter).readShopDetails();
    // A failed query is reported. A query that finds no row leaves the boxes as they were,
    // silently.
    if (!details) {
        m_services.prompter.info(QStringLiteral("查询失败！"), this);
        return;
    }
    if (!details->found)
        return;
    m_ui->编辑框_店名->setText(details->name);
    m_ui->编辑框_备注->setText(details->remark);
}

void SettingsWindow::connectPrintSwitches()
{
    // Static, so the table outlives every connection. Each lambda copies its entry, which holds
    // only pointers.
    static const PrintSwitch switches[] = {
        { &Ui::SettingsWindow::选择框_显示打印完毕, "显示打印完毕", &PrintOptions::showPrintedNotice },
        { &Ui::SettingsWindow::选择框_提示再次打印, "提示再次打印", &PrintOptions::askReprint },
        { &Ui::SettingsWindow::选择框_打印单价, "打印单价", &PrintOptions::printUnitPrice },
        { &Ui::SettingsWindow::选择框_打印条码, "打印条码", &PrintOptions::printOrderBarcode },
        { &Ui::SettingsWindow::选择框_开钱箱, "开钱箱", &PrintOptions::openDrawer },
        { &Ui::SettingsWindow::选择框_保存销售记录, "保存销售记录", nullptr },
    };
    for (const PrintSwitch& entry : switches) {
        QCheckBox* box = (*m_ui).*entry.box;
        connect(box, &QCheckBox::clicked, this, [this, entry, box] {
            const bool on = box->isChecked();
            // On failure the copy keeps its value; the box stays as clicked.
            if (!Config(m_services.db, m_services.prompter).writeYesNo(QString::fromUtf8(entry.column), on)) {
                m_services.prompter.info(QStringLiteral("数据添加失败"), this);
                return;
            }
            Session& session = m_services.session;
            // A null option marks the one switch that is kept outside PrintOptions.
            if (entry.option)
                session.printOptions.*entry.option = on;
            else
                session.saveSalesRecords = on;
        });
    }
}

void SettingsWindow::pageChanged(int index)
{
    // Any other index, the print page, does nothing here: it was filled once by initialize().
    if (index == ProductsPage)
        m_products->enter();
    else if (index == UsersPage)
        m_users->enter();
}

// Stores a distance as typed and takes the program's copy from the record.
bool SettingsWindow::storeDistance(const QString& column, const QString& text, int& copy)
{
    Config config(m_services.db, m_services.prompter);
    if (!config.writeText(column, text)) {
        m_services.prompter.info(QStringLiteral("数据添加失败"), this);
        return false;
    }
    // The program's copy is read back from the record and not parsed from the typed text, so both
    // agree on what was actually stored.
    copy = config.readDistance(column);
    loadShopAndRemark();
    return true;
}

// A distance far beyond any paper is refused before anything of the save is
// written; letters and other texts that are no number are stored as typed.
bool SettingsWindow::distancesInRange()
{
    // Each box is checked in order and the first one out of range stops the save. Its caption
    // prefixes the hint, and focus moves to that box for correction.
    const std::pair<QLineEdit*, QString> boxes[] = {
        { m_ui->编辑框_边距, QStringLiteral("纸张边距") },
        { m_ui->编辑框_偏差, QStringLiteral("打印偏差") },
    };
    for (const auto& [box, caption] : boxes) {
        if (!distanceInRange(box->text())) {
            m_services.prompter.info(caption + distanceRangeHint(), this);
            box->setFocus();
            return false;
        }
    }
    return true;
}

// The backup settings belong to the till, not to the shop's data: they live in
// tillora.conf, so that a restored backup does not move the backups.
void SettingsWindow::loadBackupSettings()
{
    const QString file = BackupSettings::settingsFile(m_services.db);
    const BackupSettings settings = BackupSettings::read(file);
    // A folder equal to the default is shown as an empty box. The tooltip always shows the folder
    // actually used.
    const bool isDefault = QDir(settings.folder) == QDir(BackupSettings::defaultFolder(file));
    m_ui->编辑框_备份文件夹->setText(isDefault ? QString() : QDir::toNativeSeparators(settings.folder));
    m_ui->编辑框_备份文件夹->setToolTip(QDir::toNativeSeparators(settings.folder));
    m_ui->数字框_保留份数->setValue(settings.keep);
}

// A folder that cannot be made or written is refused here, where the user can
// still correct it, rather than at the next backup.
void SettingsWindow::saveBackupSettings()
{
    // Public, so it is guarded here as well as by the disabled group box.
    if (!m_services.session.isAdministrator())
        return;
    const QString file = BackupSettings::settingsFile(m_services.db);
    BackupSettings settings;
    const QString typed = m_ui->编辑框_备份文件夹->text().trimmed();
    // A relative path is resolved against the settings file's folder, as BackupSettings::read
    // does. For example, 备份2 typed with /x/tillora.conf becomes /x/备份2; an empty box means the
    // default folder.
    settings.folder = typed.isEmpty()
        ? BackupSettings::defaultFolder(file)
        : QDir(QFileInfo(file).absolutePath()).absoluteFilePath(QDir::fromNativeSeparators(typed));
    settings.keep = m_ui->数字框_保留份数->value();
    // mkpath creates missing parents and also succeeds for a folder that already exists, so
    // writability is checked separately.
    if (!QDir().mkpath(settings.folder) || !QFileInfo(settings.folder).isWritable()) {
        m_services.prompter.info(
            QStringLiteral("备份文件夹不能写入！\r\n文件夹：") + QDir::toNativeSeparators(settings.folder),
            this);
        return;
    }
    m_services.prompter.info(
        settings.write(file) ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"), this);
    // Reloading shows the setting as stored, for example a typed default folder turning into an
    // empty box.
    loadBackupSettings();
}

void SettingsWindow::saveSettings()
{
    // Only the range check comes before every write. A failed distance write still leaves the shop
    // details already stored, and || skips the offset once the margin fails.
    if (!distancesInRange())
        return;
    if (!Config(m_services.db, m_services.prompter)
             .writeShopDetails(m_ui->编辑框_店名->text(), m_ui->编辑框_备注->text())) {
        m_services.prompter.info(QStringLiteral("数据添加失败!"), this);
        return;
    }
    PrintOptions& options = m_services.session.printOptions;
    if (!storeDistance(QStringLiteral("纸张边距"), m_ui->编辑框_边距->text(), options.paperMargin)
        || !storeDistance(QStringLiteral("打印偏差"), m_ui->编辑框_偏差->text(), options.printOffset))
        return;
    loadShopAndRemark();
    // The sales window is told only after every write succeeded, with the texts as they now stand
    // in the boxes.
    if (m_link.shopSaved)
        m_link.shopSaved(m_ui->编辑框_店名->text(), m_ui->编辑框_备注->text());
    m_services.prompter.info(QStringLiteral("基本信息已经保存！"), this);
}

// The remembered user name stays; the next start shows the login window.
void SettingsWindow::cancelAutomaticLogin()
{
    if (Config(m_services.db, m_services.prompter).writeText(QStringLiteral("直接登录"), QStringLiteral("0")))
        m_services.prompter.message(
            QStringLiteral("设置成功！"), QStringLiteral("提示"), Prompter::Icon::None, this);
    else
        m_services.prompter.info(QStringLiteral("数据执行失败！！"), this);
}

void SettingsWindow::openLogoWindow()
{
    // Without a geometry from the sales window, the logo window edits this local one, and its
    // changes are dropped on return.
    LogoGeometry unused;
    LogoWindow window(m_services, m_link.logoGeometry ? *m_link.logoGeometry : unused, this);
    window.exec();
}

void SettingsWindow::openNumberFormatWindow()
{
    NumberFormatWindow window(m_services, this);
    // Capturing this is sound because the window is modal and ends before this method returns. The
    // new number reaches both 编辑框3 and the sales window.
    window.setOnNumberReset([this](const QString& number) {
        m_ui->编辑框3->setText(number);
        if (m_link.orderNumberReset)
            m_link.orderNumberReset(number);
    });
    window.exec();
}

void SettingsWindow::openPrinterWindow()
{
    // Passing the till settings file enables the direct ESC/POS entries of the printer window.
    PrinterWindow window(
        m_printers, m_services.prompter, this, ReceiptPrinter::settingsFileOf(m_services.db));
    window.exec();
}

} // namespace tillora
