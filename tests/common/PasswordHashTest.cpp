/*
 * Checks PasswordHash. make gives a salted text of at most 50 characters. check compares a
 * password with either such a hash or an older PasswordDigest text and answers Right, RightButOld
 * or Wrong, where RightButOld marks a match against the old digest kind. Damaged or hand-edited
 * hash texts must come out Wrong.
 */
#include "common/PasswordHash.h"

#include "common/Digest.h"

#include <gtest/gtest.h>

using namespace tillora;
using Check = PasswordHash::Check;

namespace {

TEST(PasswordHash, AHashChecksItsPasswordOnly)
{
    // The passwords tried are empty, one with backslashes, quotes and a character outside the
    // Basic Multilingual Plane, and one of 50 characters. A single trailing space must already
    // make the hash Wrong.
    for (const QString& password : { QString(), QStringLiteral("secret"), QStringLiteral("它's\\\"秘密😀"),
             QString(50, QLatin1Char('x')) }) {
        const QString hash = PasswordHash::make(password);
        ASSERT_TRUE(PasswordHash::isHash(hash));
        // The stored text stays within 50 characters, even for the 50-character password.
        EXPECT_LE(hash.size(), 50) << hash.toStdString();
        EXPECT_EQ(PasswordHash::check(password, hash), Check::Right);
        EXPECT_EQ(PasswordHash::check(password + QLatin1Char(' '), hash), Check::Wrong);
        // Each hash has its own salt.
        EXPECT_NE(PasswordHash::make(password), hash);
    }
    // Characters GBK cannot hold stay distinct.
    EXPECT_EQ(
        PasswordHash::check(QStringLiteral("😁"), PasswordHash::make(QStringLiteral("😀"))), Check::Wrong);
}

TEST(PasswordHash, OldDigestsMatchExactly)
{
    // Old digests are compared as exact text, so the same digest in upper case does not match. An
    // empty stored text is Wrong even for an empty password.
    const QString digest = PasswordDigest(QStringLiteral("secret"));
    EXPECT_EQ(PasswordHash::check(QStringLiteral("secret"), digest), Check::RightButOld);
    EXPECT_EQ(PasswordHash::check(QStringLiteral("Secret"), digest), Check::Wrong);
    EXPECT_EQ(PasswordHash::check(QStringLiteral("secret"), digest.toUpper()), Check::Wrong);
    EXPECT_EQ(PasswordHash::check(QString(), PasswordDigest(QString())), Check::RightButOld);
    EXPECT_EQ(PasswordHash::check(QString(), QString()), Check::Wrong);
}

// A damaged or hand-made stored text is refused; parameters that would take
// gigabytes or minutes are not tried.
TEST(PasswordHash, MalformedHashesAreRefused)
{
    const QString good = PasswordHash::make(QStringLiteral("pw"));
    // tail is everything from the third '$' of a good hash on, so each case below puts one changed
    // parameter text in front of a real salt and hash.
    const QString tail = good.mid(good.indexOf(QLatin1Char('$'), 3));
    // Around the parameters 15.2.1 each case changes one thing: a part missing or extra, a part
    // that is not a number, a value too large or too small, the tail one character short or long,
    // '*' as the last character, or the last 20 characters replaced.
    const QString cases[] = {
        QStringLiteral("$A$"),
        QStringLiteral("$A$15.2.1"),
        QStringLiteral("$A$15.2$") + tail.mid(1),
        QStringLiteral("$A$15.2.1.1") + tail,
        QStringLiteral("$A$x.2.1") + tail,
        QStringLiteral("$A$30.2.1") + tail,
        QStringLiteral("$A$9.2.1") + tail,
        QStringLiteral("$A$15.1000000.1") + tail,
        QStringLiteral("$A$15.2.64") + tail,
        QStringLiteral("$A$15.2.1") + tail.chopped(1),
        QStringLiteral("$A$15.2.1") + tail + QLatin1Char('A'),
        good.chopped(1) + QLatin1Char('*'),
        good.left(good.size() - 20) + QString(20, QLatin1Char('A')),
    };
    for (const QString& stored : cases)
        EXPECT_EQ(PasswordHash::check(QStringLiteral("pw"), stored), Check::Wrong) << stored.toStdString();
}

} // namespace
