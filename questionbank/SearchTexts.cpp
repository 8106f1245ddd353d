// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/SearchTexts.h"

#include "platform/GbkCodec.h"

#include <langinfo.h>
#include <locale.h>

namespace ql {

// Returns the radix character of the environment's numeric locale, falling back to "." when that
// locale cannot be made or reports an empty separator.
std::string UserDecimalSeparator()
{
    // newlocale with "" builds a separate locale object from the environment, so the locale the
    // process set through setlocale stays untouched.
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return ".";
    // Copied into a std::string before freelocale, because the text nl_langinfo_l returns belongs
    // to the locale object being freed.
    std::string separator = ::nl_langinfo_l(RADIXCHAR, user);
    ::freelocale(user);
    return separator.empty() ? "." : separator;
}

std::string SecondsText(uint32_t elapsedMs, std::string_view decimalSeparator)
{
    std::string text = std::to_string(elapsedMs / 1000);
    uint32_t fraction = elapsedMs % 1000;
    if (fraction == 0)
        return text;
    // Trailing zeros are stripped while the digit count shrinks with them: 1500 gives fraction
    // 500, then 50, then 5 with digits 1, so "1.5"; 16 stays 16 with digits 3.
    int digits = 3;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    std::string decimals = std::to_string(fraction);
    // Restores the leading zeros to_string drops: for 16 ms the decimals "16" become "016", so the
    // text is "0.016".
    decimals.insert(0, static_cast<size_t>(digits) - decimals.size(), '0');
    text += decimalSeparator;
    text += decimals;
    return text;
}

std::string FoundStatusText(size_t count, std::string_view seconds)
{
    return "找到" + std::to_string(count) + "条记录 耗时" + std::string(seconds) + "秒";
}

std::string MissStatusText(std::string_view seconds) { return "未找到相关记录! 耗时" + std::string(seconds) + "秒"; }

std::string SearchStatusText(size_t count, uint32_t elapsedMs, std::string_view decimalSeparator)
{
    const std::string seconds = SecondsText(elapsedMs, decimalSeparator);
    return count > 0 ? FoundStatusText(count, seconds) : MissStatusText(seconds);
}

std::string QueryErrorText(std::string_view message)
{
    std::string text(QueryErrorPrefix);
    // Text that already validates as UTF-8 is kept as is; only other bytes go through the GBK
    // conversion.
    text += IsValidUtf8(message) ? std::string(message) : GbkToUtf8(message);
    return text;
}

std::optional<std::string_view> SearchModeText(SearchMode mode)
{
    // SearchMode is a byte, so any value from 3 to 255 reaches the default branch.
    switch (mode) {
    case SearchByChinese: return "按汉字搜索";
    case SearchByInitials: return "按拼音首字母搜索";
    case SearchByFullSpell: return "按拼音全拼搜索";
    default: return std::nullopt;
    }
}

}  // namespace ql
