#pragma once

#include "widgets/Services.h"

#include <QString>
#include <functional>

class QWidget;

namespace tillora {

// Puts the program back to a new database: the open database is first copied
// to a backup file the user chooses and checked, then replaced by the template,
// and the program restarts on it. On the server the backup is a database file
// of the same kind, and the server's rows are replaced by the template's.
class DataReset {
public:
    DataReset(Services services, std::function<void()> restart);

    void run(QWidget* owner);

private:
    void resetServer(const QString& target, QWidget* owner);

    Services m_services;
    std::function<void()> m_restart;
};

} // namespace tillora
