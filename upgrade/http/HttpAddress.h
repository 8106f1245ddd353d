// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace ql::upgrade {

// The parts of an address as a transfer uses them.
struct UrlParts {
    std::string scheme, host, user, password, path, extra;  // extra: "?..." (the query)
    int port = 0;                                           // 0: the scheme's default
};

// Splits an address ("http://" assumed when it has no "://"); the scheme comes
// back in lower case, user, password and path with their %XX escapes decoded.
UrlParts CrackUrl(const std::string& url);
// Escapes the query for sending: bytes below 32 or from 128 up and the
// characters space # % * + < > become %XX; a valid %XX escape stays as it is.
std::string EncodeExtra(const std::string& extra);
// The realm of a WWW-Authenticate value: the text after the first `="`, without
// the value's last character.
std::string RealmOf(const std::string& wwwAuthenticate);
// The last component of the address's path, and its host.
std::string AddressFileName(const std::string& url);
std::string AddressHost(const std::string& url);

// Lists of schemes, comma-separated, as libcurl takes them.
// Every scheme a transfer knows: the web, and local files read by our own code.
inline constexpr std::string_view kEveryScheme = "http,https,file";
inline constexpr std::string_view kWebSchemes = "http,https";
// Whether the scheme (lower case) is one of the list.
bool SchemeListed(std::string_view scheme, std::string_view schemes);
// Whether the address (http when it has no "://") uses a scheme of the list.
bool SchemeAllowed(const std::string& url, std::string_view schemes);
// The schemes the addresses named by a file fetched from `url` may use: only
// the web's when the file itself came from the web, so that a server cannot
// make the program read local files or talk to other local services.
std::string_view SchemesNamedFrom(const std::string& url);

}  // namespace ql::upgrade
