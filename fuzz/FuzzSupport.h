// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers of the fuzz targets: a check that aborts (so libFuzzer keeps the
// input), and a scratch directory per process.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <unistd.h>

namespace ql::fuzz {

#define QL_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// A directory of this process, made on first use, in memory where the system
// has /dev/shm (the INI writer syncs every key to disk). The files in it are
// rewritten per input; it is removed at a normal exit and left behind after a
// broken property, with the last input's files, for inspection.
inline const std::string& ScratchDir()
{
    static const std::string dir = [] {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/ql-fuzz-XXXXXX" : "/tmp/ql-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return dir;
}

inline std::string WriteScratchFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ScratchDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace ql::fuzz
