// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql::test {

// A fresh directory under the system temp dir, removed with everything in it
// when the object goes. Path() ends without a slash.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to a file inside the directory and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace ql::test
