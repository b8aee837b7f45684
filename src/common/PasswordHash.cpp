/*
 * Stores and checks passwords as texts of the form "$A$m.p.l$" followed by a base64url salt and
 * hash, using Argon2id. make draws a random salt, hashes the password under the default Parameters
 * and writes the text. check takes a stored text apart with parse, hashes the password again with
 * the stored salt and parameters, and compares the two results. A stored text without the prefix
 * is compared with the password's digest instead.
 */
#include "common/PasswordHash.h"

#include "common/Digest.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <argon2.h>
#include <optional>

namespace tillora::PasswordHash {

namespace {

const QString kPrefix = QStringLiteral("$A$");
constexpr int kSaltBytes = 12;
// The full text is 3 + 7 ("15.2.1$") + 16 + 20 = 46 characters, which fits the 50-character
// column.
constexpr int kHashBytes = 15;
constexpr int kSaltChars = 16; // 12 bytes in base64 without padding
constexpr int kHashChars = 20; // 15 bytes

struct Parameters {
    int memoryLog2 = 15;
    int passes = 2;
    int lanes = 1;
};

// What a stored text may ask for: enough to hold every hash this program has
// made, and no more, so that a damaged or hostile row cannot make a login take
// gigabytes or minutes.
bool isSane(const Parameters& p)
{
    return p.memoryLog2 >= 10 && p.memoryLog2 <= 20 && p.passes >= 1 && p.passes <= 10 && p.lanes >= 1
        && p.lanes <= 8;
}

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

std::optional<QByteArray> argon2id(const QString& password, const QByteArray& salt, const Parameters& p)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray hash(kHashBytes, Qt::Uninitialized);
    // The memory cost is 1 << memoryLog2 KiB. isSane caps memoryLog2 at 20, so the shift stays
    // well inside uint32_t.
    const int result = argon2id_hash_raw(uint32_t(p.passes), uint32_t(1) << p.memoryLog2, uint32_t(p.lanes),
        bytes.constData(), size_t(bytes.size()), salt.constData(), size_t(salt.size()), hash.data(),
        size_t(hash.size()));
    if (result != ARGON2_OK)
        return std::nullopt;
    return hash;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct Stored {
    Parameters parameters;
    QByteArray salt;
    QByteArray hash;
};

std::optional<Stored> parse(const QString& stored)
{
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    const qsizetype end = stored.indexOf(QLatin1Char('$'), kPrefix.size());
    // The rest after the second '$' must be exactly 36 characters: the salt and the hash with no
    // separator between them, which is why they are cut apart by position below.
    if (end < 0 || stored.size() - end - 1 != kSaltChars + kHashChars)
        return std::nullopt;
    // Between the prefix and the '$' there must be three dot-separated integers, as in "15.2.1".
    const QStringList numbers = stored.mid(kPrefix.size(), end - kPrefix.size()).split(QLatin1Char('.'));
    if (numbers.size() != 3)
        return std::nullopt;
    bool ok[3] = {};
    Stored s;
    s.parameters = { numbers[0].toInt(&ok[0]), numbers[1].toInt(&ok[1]), numbers[2].toInt(&ok[2]) };
    if (!ok[0] || !ok[1] || !ok[2] || !isSane(s.parameters))
        return std::nullopt;
    const auto decode = [](const QString& text, int bytes) -> std::optional<QByteArray> {
        // With the abort flag, a bad character makes decoding fail instead of being skipped. The
        // size check also turns away text that decodes to the wrong length.
        const auto result = QByteArray::fromBase64Encoding(
            text.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.size() != bytes)
            return std::nullopt;
        return result.decoded;
    };
    const auto salt = decode(stored.mid(end + 1, kSaltChars), kSaltBytes);
    const auto hash = decode(stored.mid(end + 1 + kSaltChars), kHashBytes);
    if (!salt || !hash)
        return std::nullopt;
    s.salt = *salt;
    s.hash = *hash;
    return s;
}

} // namespace

bool isHash(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

QString make(const QString& password)
{
    const Parameters parameters;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Fills kSaltBytes / 4 = 3 words of 32 bits, which is 12 bytes, so kSaltBytes must stay a
    // multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const auto hash = argon2id(password, salt, parameters);
    if (!hash)
        return {};
    return kPrefix
        + QStringLiteral("%1.%2.%3$").arg(parameters.memoryLog2).arg(parameters.passes).arg(parameters.lanes)
        + QString::fromLatin1(salt.toBase64(kBase64) + hash->toBase64(kBase64));
}

Check check(const QString& password, const QString& stored)
{
    if (isHash(stored)) {
        const auto parsed = parse(stored);
        if (!parsed)
            return Check::Wrong;
        const auto hash = argon2id(password, parsed->salt, parsed->parameters);
        // If the hashing fails, the result counts as Wrong, just like a mismatch.
        return hash && sameBytes(*hash, parsed->hash) ? Check::Right : Check::Wrong;
    }
    // An empty stored value is always Wrong, whatever the password's digest would be.
    return !stored.isEmpty() && stored == PasswordDigest(password) ? Check::RightButOld : Check::Wrong;
}

} // namespace tillora::PasswordHash
