// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/UpdateInfo.h"

#include "platform/AsciiCase.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace ql::upgrade {

namespace {

bool IsNumber(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of up to `maxDigits` decimal digits between blanks, or nothing.
template <typename T>
std::optional<T> Number(std::string_view s, size_t maxDigits)
{
    // Blanks are trimmed first and the digit limit keeps the sum from overflowing T; for example,
    // " 042 " gives 42, while "4 2", "-1" and "" give nothing.
    s = TrimBlanks(s);
    if (!IsNumber(s) || s.size() > maxDigits)
        return std::nullopt;
    T n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// Nine digits always fit an int: the largest, 999999999, is below 2^31.
std::optional<int> SmallNumber(std::string_view s) { return Number<int>(s, 9); }

// Compares two digit strings as numbers of any length.
int CompareNumbers(std::string_view a, std::string_view b)
{
    // Leading zeros are dropped, but one digit always remains, so "000" becomes "0".
    const auto strip = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0')
            s.remove_prefix(1);
        return s;
    };
    a = strip(a);
    b = strip(b);
    // Once the zeros are gone, the longer digit string is the larger number; "007" against "10"
    // compares "7" with "10" and gives -1.
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    // Digit strings of equal length order the same by bytes as by value.
    const int c = a.compare(b);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Four parts at "."; missing parts are "0" and the fourth keeps any further dots.
std::vector<std::string_view> VersionParts(std::string_view v)
{
    // For example, "1.2" gives "1","2","0","0", and "1.2.3.4.5" gives "1","2","3","4.5", whose
    // last part is not a number.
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

// A key name longer than this is looked up by a plain search instead.
constexpr size_t kMaxIndexedKey = 64;

// The information text read for many keys: lower-cased once, with the first
// place of every "#name=" and of every control character noted in one pass,
// so that a large file with many keys costs no more than reading it.
class InfoText {
public:
    explicit InfoText(std::string_view text) : text_(text), lowered_(LowerAscii(text))
    {
        // Positions rise through the pass, so controls_ comes out sorted, as the lower_bound in
        // Value needs.
        for (size_t p = 0; p < lowered_.size(); ++p) {
            const unsigned char c = static_cast<unsigned char>(lowered_[p]);
            if (c < 32)
                controls_.push_back(p);
            if (c != '#')
                continue;
            // Only the first '=' within 65 bytes after '#' counts, so a name up to kMaxIndexedKey
            // long is indexed; try_emplace keeps the earliest '#' for each name, which is the
            // place a plain search for "#name=" finds.
            const size_t window = std::min(lowered_.size(), p + 1 + kMaxIndexedKey + 1);
            for (size_t q = p + 1; q < window; ++q)
                if (lowered_[q] == '=') {
                    firstKey_.try_emplace(std::string_view(lowered_).substr(p + 1, q - p - 1), p);
                    break;
                }
        }
    }

    // The value as InfoValue reads it; empty when missing.
    std::string_view Value(std::string_view key, bool braced) const
    {
        const std::string lowerKey = LowerAscii(key);
        size_t start = std::string::npos;
        // The first character is assumed to be '#' and is skipped for the index lookup.
        const std::string_view name = std::string_view(lowerKey).substr(lowerKey.empty() ? 0 : 1);
        // The index answers only unbraced "#name" keys that it could have recorded; braced keys,
        // longer names and names holding '=' search the lowered text instead.
        if (!braced && !lowerKey.empty() && lowerKey[0] == '#' && name.size() <= kMaxIndexedKey &&
            name.find('=') == std::string_view::npos) {
            if (const auto it = firstKey_.find(name); it != firstKey_.end())
                start = it->second + lowerKey.size() + 1;
        } else {
            const std::string needle = lowerKey + (braced ? "={" : "=");
            if (const auto at = lowered_.find(needle); at != std::string::npos)
                start = at + needle.size();
        }
        if (start == std::string::npos)
            return {};
        size_t end = text_.size();
        if (braced) {
            // A braced value ends at the first '}' after its start, or at the end of the text when
            // none follows.
            end = std::min(end, text_.find('}', start));
        } else if (const auto c = std::lower_bound(controls_.begin(), controls_.end(), start); c != controls_.end()) {
            // An unbraced value ends at the first byte below 32 at or after its start, which is
            // normally its line break.
            end = *c;
        }
        // The file ends with a line break, which is never part of a value.
        end = std::min(end, text_.size() >= 2 ? text_.size() - 2 : 0);
        return end > start ? text_.substr(start, end - start) : std::string_view();
    }

private:
    std::string_view text_;
    std::string lowered_;
    std::vector<size_t> controls_;                           // places of bytes below 32
    // Its keys are views into lowered_, valid only while this object's lowered_ is.
    std::unordered_map<std::string_view, size_t> firstKey_;  // name after "#" -> its first "#"
};

// A byte count: decimal digits only, enough for any file.
std::optional<int64_t> ByteCount(std::string_view s) { return Number<int64_t>(s, 18); }

}  // namespace

std::string InfoValue(std::string_view text, std::string_view key, bool braced, const std::string& def)
{
    // Each call indexes the whole text anew, and a present but empty value also gives def.
    const std::string_view value = InfoText(text).Value(key, braced);
    return value.empty() ? def : std::string(value);
}

std::vector<std::string> ProgramCandidates(const TauUpdateInfo& info, std::string_view programName)
{
    std::vector<std::string> names;
    for (int i = 0; i < info.files.Count(); ++i) {
        // An entry with a value after its name is skipped.
        if (!info.files.Value(i).empty())
            continue;  // installed where it names
        const std::string name = LastPathComponent(info.files.Name(i));
        // When any unvalued entry's last path component is the program itself, no candidates are
        // returned at all.
        if (name == programName)
            return {};
        if (!name.empty() && name.find('.') == std::string::npos)
            names.push_back(name);
    }
    return names;
}

TacUpgradeMethod UpgradeMethodFromText(std::string_view methodValue)
{
    // Only the first character decides, so "12" means an external setup, and an empty or unknown
    // value means self-upgrade.
    if (!methodValue.empty() && methodValue.front() == '1')
        return TacUpgradeMethod::umUseExternalSetup;
    if (!methodValue.empty() && methodValue.front() == '2')
        return TacUpgradeMethod::umRedirectToURL;
    return TacUpgradeMethod::umSelfUpgrade;
}

TauUpdateInfo ParseUpdateInfo(std::string_view text)
{
    const InfoText info_text(text);
    TauUpdateInfo info;
    info.date = info_text.Value("#date", false);
    info.version = info_text.Value("#version", false);
    info.message = info_text.Value("#message", true);
    info.method = UpgradeMethodFromText(info_text.Value("#method", false));

    // Text taken into the list; more than the file may hold means values that
    // overlap, which only a hostile file has.
    int64_t taken = 0;
    bool overLimit = false;
    // take returns false on a missing "#url" entry or once over the limit, which ends the numbered
    // loop.
    const auto take = [&](const std::string& suffix) {
        const std::string_view entry = info_text.Value("#url" + suffix, false);
        if (entry.empty() || overLimit)
            return false;
        const std::string_view sha = TrimBlanks(info_text.Value("#sha256" + suffix, false));
        // The counted bytes are the entry and its digest; only values that overlap in the file can
        // push them past kMaxInfoFileSize.
        taken += int64_t(entry.size() + sha.size());
        if (taken > kMaxInfoFileSize || info.files.Count() >= kMaxInfoFiles) {
            overLimit = true;
            return false;
        }
        // The digest and limit lists grow only when Add accepts the entry, so all three lists stay
        // index for index.
        if (info.files.Add(std::string(entry))) {
            info.sha256.push_back(LowerAscii(sha));
            info.sizeLimit.push_back(
                ByteCount(info_text.Value("#size" + suffix, false)).value_or(kDefaultDownloadLimit));
        }
        return true;
    };
    take("");
    take("0");
    // Numbered entries continue after those of "#url" and "#url0" and end
    // at the first number without a value.
    for (int n = info.files.Count() + 1; take(std::to_string(n)); ++n) { }
    if (overLimit) {
        // Going over either limit drops every entry, so such a file offers no files.
        info.files.Clear();
        info.sha256.clear();
        info.sizeLimit.clear();
    }
    return info;
}

VersionDate Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the calendar fields in local time; tm_year counts from 1900 and tm_mon
    // from 0.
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
    // The year is everything after the second '/', so a third slash makes it not a number and
    // gives today.
    const auto year = SmallNumber(text.substr(second + 1));
    if (!month || !day || !year || *year < 1 || *year > 9999)
        return today;
    const std::chrono::year_month_day ymd{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                                          std::chrono::day{unsigned(*day)}};
    // A month above 12 or a day past its month's end fails ok() and also gives today.
    if (!ymd.ok())
        return today;
    return ymd;
}

std::string FormatVersionDate(VersionDate date)
{
    const std::chrono::year_month_day ymd{date};
    char buf[16];
    // Month and day are zero-padded to two digits and the year to four, as MM/DD/YYYY.
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(ymd.month()), unsigned(ymd.day()), int(ymd.year()));
    return buf;
}

int CompareVersions(std::string_view a, std::string_view b)
{
    const auto pa = VersionParts(a);
    const auto pb = VersionParts(b);
    // All eight parts must be digit strings; otherwise the whole strings are compared bytewise, so
    // "1.0a" against "1.0" gives 1.
    const bool numeric = std::all_of(pa.begin(), pa.end(), IsNumber) && std::all_of(pb.begin(), pb.end(), IsNumber);
    if (!numeric) {
        const int c = a.compare(b);
        return c > 0 ? 1 : c < 0 ? -1 : 0;
    }
    // Parts compare by value, so "1.10" is newer than "1.9".
    for (size_t i = 0; i < 4; ++i)
        if (const int c = CompareNumbers(pa[i], pb[i]); c != 0)
            return c;
    return 0;
}

bool IsNewer(const TauUpdateInfo& info, const TauVersionSettings& settings, VersionDate today)
{
    if (settings.control == TauVevuVavividuVersionControl::byNumber)
        return CompareVersions(info.version, settings.versionNumber) > 0;
    // Two unreadable dates both become today and compare equal, which is not newer.
    return ParseVersionDate(info.date, today) > ParseVersionDate(settings.versionDate, today);
}

bool IsNewer(std::string_view infoText, const TauVersionSettings& settings, VersionDate today)
{
    return IsNewer(ParseUpdateInfo(infoText), settings, today);
}

bool UpdateAvailable(std::string_view infoText, const TauVersionSettings& settings, VersionDate today)
{
    const TauUpdateInfo info = ParseUpdateInfo(infoText);
    // A newer file with no downloadable entries offers no update.
    return IsNewer(info, settings, today) && !info.files.Empty();
}

}  // namespace ql::upgrade
