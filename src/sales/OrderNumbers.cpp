/*
 * Builds order numbers as a prefix plus a seven-byte sequence. startNumber seeds the sequence from
 * the newest stored sale, while advance only increments the number it is given. Each failed Sales
 * query shows "查询失败！" and yields empty text, and the prefix is read afresh on every call.
 */
#include "sales/OrderNumbers.h"

#include "common/DateTexts.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Sales.h"

namespace tillora {

OrderNumbers::OrderNumbers(Connection& db, Prompter& prompter, const Clock& clock)
    : m_db(db)
    , m_prompter(prompter)
    , m_clock(clock)
{
}

void OrderNumbers::reportQueryFailure()
{
    m_prompter.info(QStringLiteral("查询失败！"));
}

void OrderNumbers::readMode(int& mode)
{
    const auto stored = Sales::numberingMode(m_db);
    if (!stored) {
        reportQueryFailure();
        return;
    }
    mode = *stored;
}

QString OrderNumbers::customPrefix()
{
    const auto prefix = Sales::customOrderPrefix(m_db);
    if (!prefix) {
        reportQueryFailure();
        return QString();
    }
    return *prefix;
}

QString OrderNumbers::newestRecordId()
{
    const auto id = Sales::newestSaleId(m_db);
    if (!id) {
        reportQueryFailure();
        return QString();
    }
    // An id of 0 counts as no sale and gives the same empty text as a failed query.
    return *id == 0 ? QString() : QString::number(*id);
}

QString OrderNumbers::newestOrderNumber()
{
    const QString id = newestRecordId();
    // Empty text covers both no sale and a failed query; the failure was already reported, so
    // nothing is shown twice.
    if (id.isEmpty())
        return QString();
    const auto number = Sales::orderNumberOf(m_db, id.toLongLong());
    if (!number) {
        reportQueryFailure();
        return QString();
    }
    return *number;
}

QString OrderNumbers::prefixFor(int mode)
{
    return mode == 1 ? customPrefix() : DateStamp(m_clock.now());
}

QString OrderNumbers::startNumber(int mode)
{
    const QString prefix = prefixFor(mode);
    const QString last = newestOrderNumber();
    return prefix + (last.isEmpty() ? QStringLiteral("0000000") : gbkRight(last, kSequenceBytes));
}

QString OrderNumbers::advance(const QString& current, int mode)
{
    if (mode != 1 && mode != 2)
        return current;
    // The sequence is incremented and zero-padded: "…0000041" gives 42, which is padded to
    // "0000042". An input of 9999999 gives eight digits, which the padding leaves as they are.
    QString sequence = numberText(numberFromText(gbkRight(current, kSequenceBytes)) + 1);
    while (gbkLength(sequence) < kSequenceBytes)
        sequence.prepend(QLatin1Char('0'));
    return prefixFor(mode) + sequence;
}

} // namespace tillora
