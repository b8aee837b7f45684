#include "records/ShopKeyWindow.h"

#include "platform/Prompter.h"
#include "records/DatabaseTarget.h"
#include "store/AutoBackup.h"
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "ui_ShopKeyWindow.h"

#include <QDir>
#include <QGuiApplication>

namespace tillora {

ShopKeyWindow::ShopKeyWindow(Services services, std::function<void()> restart, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ShopKeyWindow>())
    , m_services(services)
    , m_restart(std::move(restart))
{
    m_ui->setupUi(this);
    setFixedSize(size());
    connect(m_ui->按钮_生成密钥, &QPushButton::clicked, this, &ShopKeyWindow::generateKey);
    connect(m_ui->按钮_更换密钥, &QPushButton::clicked, this, &ShopKeyWindow::changeKey);
    connect(m_ui->按钮_导出密钥, &QPushButton::clicked, this, &ShopKeyWindow::exportKey);
    connect(m_ui->按钮_关闭, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->复选_显示密钥, &QCheckBox::toggled, this, &ShopKeyWindow::showKey);
    showState();
}

ShopKeyWindow::~ShopKeyWindow() = default;

// On a till with its own file, the key that opened it: a change that a crash
// cut short before its rename leaves the key file holding a key that opens
// nothing. With the data on a server, the key of the local backups.
QString ShopKeyWindow::keyInUse() const
{
    if (!m_changedTo.isEmpty())
        return m_changedTo;
    if (const auto* file = dynamic_cast<const Database*>(&m_services.db))
        return file->password();
    return ShopKey().currentKey();
}

void ShopKeyWindow::showState()
{
    const bool own = keyInUse() != QString::fromLatin1(kDatabasePassword);
    m_ui->标签_状态->setText(own
            ? QStringLiteral("现在用的是本店自己的密钥。")
            : QStringLiteral("现在用的是程序自带的固定密钥，拿到程序的人都能打开数据。"));
    m_ui->按钮_导出密钥->setEnabled(own);
}

void ShopKeyWindow::showKey(bool shown)
{
    const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
    m_ui->文本_新密钥->setEchoMode(mode);
    m_ui->文本_确认密钥->setEchoMode(mode);
}

// A generated key is shown, so that it can be written down as well.
void ShopKeyWindow::generateKey()
{
    const QString key = ShopKey::generate();
    m_ui->文本_新密钥->setText(key);
    m_ui->文本_确认密钥->setText(key);
    m_ui->复选_显示密钥->setChecked(true);
}

QString ShopKeyWindow::typedKey()
{
    const QString key = m_ui->文本_新密钥->text();
    if (key != m_ui->文本_确认密钥->text()) {
        m_services.prompter.info(QStringLiteral("两次输入的密钥不一样！"), this);
        m_ui->文本_确认密钥->setFocus();
        return {};
    }
    if (key.size() < ShopKey::kShortestTyped) {
        m_services.prompter.info(QStringLiteral("密钥至少要%1个字！").arg(ShopKey::kShortestTyped), this);
        m_ui->文本_新密钥->setFocus();
        return {};
    }
    return key;
}

void ShopKeyWindow::changeKey()
{
    const QString key = typedKey();
    if (key.isEmpty())
        return;
    auto* file = dynamic_cast<Database*>(&m_services.db);
    const QString question = file ? QStringLiteral("确定要更换店铺密钥吗？\r\n更换后程序会重新启动。")
                                  : QStringLiteral("确定要更换店铺密钥吗？\r\n以后的备份都用新密钥加密。");
    if (!m_services.prompter.askYesNo(
            question, QStringLiteral("提示"), Prompter::Icon::Question, this, Prompter::Default::No))
        return;
    // Re-keying copies the whole file, a few seconds for a large shop.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const KeyChangeOutcome outcome = file
        ? changeShopKey(*file, key, ShopKey(), BackupSettings::settingsFile(*file))
        : changeBackupKey(key, ShopKey());
    QGuiApplication::restoreOverrideCursor();
    if (!outcome.changed) {
        m_services.prompter.message(outcome.message, Prompter::defaultTitle(), Prompter::Icon::Error, this);
        return;
    }
    m_changedTo = key;
    showState();
    if (m_services.prompter.askYesNo(outcome.message + QStringLiteral("\r\n是否现在导出密钥文件，妥善保管？"),
            QStringLiteral("提示"), Prompter::Icon::Question, this, Prompter::Default::Yes))
        exportKey();
    if (!file)
        return;
    // The connection was closed with the old file: the program starts anew on
    // the re-keyed one.
    accept();
    if (m_restart)
        m_restart();
}

void ShopKeyWindow::exportKey()
{
    const QString key = keyInUse();
    if (key == QString::fromLatin1(kDatabasePassword)) {
        m_services.prompter.info(QStringLiteral("还没有设置本店的密钥！"), this);
        return;
    }
    Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("导出密钥文件");
    dialog.filter = QStringLiteral("*.key (*.key)");
    dialog.proposedName = QStringLiteral("店铺密钥.key");
    dialog.defaultSuffix = QStringLiteral("key");
    const QString target = m_services.prompter.saveFile(dialog, this);
    if (target.isEmpty())
        return;
    // A key file written over the data would lose every sale.
    const bool ontoData = m_services.db.dialect() == Connection::Dialect::SQLite
        && writesOntoDatabase(target, m_services.db.path());
    if (ontoData || !ShopKey::exportTo(target, key)) {
        m_services.prompter.info(QStringLiteral("导出失败！"), this);
        return;
    }
    m_services.prompter.info(QStringLiteral("密钥文件已导出：%1\r\n请把它存放在安全的地方。")
                                 .arg(QDir::toNativeSeparators(target)),
        this);
}

} // namespace tillora
