// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/texts/UpgradeTexts.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ql::upgrade {

// Sets the three locale variables for one test and puts them back after.
class LocaleEnv {
public:
    // Each variable is saved before it is changed, and a null argument unsets it for the test.
    LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang)
    {
        Set("LC_ALL", lcAll);
        Set("LC_MESSAGES", lcMessages);
        Set("LANG", lang);
    }
    ~LocaleEnv()
    {
        // Variables that were unset before the test are unset again.
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        // The language is detected again, so the program follows the restored environment.
        DetectLanguage();
    }

private:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // nullopt records that the variable was unset, which is not the same as being set to an
        // empty value.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace ql::upgrade
