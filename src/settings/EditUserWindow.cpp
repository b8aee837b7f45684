#include "settings/EditUserWindow.h"

#include "platform/Prompter.h"
#include "store/Database.h"
#include "store/Users.h"
#include "ui_EditUserWindow.h"
#include "widgets/WindowPlacement.h"

namespace tillora {

EditUserWindow::EditUserWindow(
    Services services, qint64 userId, const QString& name, const QString& role, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::EditUserWindow>())
    , m_services(services)
    , m_userId(userId)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    // The form cannot keep a carriage return; the rules' lines are CR LF separated.
    m_ui->标签1->setText(QStringLiteral(
        "\r\n 普通用户不和管理元区别：\r\n\r\n 1.不可设置店铺信息\r\n\r\n 2.没有管理用户的权限\r\n\r\n"
        " 3.不可删除收银员\r\n\r\n 4.不可删除销售记录\r\n\r\n 5.不可取消包保存销售记录\r\n."));
    // The role is stored in a column of 50 characters.
    m_ui->组合框_qx->lineEdit()->setMaxLength(50);
    // The name cannot be changed here: it shows on a button-face background.
    QPalette palette = m_ui->编辑框_yhm->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_ui->编辑框_yhm->setPalette(palette);
    m_ui->编辑框_yhm->setText(name);
    m_ui->组合框_qx->setEditText(role);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &EditUserWindow::modifyUser);
    connect(m_ui->按钮2, &QPushButton::clicked, this, &QDialog::close);
}

EditUserWindow::~EditUserWindow() = default;

// An empty password box keeps the user's password: changing a role must not
// open the account to anyone with the empty password.
void EditUserWindow::modifyUser()
{
    const QString password = m_ui->编辑框_mm->text();
    const bool stored = Users::modify(m_services.db, m_userId, m_ui->编辑框_yhm->text(),
        m_ui->组合框_qx->currentText(), password.isEmpty() ? std::nullopt : std::optional<QString>(password));
    if (!stored) {
        m_services.prompter.info(QStringLiteral("数据修改失败！"), this);
        return;
    }
    m_services.prompter.info(QStringLiteral("修改成功！下次登录生效！"), this);
    if (m_onChanged)
        m_onChanged();
}

} // namespace tillora
