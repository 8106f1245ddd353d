// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcurl, loaded with the first transfer rather than with the program: it
// brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH...) that
// would be loaded and relocated on every start of the window, and most runs
// never download anything.

#include <curl/curl.h>

namespace ql::upgrade {

// The functions of libcurl the transfers use, of the types its header
// declares.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// libcurl loaded and set up (curl_global_init) on the first call, from any
// thread, and kept for the process's life; null when it cannot be loaded.
const CurlApi* Curl();

}  // namespace ql::upgrade
