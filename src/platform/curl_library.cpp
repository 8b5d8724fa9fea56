// Loading libcurl on first use; see curl_library.h.
#include "platform/curl_library.h"

#include <dlfcn.h>
#include <mutex>

namespace zendra::platform {
namespace {

// The outcome of the single load attempt: ok stays false, and error holds the first failure met,
// unless every symbol resolved and global initialisation succeeded.
struct Loaded {
    CurlLibrary library{};
    bool ok = false;
    QString error;
};

// On a missing symbol, `target` is left untouched and `error` names that symbol; in the chain
// below, evaluation stops at the first failure, so only that name is reported.
template <typename F> bool resolve(void* handle, const char* name, F& target, QString& error) {
    void* symbol = ::dlsym(handle, name);
    if (!symbol) {
        error = QStringLiteral("libcurl has no %1").arg(QLatin1String(name));
        return false;
    }
    target = reinterpret_cast<F>(symbol);
    return true;
}

Loaded loadOnce() {
    Loaded loaded;
    // Never closed: libcurl keeps global state for the life of the process.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = QStringLiteral("libcurl cannot be loaded: %1")
                           .arg(QString::fromLocal8Bit(reason ? reason : "unknown reason"));
        return loaded;
    }
    CurlLibrary& c = loaded.library;
    CURLcode (*globalInit)(long) = nullptr;
    QString& e = loaded.error;
    if (!resolve(handle, "curl_global_init", globalInit, e) ||
        !resolve(handle, "curl_easy_init", c.easy_init, e) ||
        !resolve(handle, "curl_easy_setopt", c.easy_setopt, e) ||
        !resolve(handle, "curl_easy_perform", c.easy_perform, e) ||
        !resolve(handle, "curl_easy_getinfo", c.easy_getinfo, e) ||
        !resolve(handle, "curl_easy_strerror", c.easy_strerror, e) ||
        !resolve(handle, "curl_easy_cleanup", c.easy_cleanup, e) ||
        !resolve(handle, "curl_slist_append", c.slist_append, e) ||
        !resolve(handle, "curl_slist_free_all", c.slist_free_all, e))
        return loaded;
    // Global initialisation runs only after every entry point has resolved.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        e = QStringLiteral("libcurl could not be initialised");
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

// call_once runs loadOnce once, even when threads race, so a failure is never retried and every
// later caller gets the same error; the returned pointer refers to the static and stays valid for
// the life of the process.
const CurlLibrary* CurlLibrary::load(QString* error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = loadOnce(); });
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

} // namespace zendra::platform
