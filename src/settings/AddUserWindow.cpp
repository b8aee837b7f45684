/*
 * Dialog that checks a new user's name, password, confirmation and role, then stores them through
 * Users::add. On success it calls the owner's callback and stays open with its fields unchanged.
 */
#include "settings/AddUserWindow.h"

#include "platform/Prompter.h"
#include "store/Database.h"
#include "store/Users.h"
#include "ui_AddUserWindow.h"
#include "widgets/WindowPlacement.h"

namespace tillora {

AddUserWindow::AddUserWindow(Services services, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::AddUserWindow>())
    , m_services(services)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    // The form cannot keep a carriage return; the rules' lines are CR LF separated.
    m_ui->标签1->setText(QStringLiteral(
        "*普通用户和管理员区别：\r\n\r\n1.不可设置店铺信息\r\n\r\n2.没有管理用户的权限\r\n\r\n"
        "3.不可更改销售票号、收银员\r\n\r\n4.不可删除销售记录\r\n\r\n5.不可取消“保存销售记录。"));
    // The role is stored in a column of 50 characters.
    m_ui->组合框_qx->lineEdit()->setMaxLength(50);
    // Non-modal, so other windows stay usable while users are added.
    setModal(false);
    // A new user gets the administrator role unless the box is edited.
    m_ui->组合框_qx->setEditText(QStringLiteral("管理员"));
    connect(m_ui->按钮1, &QPushButton::clicked, this, &AddUserWindow::addUser);
    connect(m_ui->按钮2, &QPushButton::clicked, this, &QDialog::close);
}

AddUserWindow::~AddUserWindow() = default;

void AddUserWindow::addUser()
{
    const QString name = m_ui->编辑框_yhm->text();
    const QString password = m_ui->编辑框_mm->text();
    const QString confirmation = m_ui->编辑框8->text();
    const QString role = m_ui->组合框_qx->currentText();
    // The checks run in this order, and only the first one that fails is shown: an empty name with
    // mismatched passwords reports only the empty name.
    const char* refusal = name.isEmpty() ? "用户不能为空！"
        : password.isEmpty()             ? "密码不能为空！"
        : confirmation.isEmpty()         ? "请输入确认密码！"
        : role.isEmpty()                 ? "请选择权限！"
        : password != confirmation       ? "密码输入不一致，请重新输入！！"
                                         : nullptr;
    if (refusal) {
        m_services.prompter.info(QString::fromUtf8(refusal), this);
        return;
    }
    // Any role text is stored; only "管理员" has administrator rights.
    if (!Users::add(m_services.db, name, role, password)) {
        m_services.prompter.info(QStringLiteral("添加失败！"), this);
        return;
    }
    // With no callback set, nothing else happens after a successful add.
    if (m_onAdded)
        m_onAdded();
}

} // namespace tillora
