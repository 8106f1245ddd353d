// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ql::test {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place with a unique suffix, so the string is edited
    // through data() and then serves as the directory's path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qlq-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string p = File(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // rdbuf copies the file byte for byte; a file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace ql::test
