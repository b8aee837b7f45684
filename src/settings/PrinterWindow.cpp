#include "settings/PrinterWindow.h"

#include "platform/Printers.h"
#include "platform/Prompter.h"
#include "ui_PrinterWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace tillora {

namespace {

// A listed name is the printer's name up to its first comma.
QString listedName(const QString& name)
{
    return name.section(QLatin1Char(','), 0, 0);
}

// Item data role that marks an ESC/POS entry with its kind.
constexpr int kThermalRole = Qt::UserRole + 1;

// The short name a chosen receipt printer is listed under, before its address,
// so that the entry fits the list's width.
QString thermalShortTitle(ThermalPrinter::Kind kind)
{
    return kind == ThermalPrinter::Kind::Network ? QStringLiteral("网络") : QStringLiteral("USB/串口");
}

QString thermalTitle(ThermalPrinter::Kind kind)
{
    return kind == ThermalPrinter::Kind::Network ? QStringLiteral("网络小票打印机")
                                                 : QStringLiteral("USB/串口小票打印机");
}

} // namespace

PrinterWindow::PrinterWindow(
    Printers& printers, Prompter& prompter, QWidget* parent, QString tillSettingsFile)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PrinterWindow>())
    , m_printers(printers)
    , m_prompter(prompter)
    , m_settingsFile(std::move(tillSettingsFile))
    , m_askThermal([this](const ThermalPrinter& start) { return askThermalPrinter(start, this); })
{
    m_ui->setupUi(this);
    setFixedSize(size());
    connect(m_ui->按钮_保存, &QPushButton::clicked, this, &PrinterWindow::savePrinter);
    connect(m_ui->组合框_打印机名称, &QComboBox::activated, this, &PrinterWindow::thermalEntryActivated);
    FillPrinterList();
    addThermalEntries();
    const ThermalPrinter thermal = ThermalPrinter::read(m_settingsFile);
    if (thermal.isSet() && thermalEntry(thermal.kind) >= 0)
        m_ui->组合框_打印机名称->setCurrentIndex(thermalEntry(thermal.kind));
    else
        selectDefaultPrinter();
}

PrinterWindow::~PrinterWindow() = default;

// Each entry shows the name cut at its first comma and keeps the printer's full
// name, which is what 保存 hands on: a cut name would name no printer at all.
void PrinterWindow::FillPrinterList()
{
    QComboBox* box = m_ui->组合框_打印机名称;
    box->clear();
    const std::optional<QStringList> names = m_printers.names();
    if (!names) {
        m_prompter.info(QStringLiteral("枚举打印机失败"), this);
        return;
    }
    for (const QString& name : *names)
        box->addItem(listedName(name), name);
}

// The first entry that begins with the default printer's name, ignoring case.
// An entry equal to that name comes first, so that a default printer "Bar" is
// never shown as "Bar2" listed before it. Without a default, or when none
// matches, the first entry stays chosen.
void PrinterWindow::selectDefaultPrinter()
{
    QComboBox* box = m_ui->组合框_打印机名称;
    if (box->count() == 0)
        return;
    const QString name = listedName(m_printers.defaultPrinter());
    if (name.isEmpty())
        return;
    int index = box->findText(name, Qt::MatchFixedString);
    if (index < 0)
        index = box->findText(name, Qt::MatchStartsWith);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// The result is not examined and nothing is shown; the window stays open.
// With no entry chosen the empty name is passed, which names no printer.
void PrinterWindow::savePrinter()
{
    QComboBox* box = m_ui->组合框_打印机名称;
    const int index = box->currentIndex();
    if (index >= 0 && box->itemData(index, kThermalRole).isValid()) {
        ThermalPrinter printer;
        printer.kind = static_cast<ThermalPrinter::Kind>(box->itemData(index, kThermalRole).toInt());
        printer.address = box->itemData(index).toString();
        printer.widthDots = box->itemData(index, Qt::UserRole + 2).toInt();
        if (!printer.isSet()) {
            // Chosen but never given an address: ask now rather than keep nothing.
            thermalEntryActivated(index);
            return;
        }
        if (!ThermalPrinter::write(m_settingsFile, printer))
            m_prompter.info(QStringLiteral("保存失败！"), this);
        return;
    }
    const QString printer = index >= 0 ? box->currentData().toString() : QString();
    // A system printer takes the receipts again.
    if (!m_settingsFile.isEmpty() && ThermalPrinter::read(m_settingsFile).kind != ThermalPrinter::Kind::None)
        ThermalPrinter::write(m_settingsFile, {});
    m_printers.setDefaultPrinter(printer);
}

void PrinterWindow::addThermalEntries()
{
    if (m_settingsFile.isEmpty())
        return;
    const ThermalPrinter stored = ThermalPrinter::read(m_settingsFile);
    for (const ThermalPrinter::Kind kind : { ThermalPrinter::Kind::Network, ThermalPrinter::Kind::Device }) {
        QComboBox* box = m_ui->组合框_打印机名称;
        box->addItem(QString());
        const int index = box->count() - 1;
        box->setItemData(index, static_cast<int>(kind), kThermalRole);
        ThermalPrinter shown = stored.kind == kind ? stored : ThermalPrinter {};
        shown.kind = kind;
        showThermalEntry(index, shown);
    }
}

int PrinterWindow::thermalEntry(ThermalPrinter::Kind kind) const
{
    const QComboBox* box = m_ui->组合框_打印机名称;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i, kThermalRole).isValid()
            && box->itemData(i, kThermalRole).toInt() == static_cast<int>(kind))
            return i;
    return -1;
}

// The entry carries the address in its data, the width beside it, and shows both.
void PrinterWindow::showThermalEntry(int index, const ThermalPrinter& printer)
{
    QComboBox* box = m_ui->组合框_打印机名称;
    box->setItemText(index,
        printer.isSet() ? QStringLiteral("%1：%2，%3毫米")
                              .arg(thermalShortTitle(printer.kind), printer.address)
                              .arg(printer.widthDots == ThermalPrinter::kDots58mm ? 58 : 80)
                        : thermalTitle(printer.kind) + QStringLiteral("…"));
    box->setItemData(index, box->itemText(index), Qt::ToolTipRole);
    box->setItemData(index, printer.isSet() ? printer.address : QString());
    box->setItemData(index, printer.widthDots, Qt::UserRole + 2);
}

void PrinterWindow::thermalEntryActivated(int index)
{
    QComboBox* box = m_ui->组合框_打印机名称;
    if (index < 0 || !box->itemData(index, kThermalRole).isValid())
        return;
    ThermalPrinter start;
    start.kind = static_cast<ThermalPrinter::Kind>(box->itemData(index, kThermalRole).toInt());
    start.address = box->itemData(index).toString();
    const int width = box->itemData(index, Qt::UserRole + 2).toInt();
    start.widthDots = width > 0 ? width : ThermalPrinter::kDots80mm;
    std::optional<ThermalPrinter> chosen = m_askThermal(start);
    if (!chosen)
        return;
    chosen->kind = start.kind;
    showThermalEntry(index, *chosen);
}

std::optional<ThermalPrinter> PrinterWindow::askThermalPrinter(const ThermalPrinter& start, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(thermalTitle(start.kind));
    auto* form = new QFormLayout(&dialog);
    auto* address = new QLineEdit(start.address, &dialog);
    address->setObjectName(QStringLiteral("编辑框_地址"));
    // Wide enough for an address with its port, and the sample shown in it.
    address->setMinimumWidth(
        address->fontMetrics().horizontalAdvance(QStringLiteral("192.168.100.100:9100")) + 24);
    address->setPlaceholderText(start.kind == ThermalPrinter::Kind::Network
            ? QStringLiteral("192.168.1.100:9100")
            : QStringLiteral("/dev/usb/lp0"));
    auto* width = new QComboBox(&dialog);
    width->setObjectName(QStringLiteral("组合框_纸宽"));
    width->addItem(QStringLiteral("58毫米"), ThermalPrinter::kDots58mm);
    width->addItem(QStringLiteral("80毫米"), ThermalPrinter::kDots80mm);
    width->setCurrentIndex(start.widthDots == ThermalPrinter::kDots58mm ? 0 : 1);
    form->addRow(start.kind == ThermalPrinter::Kind::Network ? QStringLiteral("地址和端口：")
                                                             : QStringLiteral("设备文件："),
        address);
    form->addRow(QStringLiteral("纸张宽度："), width);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted || address->text().trimmed().isEmpty())
        return std::nullopt;
    ThermalPrinter chosen = start;
    chosen.address = address->text().trimmed();
    chosen.widthDots = width->currentData().toInt();
    return chosen;
}

} // namespace tillora
