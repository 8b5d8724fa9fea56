// Stored form of user passwords: a salted PBKDF2-SHA256 hash, never the password.
// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>". A stored value not in
// this form is a plain-text password of an older database; the start-up check
// replaces such values by their hash.
//
// Threads: pure functions, any thread.
#pragma once

#include <QString>

namespace zendra::catalogue {

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
// True when `password` matches the stored hash. A stored value that is not a hash
// never matches (the start-up check hashes them before anyone logs in).
bool verifyPassword(const QString& password, const QString& stored);

} // namespace zendra::catalogue
