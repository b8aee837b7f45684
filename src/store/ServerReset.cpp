#include "store/ServerReset.h"

#include "store/Connection.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"
#include "store/Transfer.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace tillora {

ServerReset::ServerReset(Connection& server)
    : m_server(server)
{
}

ServerReset::~ServerReset() = default;

bool ServerReset::fail(const QString& text)
{
    m_error = text;
    m_transaction.reset();
    return false;
}

bool ServerReset::lock()
{
    m_transaction = std::make_unique<Transaction>(m_server);
    // The reset lock waits for a till that is storing a sale and then keeps
    // every till from saving. The tables are locked against any other change
    // too (a product, a line edited), so that the backup and the counts that
    // check it see the same data as the reset deletes; reading goes on.
    if (!m_transaction->isActive() || !m_server.lockForReset()
        || !m_server.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")
                              .arg(Schema::tableNames().join(QStringLiteral(", ")))))
        return fail(m_server.lastError());
    return true;
}

bool ServerReset::backUp(const QString& target)
{
    if (!m_transaction)
        return fail(QStringLiteral("not locked"));
    const QString temporary = TemporaryFiles::besideTarget(target);
    TemporaryFiles::removeWithJournal(temporary);
    // The local copy is what the shop's key file protects.
    const QString key = ShopKey().currentKey();
    QString error;
    Transfer::Counts copied;
    Transfer::Counts held;
    bool sound = false;
    {
        Database copy;
        sound = copy.open(temporary, key, Database::OpenMode::CreateIfMissing) && Schema::create(copy)
            && Transfer::copyAll(m_server, copy, copied, &error)
            && Transfer::countRows(m_server, held, &error);
        if (!sound && error.isEmpty())
            error = copy.lastError();
    }
    // The copy must open with the password, pass the engine's check and hold
    // as many rows of each table as the server does.
    if (sound) {
        Database check;
        Transfer::Counts inFile;
        sound = check.open(temporary, key);
        if (sound) {
            const auto integrity = check.query(QStringLiteral("PRAGMA integrity_check"));
            sound = integrity && !integrity->empty() && integrity->front().text(1) == QLatin1String("ok")
                && Transfer::countRows(check, inFile, &error) && inFile == held;
        }
        if (!sound && error.isEmpty())
            error = QStringLiteral("the backup copy does not match the server's data");
    }
    if (!sound
        || std::rename(QFile::encodeName(temporary).constData(),
               QFile::encodeName(QFileInfo(target).absoluteFilePath()).constData())
            != 0) {
        TemporaryFiles::removeWithJournal(temporary);
        return fail(error.isEmpty() ? QStringLiteral("cannot write %1").arg(target) : error);
    }
    return true;
}

bool ServerReset::clear()
{
    if (!m_transaction)
        return fail(QStringLiteral("not locked"));
    // One TRUNCATE empties the seven tables at once whatever the shop has sold,
    // where deleting a million sales row by row would outlast the statement
    // timeout; like the rest of the reset it is undone by a rollback.
    if (!m_server.exec(QStringLiteral("TRUNCATE ") + Schema::tableNames().join(QStringLiteral(", "))))
        return fail(m_server.lastError());
    if (!Schema::insertDefaultRows(m_server) || !Schema::continueIdentities(m_server))
        return fail(m_server.lastError());
    return true;
}

bool ServerReset::commit()
{
    if (!m_transaction)
        return fail(QStringLiteral("not locked"));
    const bool committed = m_transaction->commit();
    const QString error = m_server.lastError();
    m_transaction.reset();
    if (!committed)
        m_error = error;
    return committed;
}

} // namespace tillora
