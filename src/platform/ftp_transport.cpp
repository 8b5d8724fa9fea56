// FTP through libcurl (see ftp_transport.h).
#include "platform/ftp_transport.h"

#include "platform/curl_library.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zendra::platform {
namespace {

// Server replies reach the header callback one line at a time; 230 (or 202,
// nothing more needed) ends the login.
size_t noteReply(char* data, size_t size, size_t count, void* user) {
    // The full size * count is returned, because any other value makes libcurl abort the transfer.
    const QByteArrayView line(data, qsizetype(size * count));
    if (line.startsWith("230") || line.startsWith("202"))
        *static_cast<bool*>(user) = true;
    return size * count;
}

// A cursor into the pieces (index and offset within it). began records that libcurl asked for
// data; stopped records that the progress callback refused.
struct UploadState {
    const std::vector<QByteArray>* pieces = nullptr;
    const FtpSession::UploadProgress* progress = nullptr;
    std::size_t piece = 0;
    qsizetype offset = 0;
    bool began = false;
    bool stopped = false;
};

// Fills libcurl's buffer across piece boundaries; returning 0 once every piece is used ends the
// upload.
size_t readPieces(char* buffer, size_t size, size_t count, void* user) {
    auto* state = static_cast<UploadState*>(user);
    state->began = true;
    const size_t room = size * count;
    size_t filled = 0;
    const auto& pieces = *state->pieces;
    while (filled < room && state->piece < pieces.size()) {
        const QByteArray& piece = pieces[state->piece];
        const size_t n = std::min(room - filled, size_t(piece.size() - state->offset));
        std::memcpy(buffer + filled, piece.constData() + state->offset, n);
        filled += n;
        state->offset += qsizetype(n);
        // An empty piece also lands here at once, so it still advances the index and gets its own
        // progress call.
        if (state->offset == piece.size()) {
            ++state->piece;
            state->offset = 0;
            // The callback receives the count of pieces sent so far (2 after the second piece) and
            // is skipped when empty; CURL_READFUNC_ABORT makes libcurl end the transfer with an
            // error.
            if (*state->progress && !(*state->progress)(state->piece)) {
                state->stopped = true;
                return CURL_READFUNC_ABORT;
            }
        }
    }
    return filled;
}

struct DownloadState {
    QByteArray* contents = nullptr;
    const FtpSession::Continue* goOn = nullptr;
    std::size_t limit = 0;
    bool began = false;
    bool stopped = false;
    bool tooLarge = false;
};

// The caller's callback is asked before each chunk. Returning 0 instead of `bytes` makes libcurl
// stop with a write error.
size_t writeContents(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<DownloadState*>(user);
    state->began = true;
    if (*state->goOn && !(*state->goOn)()) {
        state->stopped = true;
        return 0;
    }
    const size_t bytes = size * count;
    // Written as a subtraction so it cannot overflow; contents never exceed limit because a chunk
    // is appended only when it fits: limit 100, size 90, chunk 20 gives 20 > 10, too large.
    if (bytes > state->limit - std::size_t(state->contents->size())) {
        state->tooLarge = true;
        return 0;
    }
    state->contents->append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

// One easy handle, reused by every transfer of the session so libcurl can keep its connection.
struct FtpSession::Handle {
    const CurlLibrary* library = nullptr;
    CURL* curl = nullptr;
    bool loggedIn = false; // on the connection libcurl keeps for the next transfer
    ~Handle() {
        if (curl)
            library->easy_cleanup(curl);
    }
};

FtpSession::FtpSession(FtpEndpoint endpoint) : endpoint_(std::move(endpoint)) {}

// Defined here, where Handle is complete, as the owning pointer to it requires.
FtpSession::~FtpSession() = default;

// Loads libcurl only; it makes no connection.
bool FtpSession::available(QString* error) {
    return CurlLibrary::load(error) != nullptr;
}

// Once a handle exists this returns at once; every failure leaves handle_ empty, so the next
// transfer tries again.
FtpResult FtpSession::prepare() {
    if (handle_)
        return FtpResult::Ok;
    QHostAddress address;
    // Only a literal IPv4 address is accepted, so no name lookup ever happens.
    if (!address.setAddress(endpoint_.host) ||
        address.protocol() != QAbstractSocket::IPv4Protocol || endpoint_.port < 1 ||
        endpoint_.port > 65535) {
        lastError_ = QStringLiteral("'%1:%2' is not a dotted IPv4 address and port")
                         .arg(endpoint_.host)
                         .arg(endpoint_.port);
        return FtpResult::ConnectFailed;
    }
    const CurlLibrary* lib = CurlLibrary::load(&lastError_);
    if (!lib)
        return FtpResult::ConnectFailed;
    auto handle = std::make_unique<Handle>();
    handle->library = lib;
    handle->curl = lib->easy_init();
    if (!handle->curl) {
        lastError_ = QStringLiteral("the transfer could not be created");
        return FtpResult::ConnectFailed;
    }
    // The host is rewritten in the address's own text form, which both URLs use.
    endpoint_.host = address.toString();
    CURL* c = handle->curl;
    const QByteArray user = endpoint_.user.toUtf8();
    const QByteArray password = endpoint_.password.toUtf8();
    const long timeoutMs = long(endpoint_.timeout.count());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, as is required when it runs outside the
    // main thread.
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(c, CURLOPT_USERNAME, user.constData()); // copied by libcurl
    lib->easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    lib->easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L); // passive: EPSV, then PASV
    // Binary mode: bytes are sent and received unchanged.
    lib->easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Whole seconds, at least 1: 500 ms gives 1 s, 2500 ms gives 2 s.
    lib->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, timeoutMs / 1000));
    // A transfer that stays below 1 byte per second for that many seconds is aborted.
    lib->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeoutMs / 1000));
    lib->easy_setopt(c, CURLOPT_HEADERFUNCTION, noteReply);
    // The pointer stays valid after the move below, because Handle lives on the heap.
    lib->easy_setopt(c, CURLOPT_HEADERDATA, &handle->loggedIn);
    handle_ = std::move(handle);
    return FtpResult::Ok;
}

// Failures are classed by how far they got: once data flowed, TransferFailed; after a login reply
// but before data, OpenFailed; with no login reply, ConnectFailed.
FtpResult FtpSession::failure(bool transferBegan) {
    if (transferBegan)
        return FtpResult::TransferFailed;
    return handle_->loggedIn ? FtpResult::OpenFailed : FtpResult::ConnectFailed;
}

FtpResult FtpSession::upload(const QString& fileName, const std::vector<QByteArray>& pieces,
                             const UploadProgress& progress) {
    if (const FtpResult prepared = prepare(); prepared != FtpResult::Ok)
        return prepared;
    const CurlLibrary* lib = handle_->library;
    CURL* c = handle_->curl;
    curl_off_t total = 0;
    for (const QByteArray& piece : pieces)
        total += piece.size();
    UploadState state{&pieces, &progress};
    // Cleared so the flag reflects only the replies to this transfer.
    handle_->loggedIn = false;
    // The file name is percent-encoded as a whole, so spaces and characters such as '#' do not
    // break the URL.
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3")
                               .arg(endpoint_.host)
                               .arg(endpoint_.port)
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(fileName)))
                               .toLatin1();
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    lib->easy_setopt(c, CURLOPT_UPLOAD, 1L);
    lib->easy_setopt(c, CURLOPT_READFUNCTION, readPieces);
    lib->easy_setopt(c, CURLOPT_READDATA, &state);
    lib->easy_setopt(c, CURLOPT_INFILESIZE_LARGE, total);
    const CURLcode result = lib->easy_perform(c);
    // Both are reset because `state` dies on return and a later download on the same handle must
    // not upload.
    lib->easy_setopt(c, CURLOPT_UPLOAD, 0L);
    lib->easy_setopt(c, CURLOPT_READDATA, nullptr);
    if (result == CURLE_OK)
        return FtpResult::Ok;
    lastError_ = QString::fromUtf8(lib->easy_strerror(result));
    // A refusal by the progress callback is reported as Stopped, ahead of the failure class, with
    // libcurl's message kept in lastError_.
    if (state.stopped)
        return FtpResult::Stopped;
    return failure(state.began);
}

FtpResult FtpSession::download(const QString& fileName, QByteArray& contents, std::size_t limit,
                               const Continue& goOn) {
    if (const FtpResult prepared = prepare(); prepared != FtpResult::Ok)
        return prepared;
    const CurlLibrary* lib = handle_->library;
    CURL* c = handle_->curl;
    // Cleared first, since the write callback only appends.
    contents.clear();
    DownloadState state{&contents, &goOn, limit};
    handle_->loggedIn = false;
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3")
                               .arg(endpoint_.host)
                               .arg(endpoint_.port)
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(fileName)))
                               .toLatin1();
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, writeContents);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &state);
    // A size the server announces is refused before the transfer begins.
    lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     curl_off_t(std::min<std::uint64_t>(
                         limit, std::uint64_t(std::numeric_limits<curl_off_t>::max()))));
    const CURLcode result = lib->easy_perform(c);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    // 0 removes the size cap for any later transfer on this handle.
    lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    if (result == CURLE_OK)
        return FtpResult::Ok;
    lastError_ = QString::fromUtf8(lib->easy_strerror(result));
    if (state.stopped)
        return FtpResult::Stopped;
    // The cap is caught either by the write callback or by libcurl refusing an announced size;
    // partial data is dropped and its memory released.
    if (state.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        contents.clear();
        contents.squeeze();
        lastError_ = QStringLiteral("the file is larger than %1 bytes").arg(limit);
        return FtpResult::TooLarge;
    }
    return failure(state.began);
}

} // namespace zendra::platform
