// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/EVariantError.h"
#include "sqlite/SqlDateTime.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ql {

struct SqlEmpty {
    bool operator==(const SqlEmpty&) const = default;
};
struct SqlNull {
    bool operator==(const SqlNull&) const = default;
};

// A field or parameter value: empty, null, 32-bit integer, double, date-time,
// byte string (text exactly as the engine holds it, GBK in the bank) or byte array.
using SqlVariant = std::variant<SqlEmpty, SqlNull, int32_t, double, SqlDateTime, std::string, std::vector<uint8_t>>;

inline bool VarIsEmpty(const SqlVariant& v) { return std::holds_alternative<SqlEmpty>(v); }
inline bool VarIsNull(const SqlVariant& v) { return std::holds_alternative<SqlNull>(v); }

// The kind's name as conversion errors spell it: "Empty", "Null", "Integer",
// "Double", "Date", "String", "Array Byte".
const char* VarTypeName(const SqlVariant& v);

// Text form: string as is, integer in decimal, double in its shortest
// round-trip form, date-time as DateTimeToStr, empty -> "". Null, byte
// arrays and a date-time outside the years 1 to 9999 throw EVariantError
// ("Could not convert variant of type (Null) into type (String)", resp.
// "(Array Byte)", "(Date)").
std::string VarToStr(const SqlVariant& v);

// Conversions used when binding parameters. Empty reads as 0 / false; text is
// parsed (numbers with a "." decimal separator, date-times as ParseDateTime,
// booleans as "true"/"false" or a number); doubles round half to even into
// integers; a date-time must lie in the years 1 to 9999. Anything else throws
// EVariantError naming both kinds.
int32_t VarToInt(const SqlVariant& v);
int64_t VarToInt64(const SqlVariant& v);
double VarToDouble(const SqlVariant& v);
bool VarToBool(const SqlVariant& v);
SqlDateTime VarToDateTime(const SqlVariant& v);

}  // namespace ql
