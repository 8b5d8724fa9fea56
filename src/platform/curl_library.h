// libcurl, loaded when the first e-mail notice is sent instead of at program
// start: linked in, it brought some thirty libraries (Kerberos, LDAP, TLS, SSH,
// ...) into every process, including the many that never send mail, and cost
// each start a few milliseconds. The entry points keep libcurl's own types.
//
// Threads: load() may be called from any thread; it loads once.
#pragma once

#include <QString>
#include <curl/curl.h>

namespace zendra::platform {

struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);

    // The library with curl_global_init done; null with *error when it cannot
    // be loaded (the error stays the same for later calls).
    static const CurlLibrary* load(QString* error);
};

} // namespace zendra::platform
