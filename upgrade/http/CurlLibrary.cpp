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
        api.global_init = library.Function<decltype(api.global_init)>("curl_global_init");
        api.easy_init = library.Function<decltype(api.easy_init)>("curl_easy_init");
        api.easy_setopt = library.Function<decltype(api.easy_setopt)>("curl_easy_setopt");
        api.easy_perform = library.Function<decltype(api.easy_perform)>("curl_easy_perform");
        api.easy_getinfo = library.Function<decltype(api.easy_getinfo)>("curl_easy_getinfo");
        api.easy_cleanup = library.Function<decltype(api.easy_cleanup)>("curl_easy_cleanup");
        api.slist_append = library.Function<decltype(api.slist_append)>("curl_slist_append");
        api.slist_free_all = library.Function<decltype(api.slist_free_all)>("curl_slist_free_all");
        complete = api.global_init && api.easy_init && api.easy_setopt && api.easy_perform && api.easy_getinfo &&
                   api.easy_cleanup && api.slist_append && api.slist_free_all;
        // Once per process, before any transfer (the static's set-up runs once).
        if (complete)
            api.global_init(CURL_GLOBAL_DEFAULT);
    }
};

}  // namespace

const CurlApi* Curl()
{
    static const LoadedCurl curl;
    return curl.complete ? &curl.api : nullptr;
}

}  // namespace ql::upgrade
