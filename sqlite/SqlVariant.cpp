// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqlVariant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace ql {

namespace {

[[noreturn]] void CannotConvert(const SqlVariant& v, const char* target)
{
    // The message names the source kind through VarTypeName and the kind asked for.
    throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(v) + ") into type (" + target +
                        ")");
}

// Trims only spaces and tabs; other white space stays and makes the parse fail.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

template <class T>
std::optional<T> ParseWhole(std::string_view s)
{
    s = Trimmed(s);
    // from_chars takes a leading '-' but not '+', so a plus is stripped first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used: "12abc" and "1.5" fail here, and a value out of range sets ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view s)
{
    s = Trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // isfinite rejects "inf" and "nan", which from_chars accepts.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A double rounded half to even into T, or null when it does not fit.
template <class T>
std::optional<T> RoundInto(double d)
{
    // 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);  // default rounding mode: half to even
    // Accepts min up to, but not including, -min: for int32 that is -2^31 to 2^31, both exact as
    // doubles. NaN fails both tests, and 2147483647.6 rounds to 2^31 and gives null.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r < -static_cast<double>(std::numeric_limits<T>::min())))
        return std::nullopt;
    return static_cast<T>(r);
}

template <class T>
T VarToWhole(const SqlVariant& v, const char* target)
{
    std::optional<T> result;
    // Empty gives 0. Null and byte arrays match no branch and throw below.
    if (VarIsEmpty(v))
        result = 0;
    else if (const auto* i = std::get_if<int32_t>(&v))
        result = *i;
    else if (const auto* d = std::get_if<double>(&v))
        result = RoundInto<T>(*d);
    else if (const auto* dt = std::get_if<SqlDateTime>(&v))
        result = RoundInto<T>(dt->value);
    else if (const auto* s = std::get_if<std::string>(&v)) {
        // Integer parse first, so a 64-bit text keeps every digit that a double would round. Only
        // texts such as "2.5" fall back to rounding.
        result = ParseWhole<T>(*s);
        if (!result)
            if (const auto d2 = ParseNumber(*s))
                result = RoundInto<T>(*d2);
    }
    if (!result)
        CannotConvert(v, target);
    return *result;
}

}  // namespace

const char* VarTypeName(const SqlVariant& v)
{
    // Indexed by the alternative's position, so this list follows the order of SqlVariant's
    // alternatives one to one.
    static constexpr const char* kNames[] = {"Empty", "Null", "Integer", "Double", "Date", "String", "Array Byte"};
    return kNames[v.index()];
}

std::string VarToStr(const SqlVariant& v)
{
    if (VarIsEmpty(v))
        return {};
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int32_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[32];
        // The shortest text that reads back as the same double: 0.1 gives "0.1". 32 bytes hold any
        // such text.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    if (const auto* dt = std::get_if<SqlDateTime>(&v)) {
        // Checked here so that a bad value throws this conversion message, not DecodeDateTime's.
        if (!IsValidDateTime(*dt))
            CannotConvert(v, "String");
        return DateTimeToStr(*dt);
    }
    CannotConvert(v, "String");
}

int32_t VarToInt(const SqlVariant& v) { return VarToWhole<int32_t>(v, "Integer"); }

int64_t VarToInt64(const SqlVariant& v) { return VarToWhole<int64_t>(v, "Int64"); }

double VarToDouble(const SqlVariant& v)
{
    std::optional<double> result;
    if (VarIsEmpty(v))
        result = 0.0;
    else if (const auto* i = std::get_if<int32_t>(&v))
        result = *i;
    else if (const auto* d = std::get_if<double>(&v))
        result = *d;
    else if (const auto* dt = std::get_if<SqlDateTime>(&v))
        result = dt->value;
    else if (const auto* s = std::get_if<std::string>(&v))
        result = ParseNumber(*s);
    if (!result)
        CannotConvert(v, "Double");
    return *result;
}

bool VarToBool(const SqlVariant& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string_view t = Trimmed(*s);
        auto equalsNoCase = [&](std::string_view word) {
            if (t.size() != word.size())
                return false;
            for (size_t i = 0; i < t.size(); ++i)
                if ((t[i] | 0x20) != word[i])
                    return false;
            return true;
        };
        if (equalsNoCase("true"))
            return true;
        if (equalsNoCase("false"))
            return false;
        // Numeric text counts as true unless it is zero, so "0.0" is false. Empty or other text
        // throws.
        if (const auto d = ParseNumber(t))
            return *d != 0;
        CannotConvert(v, "Boolean");
    }
    // Empty reaches VarToDouble and gives false.
    if (VarIsNull(v) || std::holds_alternative<std::vector<uint8_t>>(v))
        CannotConvert(v, "Boolean");
    return VarToDouble(v) != 0;
}

SqlDateTime VarToDateTime(const SqlVariant& v)
{
    std::optional<SqlDateTime> result;
    if (const auto* dt = std::get_if<SqlDateTime>(&v))
        result = *dt;
    else if (const auto* s = std::get_if<std::string>(&v))
        result = ParseDateTime(*s);
    else if (!VarIsNull(v) && !std::holds_alternative<std::vector<uint8_t>>(v))
        result = SqlDateTime{VarToDouble(v)};
    // A number far outside the years 1 to 9999 is as unconvertible as a word.
    if (!result || !IsValidDateTime(*result))
        CannotConvert(v, "Date");
    return *result;
}

}  // namespace ql
