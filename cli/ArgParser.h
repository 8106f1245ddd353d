// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ql::cli {

// Splits a command's arguments into options and positional words.
// Options taking a value are named in valueOptions ("--key"); the others in
// flagOptions ("--full"). Every command also knows --help and -h, which throw
// HelpRequested wherever they stand before "--". "--" ends the options; after
// it every word is positional, so a keyword may begin with "-". Any other word
// that begins with "-" (but "-" alone) is an option: an unknown one throws
// UsageError.
class ArgParser {
public:
    ArgParser(const std::vector<std::string>& args, std::set<std::string> valueOptions,
              std::set<std::string> flagOptions = {});

    bool Has(const std::string& option) const;
    std::optional<std::string> Value(const std::string& option) const;
    std::string ValueOr(const std::string& option, const std::string& fallback) const;
    // Value as a non-negative integer; a non-number is a usage error.
    int IntValueOr(const std::string& option, int fallback) const;
    const std::vector<std::string>& Positional() const { return positional_; }

    // Throws UsageError unless there are between min and max positional words.
    void ExpectPositional(size_t min, size_t max) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};

// A text argument (keyword, SQL, text to spell or encipher) as the GBK the
// core works in. Text that is not UTF-8, or holds a character GBK lacks,
// would be searched or stored garbled: a usage error naming what it is.
std::string GbkArgument(const std::string& utf8, const std::string& what);

}  // namespace ql::cli
