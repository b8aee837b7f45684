#pragma once

#include "support/Engine.h"

#include <QString>

namespace tillora::test {

// One statement that makes the shop's database refuse a change to a table, as
// a constraint or a full disk would, in the SQL of the engine this run uses.
// event: "INSERT", "UPDATE" or "UPDATE OF <column>"; condition, when given, a
// test on NEW that limits the refusal to some rows.
inline QString refusalTrigger(
    const QString& name, const QString& event, const QString& table, const QString& condition = {})
{
    if (!testsOnServer()) {
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
        return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(name, event, table, when);
    }
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(condition);
    return QStringLiteral(
        "DO $do$ BEGIN "
        "CREATE OR REPLACE FUNCTION tillora_refuse() RETURNS trigger LANGUAGE plpgsql "
        "AS $f$ BEGIN RAISE EXCEPTION 'refused'; END $f$; "
        "CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION tillora_refuse(); "
        "END $do$")
        .arg(name, event, table, when);
}

// The statement that takes such a refusal away again.
inline QString dropRefusal(const QString& name, const QString& table)
{
    return testsOnServer() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
                           : QStringLiteral("DROP TRIGGER %1").arg(name);
}

} // namespace tillora::test
