// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ArgParser.h"

#include "cli/CliTexts.h"
#include "platform/GbkCodec.h"

#include <charconv>

namespace ql::cli {

ArgParser::ArgParser(const std::vector<std::string>& args, std::set<std::string> valueOptions,
                     std::set<std::string> flagOptions)
{
    // An unknown option is reported only once the whole line has been read,
    // so that --help anywhere before "--" still shows the help.
    std::optional<std::string> firstError;
    // Once "--" is seen, every later word is positional, including "--help" and words that begin
    // with "-".
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-", an empty word and any word not starting with "-" are positional.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help" || a == "-h")
            throw HelpRequested();
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only words starting with "--" split at the first "=": "--key=a=b" gives the name "--key"
        // and the value "a=b", while "-k=v" stays one name and so is unknown.
        if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // Without an inline value, the next word is taken whatever it is, so "--key --full" stores
        // "--full" as the key. A repeated value option keeps its last value.
        if (valueOptions.count(name)) {
            if (inlineValue) {
                values_[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                values_[name] = args[++i];
            } else if (!firstError) {
                firstError = clitext::OptionNeedsValue(name);
            }
        } else if (flagOptions.count(name) && !inlineValue) {
            flags_.insert(name);
        } else if (!firstError) {
            firstError = clitext::UnknownOption(a);
        }
    }
    if (firstError)
        throw UsageError(*firstError);
}

bool ArgParser::Has(const std::string& option) const { return flags_.count(option) || values_.count(option); }

std::optional<std::string> ArgParser::Value(const std::string& option) const
{
    const auto it = values_.find(option);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::string ArgParser::ValueOr(const std::string& option, const std::string& fallback) const
{
    return Value(option).value_or(fallback);
}

int ArgParser::IntValueOr(const std::string& option, int fallback) const
{
    const auto v = Value(option);
    if (!v)
        return fallback;
    int n = 0;
    // from_chars takes only digits after an optional minus: "12x" stops short of the end, "+5"
    // fails, overflow sets an error, and "-3" parses but is refused as negative.
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size() || n < 0)
        throw UsageError(clitext::NotANumber(option, *v));
    return n;
}

void ArgParser::ExpectPositional(size_t min, size_t max) const
{
    if (positional_.size() < min)
        throw UsageError(clitext::MissingArgument);
    if (positional_.size() > max)
        throw UsageError(clitext::TooManyArguments);
}

std::string GbkArgument(const std::string& utf8, const std::string& what)
{
    // Validity is checked first, so bytes that are not UTF-8 get the NotUtf8 message rather than
    // the GBK one.
    if (!IsValidUtf8(utf8))
        throw UsageError(clitext::NotUtf8(what));
    auto gbk = Utf8ToGbkExact(utf8);
    if (!gbk)
        throw UsageError(clitext::NotInGbk(what));
    return std::move(*gbk);
}

}  // namespace ql::cli
