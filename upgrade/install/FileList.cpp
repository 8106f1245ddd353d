// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/FileList.h"

#include "platform/AsciiCase.h"

namespace ql::upgrade {

// The name is the text before the first "=": "a=b=c" gives "a". An entry without "=" is a name
// only, because find gives npos and substr keeps the whole string.
std::string TauStringList::Name(int i) const
{
    const std::string& e = entries_[size_t(i)];
    return e.substr(0, e.find('='));
}

std::string TauStringList::Value(int i) const
{
    const std::string& e = entries_[size_t(i)];
    const auto eq = e.find('=');
    // The value is everything after the first "=", so "a=b=c" gives "b=c".
    return eq == std::string::npos ? std::string() : e.substr(eq + 1);
}

void TauStringList::SetValue(int i, const std::string& value)
{
    std::string& e = entries_[size_t(i)];
    const auto eq = e.find('=');
    if (eq != std::string::npos)
        e = e.substr(0, eq + 1) + value;
}

bool TauStringList::Add(const std::string& entry)
{
    // Every entry is compared: duplicates of a release's file would otherwise
    // be downloaded twice.
    for (const std::string& e : entries_)
        if (EqualNoCaseAscii(e, entry))
            return false;
    entries_.push_back(entry);
    return true;
}

// With no separator, npos + 1 wraps to 0 and the whole text is returned. A trailing "/" gives an
// empty name.
std::string LastPathComponent(const std::string& address) { return address.substr(address.find_last_of("/\\") + 1); }

}  // namespace ql::upgrade
