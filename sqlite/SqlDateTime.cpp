// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqlDateTime.h"

#include "sqlite/EVariantError.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ql {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Every fourth year is leap, except centuries that 400 does not divide, so 1900 is not leap and
// 2000 is.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12. EncodeDateTime tests the month before it calls this, so the table is never
// read outside its range.
int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Counts years from March, so the leap day falls at the end of the year; January and February
    // count toward the year before.
    y -= m <= 2;
    // Floor division for negative years too, so each era is a full 400-year cycle of 146097 days
    // (365 × 400 + 97 leap days).
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year from March 1. Month lengths repeat in groups of five that total 153 days, so
    // (153·mp + 2)/5 gives the days before month mp: April (mp 1) gives 155/5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Adds one leap day per fourth year of the era and takes one back per hundredth. yoe stays
    // below 400, so the 400th year needs no term.
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as day 0, as the comment above states.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same year that starts in March.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. doe/1460 removes one per four years,
    // doe/36524 puts centuries back and doe/146096 handles the era's last day, so yoe stays within
    // 0 to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp 0 to 9 are March to December, and 10 and 11 are January and February of the next civil
    // year; that is why the next line adds 1 for them.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day count of the SqlDateTime epoch on the 1970 scale (negative). Subtracting it turns civil day
// numbers into SqlDateTime day numbers.
const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

// Whole days from the epoch to 0001-01-01 and to 9999-12-31.
const int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpochDays;
const int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpochDays;

// The parts of a value that is a moment of the years 1 to 9999 once rounded
// to the millisecond; null for any other (NaN, infinities, 1e300), checked
// before anything is converted to an integer.
std::optional<DateTimeParts> TryDecode(double value)
{
    // Written as a negated conjunction so that NaN, which fails every comparison, is rejected too.
    // Each bound is one day wider than the range, because rounding below can still carry a value
    // in or out.
    if (!(value > static_cast<double>(kFirstDay - 1) && value < static_cast<double>(kLastDay + 1)))
        return std::nullopt;
    double whole = 0;
    const double frac = std::modf(value, &whole);
    // The cast truncates toward zero, which fits the layout where a negative value subtracts its
    // time: -1.25 gives day -1 and a quarter day.
    int64_t days = static_cast<int64_t>(whole);
    // fabs, because a negative value's fraction is negative yet still reads forward as the time of
    // day.
    int64_t ms = std::llround(std::fabs(frac) * kMsPerDay);
    // 0.9999999999 rounds to 86 400 000 ms and becomes 00:00:00.000 of day 1.
    if (ms >= kMsPerDay) {  // rounded up to the next midnight
        ms -= kMsPerDay;
        ++days;
    }
    // Checked again because the carry above can move the day past a bound.
    if (days < kFirstDay || days > kLastDay)
        return std::nullopt;
    DateTimeParts p;
    CivilFromDays(days + kEpochDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    return p;
}

// A small scanner over the text being parsed.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) { }
    bool AtEnd() const { return pos_ >= text_.size(); }
    size_t Pos() const { return pos_; }
    void Rewind(size_t pos) { pos_ = pos; }
    void SkipBlanks()
    {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool Take(char c)
    {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    // An unsigned number of 1 to maxDigits digits; digits counts what was read.
    bool Number(int& value, int& digits, int maxDigits)
    {
        value = 0;
        digits = 0;
        while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (++digits > maxDigits)
                return false;
            value = value * 10 + (text_[pos_++] - '0');
        }
        return digits > 0;
    }
    bool TakeWord(std::string_view word)
    {
        if (text_.size() - pos_ < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char c = text_[pos_ + i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != word[i])
                return false;
        }
        pos_ += word.size();
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool ScanDate(Scanner& s, DateTimeParts& p)
{
    int digits = 0;
    if (!s.Number(p.year, digits, 4))
        return false;
    if (digits <= 2)
        p.year += 2000;
    return s.Take('/') && s.Number(p.month, digits, 2) && s.Take('/') && s.Number(p.day, digits, 2);
}

bool ScanTime(Scanner& s, DateTimeParts& p)
{
    int digits = 0;
    if (!s.Number(p.hour, digits, 2) || !s.Take(':') || !s.Number(p.minute, digits, 2))
        return false;
    if (s.Take(':')) {
        if (!s.Number(p.second, digits, 2))
            return false;
        // Milliseconds come only after seconds, and their digits are read as a count: "12:30:15.5"
        // gives 5 ms, not 500.
        if (s.Take('.') && !s.Number(p.millisecond, digits, 3))
            return false;
    }
    s.SkipBlanks();
    const bool am = s.TakeWord("AM");
    // PM is tried only when AM did not match, so the text is read once.
    const bool pm = !am && s.TakeWord("PM");
    if (am || pm) {
        // With AM or PM the hour must be on a 12-hour clock: 0 and 13 fail.
        if (p.hour < 1 || p.hour > 12)
            return false;
        // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
        p.hour = p.hour % 12 + (pm ? 12 : 0);
    }
    return true;
}

}  // namespace

std::optional<SqlDateTime> EncodeDateTime(const DateTimeParts& p)
{
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kEpochDays);
    // 64-bit arithmetic; the sum stays below one day's milliseconds.
    const int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    const double time = static_cast<double>(ms) / kMsPerDay;
    // A day before the epoch subtracts its time, so TryDecode reads it back the same way.
    return SqlDateTime{days >= 0 ? days + time : days - time};
}

bool IsValidDateTime(SqlDateTime dt) { return TryDecode(dt.value).has_value(); }

DateTimeParts DecodeDateTime(SqlDateTime dt)
{
    if (const auto parts = TryDecode(dt.value))
        return *parts;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g is not a valid date and time", dt.value);
    throw EVariantError(buf);
}

std::string FormatDateTime(SqlDateTime dt)
{
    const DateTimeParts p = DecodeDateTime(dt);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.millisecond);
    return buf;
}

std::string DateTimeToStr(SqlDateTime dt)
{
    const DateTimeParts p = DecodeDateTime(dt);
    char buf[48];
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0)
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", p.year, p.month, p.day);
    else
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
    return buf;
}

std::optional<SqlDateTime> ParseDateTime(std::string_view text)
{
    Scanner s(text);
    DateTimeParts p;
    s.SkipBlanks();
    const size_t start = s.Pos();
    // A time alone starts out like a date: "10:30" reads 10 as the year 2010 and fails only at
    // ':'. The scanner then rewinds and the parts are reset before the text is read as a time.
    if (ScanDate(s, p)) {
        s.SkipBlanks();
        // After a date, whatever is left must be a time.
        if (!s.AtEnd() && !ScanTime(s, p))
            return std::nullopt;
    } else {
        s.Rewind(start);
        p = DateTimeParts{};
        if (!ScanTime(s, p))
            return std::nullopt;
    }
    s.SkipBlanks();
    if (!s.AtEnd())
        return std::nullopt;
    // Range checks are left to EncodeDateTime: month 13 or day 31 of April gives null.
    return EncodeDateTime(p);
}

}  // namespace ql
