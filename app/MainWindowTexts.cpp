// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowTexts.h"

#include "platform/GbkCodec.h"
#include "platform/PercentEscape.h"
#include "questionbank/encrypt.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace ql {
namespace {

// Enciphered with Encrypt and AnswerKey (qlq encrypt TEXT), kept out of plain
// sight in the executable like the bank's answers.
constexpr std::string_view StartPageCipher = "9F24A9339157DD1CA724";  // start.htm
// https://www.baidu.com/s?ie=utf-8&wd=%s
constexpr std::string_view WebSearchCipher =
    "83DC60EC698D9F94F45DEC502FC971ED63E03BCF678E8ACC34A95EC363E0769BE75F8EA8D2C602";
constexpr std::string_view HomePageCipher = "F06EE277D353E30258";  // help.htm
// GoodSayText deciphers one entry at a time. The array's size is GoodSayCount, so a further text
// needs that count raised.
constexpr std::array<std::string_view, GoodSayCount> GoodSayCiphers = {
    "7502FAFEE4FE8E3C24D9AA",  // 可搜首字母
    "96EC518C6C6F6504E1A4",    // Esc搜网页
    "354C4C34DCDC94311B",      // F1看帮助
};
// The survey label leads to the help's section on sending questions in.
constexpr std::string_view SurveyPage = "help.htm#feedback";

// The deciphered bytes are treated as GBK and converted to UTF-8 for the window.
std::string Deciphered(std::string_view cipher) { return GbkToUtf8(Decrypt(cipher, AnswerKey)); }

bool HasScheme(std::string_view address)
{
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

// A plain file name (with an optional #fragment) as the file URL of that
// file in the application directory; an address with a scheme unchanged.
std::string Resolve(std::string_view address, const std::string& appDir)
{
    if (HasScheme(address))
        return std::string(address);
    const size_t hash = address.find('#');
    std::string url = "file://" + PercentEncode(appDir + std::string(address.substr(0, hash)), true);
    if (hash != std::string_view::npos)
        url += address.substr(hash);
    return url;
}

std::string EnvOr(const char* name, std::string fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so the fallback is used.
    return value && *value ? std::string(value) : fallback;
}

}  // namespace

std::string WindowCaption() { return std::string(WindowCaptionPrefix) + std::string(ProgramVersion); }

std::string BankOpenFailureText(std::string_view failureMessage)
{
    if (failureMessage.find("unable to open database file") != std::string_view::npos)
        return "请不要将本答题器安装在目录含有中文的文件夹内!";
    // No contact number of our own: the text ends after "QQ:".
    return "加载数据失败,请和软件作者联系!\r\n QQ:";
}

WindowAddresses LoadWindowAddresses(const std::string& appDir)
{
    WindowAddresses a;
    const std::string ownStartPage = Resolve(Deciphered(StartPageCipher), appDir);
    a.startPage = EnvOr("QLQUERY_START_PAGE", ownStartPage);
    // The comparison is against the resolved URL, so an environment value equal to the program's
    // own page still counts as own.
    a.startPageIsOwn = a.startPage == ownStartPage;
    a.searchTemplate = Deciphered(WebSearchCipher);
    const std::string searchOverride = EnvOr("QLQUERY_SEARCH_URL", "");
    // An override without exactly one "%s" is reported and ignored. An unset or empty variable
    // keeps the built-in template without a message.
    if (IsSearchTemplate(searchOverride))
        a.searchTemplate = searchOverride;
    else if (!searchOverride.empty())
        std::fprintf(stderr, "qlquery: QLQUERY_SEARCH_URL needs exactly one %%s; using the built-in search\n");
    // Unlike the built-in page, an environment value here is taken as it is, not resolved against
    // appDir.
    a.homePage = EnvOr("QLQUERY_HOME_PAGE", Resolve(Deciphered(HomePageCipher), appDir));
    // SurveyPage is plain text, not enciphered, but is resolved against appDir the same way.
    a.surveyPage = Resolve(SurveyPage, appDir);
    return a;
}

std::string UpdateInfoAddress() { return EnvOr("QLQUERY_UPDATE_URL", std::string(UpdateInfoFileURL)); }

upgrade::ReleasePublicKey UpdatePublicKey()
{
    const std::string text = EnvOr("QLQUERY_UPDATE_KEY", "");
    if (text.empty())
        return upgrade::BuiltInReleaseKey();
    // A value that does not parse falls through to the stderr note and the built-in key.
    if (const auto key = upgrade::ParseReleaseKey(text))
        return *key;
    std::fprintf(stderr, "qlquery: QLQUERY_UPDATE_KEY is not a 32-byte key in standard base64; "
                         "using the built-in key\n");
    return upgrade::BuiltInReleaseKey();
}

bool IsSearchTemplate(std::string_view searchTemplate)
{
    const size_t first = searchTemplate.find("%s");
    // The second search starts after the first match. "q=%s" gives true; "a%sb%s" finds a second
    // match at 5 and gives false.
    return first != std::string_view::npos && searchTemplate.find("%s", first + 2) == std::string_view::npos;
}

std::string WebSearchAddress(std::string_view searchTemplate, std::string_view keywordUtf8)
{
    // Only the first "%s" is replaced. A template without one is returned unchanged, and the
    // keyword is dropped. For example, "x?wd=%s&y" with "a b" gives "x?wd=a%20b&y".
    const size_t at = searchTemplate.find("%s");
    if (at == std::string_view::npos)
        return std::string(searchTemplate);
    std::string address(searchTemplate.substr(0, at));
    address += PercentEncode(keywordUtf8);
    address += searchTemplate.substr(at + 2);
    return address;
}

std::string PercentEncode(std::string_view bytes, bool keepSlash)
{
    // keepSlash lets file paths keep their directory separators.
    return PercentEscape(bytes, [keepSlash](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || (keepSlash && c == '/');
    });
}

std::string GoodSayText(int index)
{
    // An out-of-range index gives empty text instead of reading past the array.
    if (index < 0 || index >= GoodSayCount)
        return {};
    return Deciphered(GoodSayCiphers[static_cast<size_t>(index)]);
}

// The last index and anything above it wrap to 0. A negative index gives index+1, which
// GoodSayText turns into empty text.
int NextGoodSayIndex(int index) { return index >= GoodSayCount - 1 ? 0 : index + 1; }

}  // namespace ql
