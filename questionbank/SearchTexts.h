// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts a search shows to people (UTF-8): status bar, answer pane lines,
// error text, search-mode text.

#include "questionbank/KeywordSql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view SearchingText = "正在查找...";
inline constexpr std::string_view QuestionLinePrefix = "问:";
inline constexpr std::string_view AnswerLinePrefix = "答:";
// Before the label of the option a read quiz panel shows the answer in ("选B").
inline constexpr std::string_view OptionLinePrefix = "选";
inline constexpr std::string_view MissLineText = "未找到相关记录!";
inline constexpr std::string_view DisplayFailureLineText = "查询发生异常";
inline constexpr std::string_view QueryErrorPrefix = "查询发生错误";

// The decimal separator of the user's locale (LC_ALL / LC_NUMERIC / LANG),
// read without changing the program's own locale; "." when there is none.
std::string UserDecimalSeparator();

// Elapsed milliseconds as seconds in the shortest form: no exponent, no
// trailing zeros, at most three decimals: 16 -> 0.016, 1500 -> 1.5, 2000 -> 2.
std::string SecondsText(uint32_t elapsedMs, std::string_view decimalSeparator);

// "找到3条记录 耗时0.016秒"
std::string FoundStatusText(size_t count, std::string_view seconds);
// "未找到相关记录! 耗时0.016秒"
std::string MissStatusText(std::string_view seconds);
// The found text for a count above 0, else the miss text.
std::string SearchStatusText(size_t count, uint32_t elapsedMs, std::string_view decimalSeparator);

// "查询发生错误" immediately followed by the failure's message. A message that
// is not UTF-8 quotes GBK bytes of the bank (an answer that is no cipher) and
// is converted; the database layer's messages are UTF-8 already.
std::string QueryErrorText(std::string_view message);

// The status bar text of a search mode; none for a value other than 0, 1, 2.
std::optional<std::string_view> SearchModeText(SearchMode mode);

}  // namespace ql
