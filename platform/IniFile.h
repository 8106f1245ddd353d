// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// A Windows-style profile (INI) file, read and written one key at a time the
// way GetPrivateProfileString/WritePrivateProfileString do it:
//  - section and key names match without regard to ASCII case; the first
//    section and the first key of a name count;
//  - blanks around names and values are dropped, as are quotes around a value;
//  - a write changes the one key's line in place, or adds the key at the end
//    of its section, or adds the section at the end of the file; every other
//    byte (comments, unknown keys, line ends) stays as it was.
// The content is bytes (GBK in practice); nothing is re-encoded. The file is
// opened only inside each call.
class IniFile {
public:
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The key's value; nullopt when the file, the section or the key is
    // missing, or the file cannot be read.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

    // Sets the key, creating the file if needed. The file is replaced as a
    // whole through a temporary file in the same directory, so a failure
    // leaves it as it was; where no such file can be made (a directory the
    // user may not write), an existing writable file is written in place.
    // Returns false when the file cannot be written (errno tells why); names
    // or values holding line breaks are refused.
    // A symbolic link stays a link and the file it leads to is written only
    // when the link (every link of a chain) and that file belong to the user
    // running the program; any other link is refused, and LinkRefusal says why.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Why the last write did not follow the file's symbolic link, for people
    // ("it is a symbolic link that belongs to another user"); empty when it
    // was not refused for that.
    const std::string& LinkRefusal() const { return refusal_; }

private:
    std::string fileName_;
    std::string refusal_;
};

}  // namespace ql
