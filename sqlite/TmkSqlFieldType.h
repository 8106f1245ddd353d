// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace ql {

// Field type codes of result columns and query parameters (one byte). Column
// typing yields String, Integer, Float, DateTime, Blob and Memo; binding
// knows them all. Codes without a name (14, 17 to 22, above 25) cannot be bound.
enum class TmkSqlFieldType : uint8_t {
    Unknown = 0,
    String = 1,
    Smallint = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    Blob = 15,
    Memo = 16,
    FixedChar = 23,
    WideString = 24,
    Largeint = 25,
};

}  // namespace ql
