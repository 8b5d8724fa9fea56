// API tokens; see token_store.h.
#include "http/token_store.h"

#include "catalogue/operations/sql_support.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <array>

namespace zendra::http {
namespace {

// 32 random bytes, taken as eight 32-bit words; Base64url without padding turns them into a
// 43-character token.
constexpr int kTokenBytes = 32;
// LastUsed is written at most once a minute per token, so most requests cause no write.
constexpr int kUsedResolutionSeconds = 60;

// Times are stored in UTC; both engines hand back the UTC wall time.
QDateTime storedUtc(const QVariant& value) {
    // A NULL column gives an invalid time, which find treats as no expiry.
    if (value.isNull())
        return QDateTime();
    QDateTime time = value.toDateTime();
    // setTimeSpec relabels the stored wall time as UTC without shifting it.
    time.setTimeSpec(Qt::UTC);
    return time;
}

QByteArray randomToken() {
    std::array<quint32, kTokenBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), kTokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// Only the SHA-256 hex of a token is stored; find hashes the presented token the same way to look
// it up.
QString TokenStore::hashOf(const QByteArray& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

std::optional<NewToken> TokenStore::add(int userId, const QString& label, const QDateTime& expires,
                                        QString* error) const {
    try {
        const QSqlDatabase db = connection_.db();
        // Reading max+1 and inserting share one transaction, and commit is reached only when both
        // succeeded.
        catalogue::SqlTransaction transaction(db);
        // On an empty table the id becomes 1.
        const int id = catalogue::singleValue(db, QStringLiteral("select max(ID) from ApiTokens"))
                           .value_or(QVariant(0))
                           .toInt() +
                       1;
        const QByteArray token = randomToken();
        // The label is cut to 100 characters; an expiry is stored in UTC, and a token without one
        // stores a typed NULL date-time.
        catalogue::insertRow(
            db, QStringLiteral("ApiTokens"),
            {QStringLiteral("ID"), QStringLiteral("TokenHash"), QStringLiteral("USERID"),
             QStringLiteral("Label"), QStringLiteral("Created"), QStringLiteral("Revoked"),
             QStringLiteral("Expires")},
            {id, hashOf(token), userId, label.left(100), QDateTime::currentDateTime(), false,
             expires.isValid() ? QVariant(expires.toUTC())
                               : QVariant(QMetaType(QMetaType::QDateTime))});
        transaction.commit();
        // The plain token is returned only here; afterwards only its hash exists.
        return NewToken{id, QString::fromLatin1(token)};
    } catch (const catalogue::DatabaseError& failure) {
        *error = failure.message();
        return std::nullopt;
    }
}

std::optional<std::vector<TokenRow>> TokenStore::list(QString* error) const {
    try {
        // The left join keeps tokens whose user row is gone; their login comes back empty.
        QSqlQuery query = catalogue::runSql(
            connection_.db(),
            QStringLiteral("select t.ID, t.USERID, u.UserLogin, t.Label, t.Created, t.LastUsed, "
                           "t.Revoked, t.Expires from ApiTokens t left join USERS u on u.USERID "
                           "= t.USERID order by t.ID"));
        std::vector<TokenRow> rows;
        while (query.next())
            rows.push_back(TokenRow{query.value(0).toInt(), query.value(1).toInt(),
                                    query.value(2).toString(), query.value(3).toString(),
                                    query.value(4).toDateTime(), query.value(5).toDateTime(),
                                    storedUtc(query.value(7)), query.value(6).toBool()});
        return rows;
    } catch (const catalogue::DatabaseError& failure) {
        *error = failure.message();
        return std::nullopt;
    }
}

bool TokenStore::revoke(int id, QString* error) const {
    try {
        const QSqlDatabase db = connection_.db();
        // An unknown id is an error; revoking a token that is already revoked succeeds again.
        if (!catalogue::hasRow(db, QStringLiteral("select 1 from ApiTokens where ID = ?"), {id})) {
            *error = QStringLiteral("there is no token %1").arg(id);
            return false;
        }
        catalogue::runSql(db, QStringLiteral("update ApiTokens set Revoked = ? where ID = ?"),
                          {true, id});
        return true;
    } catch (const catalogue::DatabaseError& failure) {
        *error = failure.message();
        return false;
    }
}

TokenLookup TokenStore::find(const QByteArray& token, ApiUser* user, QString* error) const {
    try {
        const QSqlDatabase db = connection_.db();
        QSqlQuery query = catalogue::runSql(
            db,
            QStringLiteral("select t.ID, t.Revoked, t.LastUsed, u.USERID, u.UserLogin, "
                           "u.UserGrants, t.Expires from ApiTokens t left join USERS u on "
                           "u.USERID = t.USERID where t.TokenHash = ?"),
            {hashOf(token)});
        // A token whose user row is gone counts as unknown, like a hash with no row.
        if (!query.next() || query.value(3).isNull()) {
            *error = QStringLiteral("the token is not known");
            return TokenLookup::Unknown;
        }
        if (query.value(1).toBool()) {
            *error = QStringLiteral("the token was revoked");
            return TokenLookup::Revoked;
        }
        const QDateTime expires = storedUtc(query.value(6));
        // An expiry equal to the current time already counts as expired.
        if (expires.isValid() && expires <= QDateTime::currentDateTimeUtc()) {
            *error = QStringLiteral("the token expired at %1").arg(expires.toString(Qt::ISODate));
            return TokenLookup::Expired;
        }
        const int id = query.value(0).toInt();
        const QDateTime lastUsed = query.value(2).toDateTime();
        *user =
            ApiUser{query.value(3).toInt(), query.value(4).toString(), query.value(5).toInt() != 0};
        // finish releases the select before the update runs on the same connection.
        query.finish();
        const QDateTime now = QDateTime::currentDateTime();
        // E.g. LastUsed 12:00:30 and a request at 12:01:10 is 40 s apart, so no write; at 12:01:30
        // it is 60 s and LastUsed is written. A token never used before is always written.
        if (!lastUsed.isValid() || lastUsed.secsTo(now) >= kUsedResolutionSeconds)
            catalogue::runSql(db, QStringLiteral("update ApiTokens set LastUsed = ? where ID = ?"),
                              {now, id});
        return TokenLookup::Found;
    } catch (const catalogue::DatabaseError& failure) {
        *error = failure.message();
        return TokenLookup::Failed;
    }
}

} // namespace zendra::http
