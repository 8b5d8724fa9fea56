// Salted password hashes; see users_password.h.
#include "catalogue/users_password.h"

#include <QRandomGenerator>
#include <QStringList>

// The low-level digest calls are marked deprecated in OpenSSL 3 but remain part of
// it; they let the two padded key states be computed once instead of every round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace zendra::catalogue {
namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// The count is stored with each hash, so it can be raised later without breaking
// stored passwords.
constexpr int kIterations = 10000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// PBKDF2-HMAC-SHA256 with the inner and outer padded key states hashed once and
// copied for each round: a round is then two one-block digests. OpenSSL's own
// PBKDF2 sets the HMAC up again every round and, at the first call, loads its
// configuration; together about a tenth of a one-PLU upload's start-up.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    if (iterations <= 0)
        return {};
    const QByteArray secret = password.toUtf8();
    std::array<unsigned char, SHA256_CBLOCK> padded{};
    if (secret.size() > qsizetype(padded.size()))
        SHA256(reinterpret_cast<const unsigned char*>(secret.constData()), size_t(secret.size()),
               padded.data());
    else
        std::memcpy(padded.data(), secret.constData(), size_t(secret.size()));
    SHA256_CTX inner;
    SHA256_CTX outer;
    SHA256_Init(&inner);
    SHA256_Init(&outer);
    std::array<unsigned char, SHA256_CBLOCK> pad{};
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = padded[i] ^ 0x36;
    SHA256_Update(&inner, pad.data(), pad.size());
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = padded[i] ^ 0x5c;
    SHA256_Update(&outer, pad.data(), pad.size());

    // One block of output is all a 32-byte key needs.
    std::array<unsigned char, SHA256_DIGEST_LENGTH> u{};
    const auto hmac = [&](const unsigned char* data, size_t size, const unsigned char* tail,
                          size_t tailSize) {
        SHA256_CTX context = inner;
        SHA256_Update(&context, data, size);
        if (tailSize > 0)
            SHA256_Update(&context, tail, tailSize);
        SHA256_Final(u.data(), &context);
        context = outer;
        SHA256_Update(&context, u.data(), u.size());
        SHA256_Final(u.data(), &context);
    };
    static_assert(kKeyBytes == SHA256_DIGEST_LENGTH);
    const unsigned char blockIndex[4] = {0, 0, 0, 1};
    hmac(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), blockIndex,
         sizeof blockIndex);
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    std::memcpy(key.data(), u.data(), u.size());
    // From the second round on, each digest covers the padded key block and 32
    // bytes: one block holds those bytes and SHA-256's padding for 96 bytes, so a
    // round is two block compressions, without the digest calls' buffering.
    std::array<unsigned char, SHA256_CBLOCK> block{};
    block[u.size()] = 0x80;
    block[SHA256_CBLOCK - 2] = 0x03; // 768 bits
    const auto compress = [&block, &u](const SHA256_CTX& start) {
        SHA256_CTX context = start;
        std::memcpy(block.data(), u.data(), u.size());
        SHA256_Transform(&context, block.data());
        for (size_t i = 0; i < 8; ++i) {
            u[4 * i] = static_cast<unsigned char>(context.h[i] >> 24);
            u[4 * i + 1] = static_cast<unsigned char>(context.h[i] >> 16);
            u[4 * i + 2] = static_cast<unsigned char>(context.h[i] >> 8);
            u[4 * i + 3] = static_cast<unsigned char>(context.h[i]);
        }
    };
    for (int round = 1; round < iterations; ++round) {
        compress(inner);
        compress(outer);
        for (size_t i = 0; i < u.size(); ++i)
            key[qsizetype(i)] = char(key[qsizetype(i)] ^ u[i]);
    }
    OPENSSL_cleanse(block.data(), block.size());
    OPENSSL_cleanse(padded.data(), padded.size());
    OPENSSL_cleanse(pad.data(), pad.size());
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return key;
}

// Constant-time comparison, so the time taken says nothing about the key.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString& stored, ParsedHash& out) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return false;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

} // namespace

QString hashPassword(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kSaltBytes / sizeof(quint32));
    const QByteArray key = derive(password, salt, kIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool isPasswordHash(const QString& stored) {
    ParsedHash parsed;
    return parse(stored, parsed);
}

bool verifyPassword(const QString& password, const QString& stored) {
    ParsedHash parsed;
    if (!parse(stored, parsed))
        return false;
    return sameBytes(derive(password, parsed.salt, parsed.iterations), parsed.key);
}

} // namespace zendra::catalogue
