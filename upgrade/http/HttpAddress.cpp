// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/HttpAddress.h"

#include "platform/AsciiCase.h"
#include "platform/PercentEscape.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ql::upgrade {

UrlParts CrackUrl(const std::string& input)
{
    UrlParts p;
    std::string url = input.find("://") == std::string::npos ? "http://" + input : input;
    const auto schemeEnd = url.find("://");
    // Only the scheme is lowercased; the host and path keep their case.
    p.scheme = LowerAscii(std::string_view(url).substr(0, schemeEnd));
    std::string rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    // The last @ splits, and the first colon separates user from password: "a:b@c@host" gives host
    // "host", user "a" and password "b@c".
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userinfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const auto colon = userinfo.find(':');
        p.user = PercentDecode(userinfo.substr(0, colon));
        if (colon != std::string::npos)
            p.password = PercentDecode(userinfo.substr(colon + 1));
    }
    // host, [v6 host], host:port
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        // Brackets stay in the host: "[::1]:8080" gives host "[::1]" and port 8080. Without a
        // closing bracket the whole authority is the host and no port is read.
        p.host = authority.substr(0, close == std::string::npos ? authority.size() : close + 1);
        if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            portText = authority.substr(close + 2);
    } else {
        const auto colon = authority.find(':');
        p.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    // At most five digits keeps stoi from overflowing. A port that is empty, signed or longer
    // leaves p.port as it was made.
    if (!portText.empty() &&
        std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        portText.size() < 6)
        p.port = std::stoi(portText);
    // Example: "/a#f?x=1" gives path "/a" and extra "?x=1", while in "/a?x=1#f" the fragment stays
    // in extra.
    const auto q = rest.find('?');
    p.path = rest.substr(0, q);
    const auto hash = p.path.find('#');
    if (hash != std::string::npos)
        p.path.resize(hash);  // a fragment is never sent
    if (q != std::string::npos)
        p.extra = rest.substr(q);
    return p;
}

std::string EncodeExtra(const std::string& extra)
{
    // An escape already there is sent as it is: decoding it first would turn
    // "%26" into a "&" that splits the query, and "%20" into "%2520" is never
    // wanted. Every other byte outside the plain set is escaped.
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Plain bytes are 33 to 127 except # % * + < >. A space and any byte of 128 or more go through
    // PercentEscape.
    const auto plain = [](unsigned char c) { return c >= 32 && c < 128 && std::strchr(" #%*+<>", c) == nullptr; };
    std::string out;
    for (size_t i = 0; i < extra.size(); ++i) {
        // Example: in "a%20b" the "%20" is kept, while in "a%2" or "%zz" the % lacks two hex
        // digits and is escaped like any other byte.
        if (extra[i] == '%' && i + 2 < extra.size() && isHex(extra[i + 1]) && isHex(extra[i + 2])) {
            out.append(extra, i, 3);
            i += 2;
        } else {
            out += PercentEscape(std::string(1, extra[i]), plain);
        }
    }
    return out;
}

std::string RealmOf(const std::string& value)
{
    // Example: Basic realm="files" gives files, the text after =" with its last character dropped.
    // A value without =" is returned whole.
    const auto eq = value.find("=\"");
    if (eq == std::string::npos)
        return value;
    std::string realm = value.substr(eq + 2);
    if (!realm.empty())
        realm.pop_back();
    return realm;
}

std::string AddressFileName(const std::string& url)
{
    const std::string path = CrackUrl(url).path;
    // With no slash or backslash, npos + 1 wraps to 0 and the whole path is the name; a path
    // ending in / gives an empty name.
    return path.substr(path.find_last_of("/\\") + 1);
}

std::string AddressHost(const std::string& url) { return CrackUrl(url).host; }

bool SchemeListed(std::string_view scheme, std::string_view schemes)
{
    // Example: scheme "https" against "http,https" fails on "http", drops it with its comma, then
    // matches. An empty scheme never counts, even against an empty entry.
    while (!schemes.empty()) {
        const auto comma = schemes.find(',');
        if (schemes.substr(0, comma) == scheme)
            return !scheme.empty();
        if (comma == std::string_view::npos)
            break;
        schemes.remove_prefix(comma + 1);
    }
    return false;
}

bool SchemeAllowed(const std::string& url, std::string_view schemes)
{
    return SchemeListed(CrackUrl(url).scheme, schemes);
}

std::string_view SchemesNamedFrom(const std::string& url)
{
    // A scheme found in kWebSchemes selects that list; any other scheme selects kEveryScheme.
    return SchemeAllowed(url, kWebSchemes) ? kWebSchemes : kEveryScheme;
}

}  // namespace ql::upgrade
