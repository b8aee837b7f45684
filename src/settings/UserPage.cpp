/*
 * Lists the users from the database and keeps the chosen row's id, name and role for editing and
 * deleting. Adding opens a modeless window and editing opens a modal one; both refill the list
 * when they report a change. Deleting refuses the logged-in user, asks for confirmation and
 * refills the list after it succeeds.
 */
#include "settings/UserPage.h"

#include "platform/Prompter.h"
#include "settings/AddUserWindow.h"
#include "settings/EditUserWindow.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/Users.h"
#include "ui_SettingsWindow.h"
#include "widgets/ReportList.h"

#include <QSignalBlocker>

namespace tillora {

UserPage::UserPage(Ui::SettingsWindow& ui, Services services, QWidget* owner)
    : QObject(owner)
    , m_ui(ui)
    , m_services(services)
    , m_owner(owner)
{
    ReportList::setColumns(m_ui.超级列表框2, { 50, 80, 80 });
    connect(m_ui.超级列表框2, &QTreeWidget::currentItemChanged, this, &UserPage::rowChosen);
    connect(m_ui.按钮_添加1, &QPushButton::clicked, this, &UserPage::openAddUser);
    connect(m_ui.按钮_修改1, &QPushButton::clicked, this, &UserPage::openEditUser);
    connect(m_ui.按钮_删除1, &QPushButton::clicked, this, &UserPage::deleteUser);
}

void UserPage::enter()
{
    FillUserList();
}

void UserPage::FillUserList()
{
    QTreeWidget* list = m_ui.超级列表框2;
    // Blocking signals keeps clear() and the refill from reaching rowChosen, so nothing counts as
    // chosen until the user picks a row.
    const QSignalBlocker quiet(list);
    m_selected.reset();
    list->clear();
    const auto users = Users::all(m_services.db);
    if (!users) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    for (const User& user : *users)
        ReportList::append(list, { user.name, user.role }, user.id);
    list->setCurrentItem(nullptr);
}

void UserPage::rowChosen(QTreeWidgetItem* item)
{
    // A null item leaves the previous choice in place.
    if (item)
        m_selected = ChosenUser { ReportList::tag(item), item->text(1), item->text(2) };
}

void UserPage::openAddUser()
{
    auto* window = new AddUserWindow(m_services, m_owner);
    // Deleted when closed. Each add refills the list, which also clears the choice.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOnAdded([this] { FillUserList(); });
    window->show();
}

void UserPage::openEditUser()
{
    if (!m_selected) {
        m_services.prompter.message(
            QStringLiteral("请选择要修改的行！"), QStringLiteral("提示："), Prompter::Icon::None, m_owner);
        return;
    }
    EditUserWindow window(m_services, m_selected->id, m_selected->name, m_selected->role, m_owner);
    window.setOnChanged([this] { FillUserList(); });
    window.exec();
}

void UserPage::deleteUser()
{
    Prompter& prompter = m_services.prompter;
    if (!m_selected) {
        prompter.message(
            QStringLiteral("请选择要删除的行！"), QStringLiteral("提示："), Prompter::Icon::None, m_owner);
        return;
    }
    const QString& currentUser = m_services.session.currentUser;
    // Compared by name with the session's user, not by id.
    if (m_selected->name == currentUser) {
        prompter.message(QStringLiteral("当前用户(") + currentUser + QStringLiteral(")正在使用，无法删除！"),
            QStringLiteral("提示"), Prompter::Icon::None, m_owner);
        return;
    }
    if (!prompter.askYesNo(QStringLiteral("真的要删除用户 ") + m_selected->name + QStringLiteral(" 吗？"),
            QStringLiteral("注意"), Prompter::Icon::None, m_owner))
        return;
    // A successful delete refills the list, which resets the choice so a second click cannot
    // target the removed id.
    if (Users::remove(m_services.db, m_selected->id))
        FillUserList();
    else
        prompter.info(QStringLiteral("数据删除失败"), m_owner);
}

} // namespace tillora
