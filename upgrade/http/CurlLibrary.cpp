// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/CurlLibrary.h"

#include "platform/SharedLibrary.h"

namespace ql::upgrade {
namespace {

struct LoadedCurl {
    SharedLibrary library{QL_CURL_SONAME};
    CurlApi api{};
    bool complete = false;

    LoadedCurl()
    {
        // The single & runs every lookup even after one fails; complete is true only when all
        // eight symbols were found.
        complete =
            library.Find(api.global_init, "curl_global_init") & library.Find(api.easy_init, "curl_easy_init") &
            library.Find(api.easy_setopt, "curl_easy_setopt") & library.Find(api.easy_perform, "curl_easy_perform") &
            library.Find(api.easy_getinfo, "curl_easy_getinfo") & library.Find(api.easy_cleanup, "curl_easy_cleanup") &
            library.Find(api.slist_append, "curl_slist_append") &
            library.Find(api.slist_free_all, "curl_slist_free_all");
        // Once per process, before any transfer (the static's set-up runs once).
        if (complete)
            api.global_init(CURL_GLOBAL_DEFAULT);
    }
};

}  // namespace

const CurlApi* Curl()
{
    // The language sets up a function-local static once, on the first call, and other threads
    // calling meanwhile wait for it.
    static const LoadedCurl curl;
    // A library missing any function gives null on every call, with no second attempt to load it.
    return curl.complete ? &curl.api : nullptr;
}

}  // namespace ql::upgrade
