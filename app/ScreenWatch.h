// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Watching the region the game shows its question in, so that a new
// question is answered without a key: the rules that decide, look by look,
// whether to look at all, when to read, and whether what was read is a new
// answer. Plain C++; the looks are taken by app/gui/ScreenWatch.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql {

// About three looks a second; after a change the next look comes sooner, to
// see whether the picture has stayed still.
inline constexpr int WatchLookMs = 333;
inline constexpr int WatchStillCheckMs = 150;
// The keyword field edited this recently (and focused): the player is typing.
inline constexpr std::uint32_t TypingPauseMs = 2000;

// A look reduced to the mean brightness of blocks of WatchBlock x WatchBlock
// pixels: cheap to keep and compare, and blind to noise inside a block.
inline constexpr int WatchBlock = 4;
// How far a block's brightness must move to count as a change: text that
// appears or goes moves it by far more, a shimmer of the background less.
inline constexpr int WatchChangeLevel = 24;

struct LookPrint {
    int width = 0;  // in blocks
    int height = 0;
    std::vector<std::uint8_t> blocks;
};

// The print of a picture of 8-bit RGB pixels (3 bytes each), its rows
// stride bytes apart.
LookPrint PrintOf(const std::uint8_t* rgb, int width, int height, std::size_t stride);

// True when some block differs by WatchChangeLevel or more, or the looks
// are of different sizes.
bool LooksDiffer(const LookPrint& a, const LookPrint& b);

// Whether the player is typing: the keyword field has the focus and was
// edited less than TypingPauseMs ago (msSinceEdit: none when never).
bool PlayerTyping(bool keywordFocused, std::optional<std::uint32_t> msSinceEdit);

// What tells one question read from another: the bank question it matched
// when it matched one, else the text read without its digits and blanks,
// since a header's countdown changes digits only. failure: why the read
// failed, empty when it did not.
std::string WatchAnswerKey(const std::string& matchedQuestion, const std::string& textRead, const std::string& failure);

enum class WatchStep {
    Wait,      // look again in WatchLookMs
    LookSoon,  // it has just changed: look again in WatchStillCheckMs
    Read,      // it changed and then stayed still: read this look
};

class ScreenWatchRules {
public:
    // Whether to look now at all.
    static bool MayLook(bool windowShown, bool playerTyping) { return windowShown && !playerTyping; }

    // Takes a look. Read when the picture changed since it was last read and
    // is as it was at the look before; while a read is under way (busy) a
    // still picture waits for the next look. The first look counts as a change.
    WatchStep Look(LookPrint print, bool busy);

    // A read finished with this key: true when it is another question than
    // the last answer shown, which it then becomes.
    bool NewAnswer(const std::string& key);
    // An answer shown for another reason (the player's own read).
    void Shown(const std::string& key) { lastAnswer_ = key; }

    // The next look counts as a change (the watch turned on again).
    void Restart();

private:
    std::optional<LookPrint> previous_;
    bool read_ = false;  // the picture has been read since it last changed
    std::optional<std::string> lastAnswer_;
};

}  // namespace ql
