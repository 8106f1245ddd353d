// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace ql::upgrade {

// A list of name=value entries: the name is the text before the first "=",
// the value the text after it. A release's files are listed so: the address
// of each download, and the target it is installed as when it names one.
class TauStringList {
public:
    int Count() const { return int(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const std::string& operator[](int i) const { return entries_[size_t(i)]; }
    std::string Name(int i) const;
    std::string Value(int i) const;
    // Rewrites an entry that has a separator as name=value; one without is
    // left unchanged.
    void SetValue(int i, const std::string& value);
    // Adds the entry unless an equal one (ignoring case) is already listed;
    // returns whether it was added.
    bool Add(const std::string& entry);
    void Clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

// The last part of an address or path, after its last "/" or "\\": the name a
// download without a target is installed under.
std::string LastPathComponent(const std::string& address);

}  // namespace ql::upgrade
