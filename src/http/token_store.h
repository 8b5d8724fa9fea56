// Bearer tokens of the HTTP API in table ApiTokens: a new token is 256 random
// bits in URL-safe base64, shown once; only its SHA-256 is stored, with the
// user it acts as, a label, when it was made and when it was last used, and
// when it expires (never when not given).
//
// Threads: belongs to the thread of the connection it is given.
#pragma once

#include "catalogue/database.h"
#include "http/api_message.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace zendra::http {

struct TokenRow {
    int id = 0;
    int userId = 0;
    QString userName;
    QString label;
    QDateTime created;
    QDateTime lastUsed;
    QDateTime expires; // UTC; invalid: never
    bool revoked = false;
};

struct NewToken {
    int id = 0;
    QString token; // the only time it is known
};

enum class TokenLookup { Found, Unknown, Revoked, Expired, Failed };

class TokenStore {
public:
    explicit TokenStore(const catalogue::Connection& connection) : connection_(connection) {}

    static QString hashOf(const QByteArray& token);

    // `expires`: when the token stops working; invalid for never.
    std::optional<NewToken> add(int userId, const QString& label, const QDateTime& expires,
                                QString* error) const;
    std::optional<std::vector<TokenRow>> list(QString* error) const;
    // False and *error when there is no such token or it cannot be revoked.
    bool revoke(int id, QString* error) const;
    // The user behind the token (name and rights read now, so a changed user
    // counts at once); marks it used, at most once a minute.
    TokenLookup find(const QByteArray& token, ApiUser* user, QString* error) const;

private:
    const catalogue::Connection& connection_;
};

} // namespace zendra::http
