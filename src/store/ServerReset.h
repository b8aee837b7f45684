#pragma once

#include <QString>
#include <memory>

namespace tillora {

class Connection;
class Transaction;

// A data reset of the shop's database on the server, step by step:
//
//   lock()     one transaction begins; every till's saving now fails at once
//              (its sale stays on its screen) and every other change waits
//   backUp()   a database file like HH.mdb, with every row the server holds,
//              checked and renamed into place
//   clear()    every row goes, the template's rows come back
//   commit()   the reset takes effect
//
// Whatever fails before commit() leaves the server's data as it was: the
// transaction is rolled back, at the latest when the object goes.
class ServerReset {
public:
    explicit ServerReset(Connection& server);
    ~ServerReset();
    ServerReset(const ServerReset&) = delete;
    ServerReset& operator=(const ServerReset&) = delete;

    bool lock();
    // target is replaced only by a sound copy; nothing is left there otherwise.
    bool backUp(const QString& target);
    bool clear();
    bool commit();

    QString error() const { return m_error; }

private:
    bool fail(const QString& text);

    Connection& m_server;
    std::unique_ptr<Transaction> m_transaction;
    QString m_error;
};

} // namespace tillora
