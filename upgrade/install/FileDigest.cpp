// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/FileDigest.h"

#include "platform/Hex.h"
#include "upgrade/install/CryptoLibrary.h"

#include <fstream>
#include <memory>
#include <vector>

namespace ql::upgrade {

std::string FileSha256(const std::string& path)
{
    // The file is opened before the library is loaded, so an unreadable path returns empty without
    // loading libcrypto.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    const CryptoApi* crypto = Crypto();
    if (!crypto)
        return {};
    // The context is freed by the library's own function on every return below.
    const std::unique_ptr<EVP_MD_CTX, decltype(CryptoApi::mdCtxFree)> ctx(crypto->mdCtxNew(), crypto->mdCtxFree);
    if (!ctx || crypto->digestInit(ctx.get(), crypto->sha256(), nullptr) != 1)
        return {};
    std::vector<char> buf(1 << 16);
    // Reads 64 KiB at a time. The last read sets eof and fail, but gcount still holds the partial
    // count, so the tail is hashed too.
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        if (in.gcount() > 0)
            crypto->digestUpdate(ctx.get(), buf.data(), size_t(in.gcount()));
    }
    // bad() separates a read error from the normal end of file.
    if (in.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto->digestFinal(ctx.get(), digest, &length) != 1)
        return {};
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest), length), HexCase::Lower);
}

}  // namespace ql::upgrade
