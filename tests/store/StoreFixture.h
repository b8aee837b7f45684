#pragma once

#include "store/Database.h"
#include "support/DataDir.h"

#include <gtest/gtest.h>

namespace tillora::test {

// A fresh template database, opened as the program opens it.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override { dir.openSecondConnection(db); }
    // Every statement on the table fails from now on, as on a damaged file.
    void breakTable(const QString& table)
    {
        ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE [%1] RENAME TO [gone %1]").arg(table)));
    }
    // IDs of the values, in their order.
    template <class T> static std::vector<qint64> idsOf(const std::vector<T>& values)
    {
        std::vector<qint64> ids;
        for (const T& value : values)
            ids.push_back(value.id);
        return ids;
    }

    DataDir dir;
    Database db;
};

} // namespace tillora::test
