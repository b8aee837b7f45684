#pragma once

#include "EngineFixture.h"

namespace tillora::test {

// A fresh template database on the engine under test.
class StoreFixture : public EngineTest {
protected:
    // Every statement on the table fails from now on, as on a damaged file.
    void breakTable(const QString& table)
    {
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"gone %1\"").arg(table)));
    }
    // IDs of the values, in their order.
    template <class T> static std::vector<qint64> idsOf(const std::vector<T>& values)
    {
        std::vector<qint64> ids;
        for (const T& value : values)
            ids.push_back(value.id);
        return ids;
    }
};

} // namespace tillora::test
