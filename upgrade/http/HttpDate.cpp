// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/HttpDate.h"

#include "platform/TextTrim.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <vector>

namespace ql::upgrade {

namespace {

// Matches only the first three letters, case-insensitively, so "Sunday" and "sun" both give the
// index of "SUN"; a word shorter than three letters gives -1.
int NameIndex(const std::string& word, const char* const names[], int count)
{
    if (word.size() < 3)
        return -1;
    for (int i = 0; i < count; ++i)
        if (strncasecmp(word.c_str(), names[i], 3) == 0)
            return i;
    return -1;
}

constexpr const char* kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Accepts digits only, at most nine of them, so std::stoi can never overflow an int and never sees
// a sign.
bool ToInt(const std::string& s, int& out)
{
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    out = std::stoi(s);
    return true;
}

// Takes "h:m" or "h:m:s", with seconds 0 when absent; a seconds value of 60 is let through.
bool ParseClock(const std::string& t, int& h, int& m, int& sec)
{
    std::vector<std::string> parts;
    std::stringstream ss(t);
    std::string p;
    while (std::getline(ss, p, ':'))
        parts.push_back(p);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    sec = 0;
    return ToInt(parts[0], h) && ToInt(parts[1], m) && (parts.size() == 2 || ToInt(parts[2], sec)) && h < 24 &&
           m < 60 && sec < 61;
}

}  // namespace

std::string TrimHeaderValue(const std::string& s) { return std::string(TrimBytes(s, " \t\r\n")); }

HttpTime ParseHttpDate(const std::string& input)
{
    std::string s = TrimHeaderValue(input);
    // A leading weekday, abbreviated or full, is dropped with everything up to the first blank, so
    // "Sun, 06 Nov 1994 ..." continues as "06 Nov 1994 ...".
    if (NameIndex(s.substr(0, 3), kDays, 7) >= 0) {
        const auto sp = s.find(' ');
        if (sp == std::string::npos)
            return 0;
        s = TrimHeaderValue(s.substr(sp + 1));
    }
    // The day-month-year part is separated by '-' (RFC 850) or by blanks.
    const auto firstSpace = s.find(' ');
    const auto firstDash = s.find('-');
    // For example "06-Nov-94 08:49:37 GMT" has its first dash at 2, before the first blank, so '-'
    // is chosen.
    const char sep = (firstDash != std::string::npos && firstDash > 1 && firstDash < firstSpace) ? '-' : ' ';

    std::vector<std::string> tokens;
    {
        std::string cur;
        size_t i = 0;
        // Date fields with `sep`, the rest by blanks.
        int dateFields = 0;
        // Only the first two dashes split tokens; later dashes stay in place, so a zone such as
        // "-0800" keeps its sign. The example above gives 06, Nov, 94, 08:49:37, GMT.
        for (; i < s.size(); ++i) {
            const char c = s[i];
            const bool isSep = (dateFields < 2 && c == sep) || c == ' ';
            if (isSep) {
                if (!cur.empty()) {
                    tokens.push_back(cur);
                    cur.clear();
                    if (sep == '-' && dateFields < 2)
                        ++dateFields;
                }
            } else {
                cur += c;
            }
        }
        if (!cur.empty())
            tokens.push_back(cur);
    }
    if (tokens.size() < 3)
        return 0;

    int month = NameIndex(tokens[0], kMonths, 12);
    int day = 1;
    size_t next = 2;
    // Month first is asctime's order: "Nov  6 08:49:37 1994" gives Nov, 6, 08:49:37, 1994. A day
    // that is not a number falls back to 1 rather than failing.
    if (month >= 0) {
        if (!ToInt(tokens[1], day))
            day = 1;
    } else {
        if (!ToInt(tokens[0], day))
            day = 1;
        month = NameIndex(tokens[1], kMonths, 12);
        if (month < 0)
            return 0;
    }
    int year = 0;
    std::string clock;
    if (!ToInt(tokens[next], year)) {
        // asctime: the time comes before the year.
        clock = tokens[next];
        if (next + 1 >= tokens.size() || !ToInt(tokens[next + 1], year))
            return 0;
        next += 2;
    } else {
        ++next;
        if (next < tokens.size() && tokens[next].find(':') != std::string::npos)
            clock = tokens[next++];
    }
    // Two-digit years are windowed: 94 becomes 1994 and 25 becomes 2025.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    int h = 0, m = 0, sec = 0;
    if (!clock.empty() && !ParseClock(clock, h, m, sec))
        return 0;
    if (day < 1 || day > 31)
        return 0;

    long offset = 0;
    if (next < tokens.size()) {
        const std::string& zone = tokens[next];
        // A name such as "GMT" leaves the offset at 0. "+0800" gives hh 8, mm 0 and an offset of
        // 28800, which is then subtracted from the time.
        if (zone.size() > 4 && (zone[0] == '+' || zone[0] == '-')) {
            int hh = 0, mm = 0;
            if (!ToInt(zone.substr(1, 2), hh) || !ToInt(zone.substr(3, 2), mm))
                return 0;
            offset = (hh * 3600L + mm * 60L) * (zone[0] == '+' ? 1 : -1);
        }
    }

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = sec;
    // timegm reads the fields as UTC and normalizes them in place, which is why a changed tm_mday
    // exposes a day that does not exist.
    const std::time_t t = timegm(&tm);
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day)
        return 0;  // an impossible date such as 31 Feb
    return t - offset;
}

}  // namespace ql::upgrade
