#include "upgrade/UpdateInfo.h"

#include "platform/AsciiCase.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace ql::upgrade {

namespace {

bool IsNumber(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of up to nine digits, or nothing.
std::optional<int> SmallNumber(std::string_view s)
{
    s = TrimBlanks(s);
    if (!IsNumber(s) || s.size() > 9)
        return std::nullopt;
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// Compares two digit strings as numbers of any length.
int CompareNumbers(std::string_view a, std::string_view b)
{
    const auto strip = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0')
            s.remove_prefix(1);
        return s;
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    const int c = a.compare(b);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Four parts at "."; missing parts are "0" and the fourth keeps any further dots.
std::vector<std::string_view> VersionParts(std::string_view v)
{
    std::vector<std::string_view> parts;
    while (parts.size() < 3) {
        const auto dot = v.find('.');
        if (dot == std::string_view::npos)
            break;
        parts.push_back(v.substr(0, dot));
        v.remove_prefix(dot + 1);
    }
    parts.push_back(v);
    while (parts.size() < 4)
        parts.push_back("0");
    return parts;
}

}  // namespace

std::string TauStringList::Name(int i) const
{
    const std::string& e = entries_[size_t(i)];
    return e.substr(0, e.find('='));
}

std::string TauStringList::Value(int i) const
{
    const std::string& e = entries_[size_t(i)];
    const auto eq = e.find('=');
    return eq == std::string::npos ? std::string() : e.substr(eq + 1);
}

void TauStringList::SetValue(int i, const std::string& value)
{
    std::string& e = entries_[size_t(i)];
    const auto eq = e.find('=');
    if (eq != std::string::npos)
        e = e.substr(0, eq + 1) + value;
}

bool TauStringList::Add(const std::string& entry)
{
    // Every entry is compared: duplicates of a release's file would otherwise
    // be downloaded twice.
    for (const std::string& e : entries_)
        if (EqualNoCaseAscii(e, entry))
            return false;
    entries_.push_back(entry);
    return true;
}

std::string InfoValue(std::string_view text, std::string_view key, bool braced, const std::string& def)
{
    const std::string lowered = LowerAscii(text);
    const std::string needle = LowerAscii(key) + (braced ? "={" : "=");
    const auto at = lowered.find(needle);
    if (at == std::string::npos)
        return def;
    const size_t start = at + needle.size();
    // The file ends with a line break, which is never part of a value.
    const size_t limit = text.size() >= 2 ? text.size() - 2 : 0;
    size_t end = start;
    if (braced) {
        const auto close = text.find('}', start);
        end = close == std::string_view::npos ? text.size() : close;
    } else {
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 32)
            ++end;
    }
    end = std::min(end, limit);
    if (end <= start)
        return def;
    return std::string(text.substr(start, end - start));
}

TacUpgradeMethod UpgradeMethodFromText(std::string_view methodValue)
{
    if (!methodValue.empty() && methodValue.front() == '1')
        return TacUpgradeMethod::umUseExternalSetup;
    if (!methodValue.empty() && methodValue.front() == '2')
        return TacUpgradeMethod::umRedirectToURL;
    return TacUpgradeMethod::umSelfUpgrade;
}

TauUpdateInfo ParseUpdateInfo(std::string_view text)
{
    TauUpdateInfo info;
    info.date = InfoValue(text, "#date", false);
    info.version = InfoValue(text, "#version", false);
    info.message = InfoValue(text, "#message", true);
    info.method = UpgradeMethodFromText(InfoValue(text, "#method", false));

    const auto take = [&](const std::string& suffix) {
        const std::string entry = InfoValue(text, "#url" + suffix, false);
        if (entry.empty())
            return false;
        if (info.files.Add(entry))
            info.sha256.push_back(LowerAscii(TrimBlanks(InfoValue(text, "#sha256" + suffix, false))));
        return true;
    };
    take("");
    take("0");
    // Numbered entries continue after those of "#url" and "#url0" and end
    // at the first number without a value.
    for (int n = info.files.Count() + 1; take(std::to_string(n)); ++n) {
    }
    return info;
}

VersionDate Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{unsigned(local.tm_mon + 1)},
                                       std::chrono::day{unsigned(local.tm_mday)}};
}

VersionDate ParseVersionDate(std::string_view text, VersionDate today)
{
    const auto first = text.find('/');
    if (first == std::string_view::npos)
        return today;
    const auto second = text.find('/', first + 1);
    if (second == std::string_view::npos)
        return today;
    const auto month = SmallNumber(text.substr(0, first));
    const auto day = SmallNumber(text.substr(first + 1, second - first - 1));
    const auto year = SmallNumber(text.substr(second + 1));
    if (!month || !day || !year || *year < 1 || *year > 9999)
        return today;
    const std::chrono::year_month_day ymd{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                                          std::chrono::day{unsigned(*day)}};
    if (!ymd.ok())
        return today;
    return ymd;
}

std::string FormatVersionDate(VersionDate date)
{
    const std::chrono::year_month_day ymd{date};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(ymd.month()), unsigned(ymd.day()), int(ymd.year()));
    return buf;
}

int CompareVersions(std::string_view a, std::string_view b)
{
    const auto pa = VersionParts(a);
    const auto pb = VersionParts(b);
    const bool numeric = std::all_of(pa.begin(), pa.end(), IsNumber) && std::all_of(pb.begin(), pb.end(), IsNumber);
    if (!numeric) {
        const int c = a.compare(b);
        return c > 0 ? 1 : c < 0 ? -1 : 0;
    }
    for (size_t i = 0; i < 4; ++i)
        if (const int c = CompareNumbers(pa[i], pb[i]); c != 0)
            return c;
    return 0;
}

bool IsNewer(std::string_view infoText, const TauVersionSettings& settings, VersionDate today)
{
    if (settings.control == TauVevuVavividuVersionControl::byNumber)
        return CompareVersions(InfoValue(infoText, "#version", false), settings.versionNumber) > 0;
    return ParseVersionDate(InfoValue(infoText, "#date", false), today) >
           ParseVersionDate(settings.versionDate, today);
}

bool UpdateAvailable(std::string_view infoText, const TauVersionSettings& settings, VersionDate today)
{
    return IsNewer(infoText, settings, today) && !ParseUpdateInfo(infoText).files.Empty();
}

}  // namespace ql::upgrade
