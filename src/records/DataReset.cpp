#include "records/DataReset.h"

#include "common/DateTexts.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "records/DatabaseTarget.h"
#include "store/Database.h"
#include "store/DatabaseBackup.h"
#include "store/ServerReset.h"
#include "store/TemplateDatabase.h"
#include "store/TemporaryFiles.h"

#include <QFileInfo>

namespace tillora {

DataReset::DataReset(Services services, std::function<void()> restart)
    : m_services(services)
    , m_restart(std::move(restart))
{
}

void DataReset::run(QWidget* owner)
{
    Prompter& prompter = m_services.prompter;
    if (!prompter.askYesNo(QStringLiteral("确定初始化吗,并备份数据吗 ？"), QStringLiteral("提示"),
            Prompter::Icon::None, owner, Prompter::Default::No))
        return;
    // The backup is chosen while the database is still open: a cancelled dialog
    // leaves the program working as before.
    Prompter::FileDialog dialog;
    dialog.filter = QStringLiteral("*.mdb (*)");
    dialog.proposedName = DateStamp(m_services.clock.now()) + QStringLiteral("查询结果");
    dialog.defaultSuffix = QStringLiteral("mdb");
    const QString target = prompter.saveFile(dialog, owner);
    if (target.isEmpty()) {
        prompter.info(QStringLiteral("保存失败！"), owner);
        return;
    }
    if (m_services.db.dialect() == Connection::Dialect::PostgreSQL) {
        resetServer(target, owner);
        return;
    }
    auto* file = dynamic_cast<Database*>(&m_services.db);
    if (!file) {
        prompter.info(QStringLiteral("初始化错误！"), owner);
        return;
    }
    Database& db = *file;
    const QString path = db.path();
    // A backup onto the database (or its journal or lock file) would be replaced
    // by the template at once, and every sale lost with it: refused before
    // anything is written, with the database still open.
    if (writesOntoDatabase(target, path)) {
        prompter.info(QStringLiteral("初始化错误！"), owner);
        return;
    }
    // Copies of an earlier run that was killed while backing up.
    TemporaryFiles::removeLeftovers(QFileInfo(target).absolutePath());
    if (backUpDatabase(db, target)) {
        const QString key = db.password();
        db.close();
        // The template replaces the file in one rename, only after a good backup;
        // a failed write leaves the database as it was.
        prompter.info(writeTemplateDatabase(path, key) ? QStringLiteral("初始化完成，并已备份！")
                                                       : QStringLiteral("初始化错误！"),
            owner);
    } else {
        prompter.info(QStringLiteral("初始化错误！"), owner);
    }
    if (m_restart)
        m_restart();
}

// The shop's data on the server: the backup is a database file like HH.mdb,
// written while the reset holds every till's saving, and the server's rows are
// replaced in the same transaction, so no sale can slip in between the backup
// and the reset and be lost. Any failure before the end leaves the server's data
// as it was.
void DataReset::resetServer(const QString& target, QWidget* owner)
{
    TemporaryFiles::removeLeftovers(QFileInfo(target).absolutePath());
    ServerReset reset(m_services.db);
    const bool done = reset.lock() && reset.backUp(target) && reset.clear() && reset.commit();
    m_services.prompter.info(
        done ? QStringLiteral("初始化完成，并已备份！") : QStringLiteral("初始化错误！"), owner);
    if (m_restart)
        m_restart();
}

} // namespace tillora
