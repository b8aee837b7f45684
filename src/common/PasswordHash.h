#pragma once

#include <QString>

namespace tillora {

// A password kept as a salted Argon2id hash with its parameters, in few enough
// characters for the users table's 50-character column:
//
//   $A$15.2.1$<salt: 12 bytes, 16 base64url characters><hash: 15 bytes, 20 characters>
//
// 15.2.1: memory 2^15 KiB (32 MiB), 2 passes, 1 lane. The password's UTF-8
// bytes are hashed. Passwords stored before (the MD5 digest of Digest.h) are
// still accepted, and said to need hashing anew.
namespace PasswordHash {

// A new hash of the password under a fresh random salt; empty when the
// hashing itself failed (out of memory).
QString make(const QString& password);

enum class Check { Wrong, Right, RightButOld };
// Whether the password is the one stored: a hash made by make() is computed
// again with its own salt and parameters (parameters beyond sane bounds are
// refused rather than tried); anything else is compared with the password's
// MD5 digest, exactly, and a match is RightButOld.
Check check(const QString& password, const QString& stored);

bool isHash(const QString& stored);

} // namespace PasswordHash
} // namespace tillora
