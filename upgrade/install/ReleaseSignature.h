// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Release signatures: the information file of a release is signed with the
// release manager's Ed25519 key (RFC 8032, pure Ed25519, over the file's exact
// bytes), and the program verifies it with the public key it was built with.
// The signature file (the information file's address with ".sig") holds the
// 64-byte signature in standard base64 on one line; a line break may end it.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ql::upgrade {

constexpr size_t kReleaseKeyBytes = 32;
constexpr size_t kReleaseSignatureBytes = 64;
// Appended to the information file's address to fetch its signature.
constexpr std::string_view kSignatureSuffix = ".sig";

using ReleasePublicKey = std::array<unsigned char, kReleaseKeyBytes>;

// Keys and signature files that cannot be made, read or written; the message
// names the file and the reason.
class ReleaseKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The public key the program was built with (the build checks its form, so
// it is always there).
ReleasePublicKey BuiltInReleaseKey();

// A public key as standard base64 of its 32 bytes, and back; text that is not
// exactly that gives nullopt.
std::optional<ReleasePublicKey> ParseReleaseKey(std::string_view base64);
std::string ReleaseKeyText(const ReleasePublicKey& key);

// Whether signatureFile (the content of the ".sig") is a valid signature of
// data under key. Anything else in the file than one base64 line of 64 bytes,
// with an optional trailing line break, is no signature.
bool VerifyReleaseSignature(std::string_view data, std::string_view signatureFile, const ReleasePublicKey& key);

// The secret half of a release key: its 32-byte seed, wiped when it goes.
class ReleaseSecretKey {
public:
    // A new random key.
    static ReleaseSecretKey Generate();
    static ReleaseSecretKey FromSeed(const std::array<unsigned char, kReleaseKeyBytes>& seed);
    // Reads a key file written by WriteFile (PKCS#8 PEM, as `openssl genpkey
    // -algorithm ed25519` writes one). Throws ReleaseKeyError.
    static ReleaseSecretKey ReadFile(const std::string& path);

    ReleaseSecretKey(const ReleaseSecretKey&) = delete;
    ReleaseSecretKey& operator=(const ReleaseSecretKey&) = delete;
    ReleaseSecretKey(ReleaseSecretKey&& other) noexcept;
    ~ReleaseSecretKey();

    ReleasePublicKey PublicKey() const;
    // The text of a signature file for data: base64 and a line break.
    std::string SignatureFile(std::string_view data) const;
    // Writes the key to a new file readable only by its owner; an existing
    // file (or link) of that name is never replaced. Throws ReleaseKeyError.
    void WriteFile(const std::string& path) const;

private:
    ReleaseSecretKey() = default;
    std::array<unsigned char, kReleaseKeyBytes> seed_{};
};

}  // namespace ql::upgrade
