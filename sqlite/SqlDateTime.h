// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// A point in time as days since 1899-12-30; the fraction is the time of day.
// Days before that date are negative and the time of day is subtracted
// (-1.25 is 1899-12-29 06:00), so the time part always reads forward.
struct SqlDateTime {
    double value = 0;
    bool operator==(const SqlDateTime&) const = default;
};

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DateTimeParts&) const = default;
};

// Null when a part is out of range (years 1 to 9999).
std::optional<SqlDateTime> EncodeDateTime(const DateTimeParts& parts);
// Rounds to the nearest millisecond. A value that is no moment of the years
// 1 to 9999 (NaN, an infinity, 1e300, ...) throws EVariantError, as do the
// text forms below that read it.
DateTimeParts DecodeDateTime(SqlDateTime dt);
// True when DecodeDateTime takes dt.
bool IsValidDateTime(SqlDateTime dt);

// "yyyy/mm/dd hh:nn:ss.zzz": the text form the layer binds date-time values in.
std::string FormatDateTime(SqlDateTime dt);

// "yyyy/mm/dd hh:nn:ss", or "yyyy/mm/dd" alone at midnight: how a date-time
// reads when a caller converts it to text.
std::string DateTimeToStr(SqlDateTime dt);

// Reads "yyyy/mm/dd", "yyyy/mm/dd hh:nn", "yyyy/mm/dd hh:nn:ss",
// "yyyy/mm/dd hh:nn:ss.zzz" or a time alone (on day 0), with blanks around,
// fields of one or more digits, an optional AM/PM after the time, and a year
// of one or two digits taken as 20yy. Null when the text is none of these or a
// field is out of range.
std::optional<SqlDateTime> ParseDateTime(std::string_view text);

}  // namespace ql
