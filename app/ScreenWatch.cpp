// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenWatch.h"

#include <cstdlib>

namespace ql {

// Each block's mean is its sum divided by its own pixel count, so the partial blocks at the right
// and bottom edges are not darkened by pixels they lack. With width 10, for example, the last
// block across holds only 2 columns.
LookPrint PrintOf(const std::uint8_t* rgb, int width, int height, std::size_t stride)
{
    LookPrint print;
    if (!rgb || width <= 0 || height <= 0)
        return print;
    // Rounds up so the edge pixels get a block. For example, width 10 gives (10 + 3) / 4 = 3
    // blocks across.
    print.width = (width + WatchBlock - 1) / WatchBlock;
    print.height = (height + WatchBlock - 1) / WatchBlock;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(print.width) * static_cast<std::size_t>(print.height));
    std::vector<std::uint32_t> counts(sums.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgb + stride * static_cast<std::size_t>(y);
        const std::size_t blockRow = static_cast<std::size_t>(y / WatchBlock) * static_cast<std::size_t>(print.width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            // Brightness with integer weights (about 0.30 R + 0.59 G + 0.11 B).
            const std::size_t block = blockRow + static_cast<std::size_t>(x / WatchBlock);
            // The weights sum to 256, so the shift gives 0..255 per pixel. A full block sums at
            // most 16 * 255, which fits easily.
            sums[block] += (77u * p[0] + 151u * p[1] + 28u * p[2]) >> 8;
            ++counts[block];
        }
    }
    print.blocks.resize(sums.size());
    // Every block gets at least one pixel, because the block counts round up from the pixel
    // counts, so counts[i] is never zero here.
    for (std::size_t i = 0; i < sums.size(); ++i)
        print.blocks[i] = static_cast<std::uint8_t>(sums[i] / counts[i]);
    return print;
}

bool LooksDiffer(const LookPrint& a, const LookPrint& b)
{
    // A print from empty or invalid input (0 x 0) always differs from a real one, so it counts as
    // a change.
    if (a.width != b.width || a.height != b.height || a.blocks.size() != b.blocks.size())
        return true;
    for (std::size_t i = 0; i < a.blocks.size(); ++i)
        if (std::abs(int(a.blocks[i]) - int(b.blocks[i])) >= WatchChangeLevel)
            return true;
    return false;
}

bool PlayerTyping(bool keywordFocused, std::optional<std::uint32_t> msSinceEdit)
{
    // No edit at all (nullopt) never counts as typing, and an edit exactly TypingPauseMs ago no
    // longer does.
    return keywordFocused && msSinceEdit && *msSinceEdit < TypingPauseMs;
}

std::string WatchAnswerKey(const std::string& matchedQuestion, const std::string& textRead, const std::string& failure)
{
    // A failure outranks a match, and a match outranks the text, so a failed read never looks like
    // a question.
    if (!failure.empty())
        return "failed:" + failure;
    if (!matchedQuestion.empty())
        return "question:" + matchedQuestion;
    std::string text = "text:";
    for (std::size_t i = 0; i < textRead.size(); ++i) {
        const char c = textRead[i];
        // Full-width digits (U+FF10..U+FF19) are digits too.
        if (c == '\xEF' && i + 2 < textRead.size() && textRead[i + 1] == '\xBC' &&
            static_cast<unsigned char>(textRead[i + 2]) >= 0x90 &&
            static_cast<unsigned char>(textRead[i + 2]) <= 0x99) {
            i += 2;
            continue;
        }
        // ASCII digits and the four blanks are dropped, and every other byte is kept as it is. For
        // example, "Q 12 ?" gives "text:Q?".
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            text += c;
    }
    return text;
}

WatchStep ScreenWatchRules::Look(LookPrint print, bool busy)
{
    // Example sequence: the first look finds no previous print and returns LookSoon. An identical
    // next look returns Read and sets read_, and further identical looks return Wait. A still look
    // while busy waits without setting read_, so it is read once busy clears.
    const bool changed = !previous_ || LooksDiffer(*previous_, print);
    // The print is kept even when unchanged, so each look is compared with the one just before it,
    // not with the last one read.
    previous_ = std::move(print);
    if (changed) {
        read_ = false;
        return WatchStep::LookSoon;
    }
    if (read_ || busy)
        return WatchStep::Wait;
    read_ = true;
    return WatchStep::Read;
}

bool ScreenWatchRules::NewAnswer(const std::string& key)
{
    // The first key is always new, since lastAnswer_ starts empty.
    if (lastAnswer_ == key)
        return false;
    lastAnswer_ = key;
    return true;
}

void ScreenWatchRules::Restart()
{
    // lastAnswer_ is kept, so the same question read again after a restart is not reported as new.
    previous_.reset();
    read_ = false;
}

}  // namespace ql
