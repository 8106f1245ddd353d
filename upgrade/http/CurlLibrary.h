// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcurl, loaded with the first transfer rather than with the program: it
// brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH...) that
// would be loaded and relocated on every start of the window, and most runs
// never download anything.

#include <curl/curl.h>

namespace ql::upgrade {

// The functions of libcurl the transfers use.
struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* handle);
    curl_slist* (*slist_append)(curl_slist* list, const char* line);
    void (*slist_free_all)(curl_slist* list);
};

// libcurl loaded and set up (curl_global_init) on the first call, from any
// thread, and kept for the process's life; null when it cannot be loaded.
const CurlApi* Curl();

}  // namespace ql::upgrade
