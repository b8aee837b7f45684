// Tillora's benchmark program: prints its figures; no timing is asserted in tests.
#include "BackupBench.h"
#include "MemoryBench.h"
#include "RecordsBench.h"
#include "RekeyBench.h"
#include "SalesBench.h"
#include "StartupBench.h"
#include "ThermalBench.h"

#include <QApplication>
#include <cstring>

int main(int argc, char** argv)
{
    // The toolkit needs a display platform to start, so offscreen is set only when none is given;
    // a platform chosen in the environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With no arguments every benchmark runs. Otherwise only the names given run, matched exactly,
    // and unknown names are ignored. For example, "sales memory" runs sales and then memory,
    // always in the fixed order below rather than the order typed.
    const bool all = argc < 2;
    const auto wanted = [&](const char* name) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], name) == 0)
                return true;
        }
        return all;
    };
    if (wanted("startup"))
        bench::runStartup(QStringLiteral(TILLORA_EXE), QStringLiteral(BARE_START_EXE));
    if (wanted("sales"))
        bench::runSales();
    if (wanted("records"))
        bench::runRecords();
    if (wanted("thermal"))
        bench::runThermal();
    if (wanted("memory"))
        bench::runMemory();
    if (wanted("backup"))
        bench::runBackup();
    if (wanted("rekey"))
        bench::runRekey();
    return 0;
}
