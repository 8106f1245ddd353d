// SPDX-License-Identifier: GPL-3.0-or-later
// ql_synthetic_bank COUNT [FILE]: writes a synthetic bank of COUNT questions
// to FILE, or (without FILE) makes sure the cached one exists and prints its
// path - for trying a large bank in qlq or the tool by hand.
#include "bench/SyntheticBank.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ql_synthetic_bank COUNT [FILE]\n");
        return 2;
    }
    try {
        const size_t count = std::stoul(argv[1]);
        if (argc == 3) {
            ql::bench::SyntheticBank::Write(argv[2], count);
            std::printf("%s\n", argv[2]);
        } else {
            std::printf("%s\n", ql::bench::SyntheticBank::Cached(count).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ql_synthetic_bank: %s\n", e.what());
        return 2;
    }
    return 0;
}
