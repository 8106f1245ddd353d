// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/ReleaseSignature.h"

#include "platform/Base64.h"
#include "platform/FileDescriptor.h"
#include "upgrade/install/CryptoLibrary.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ql::upgrade {
namespace {

// A PEM key file is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxKeyFileBytes = 64 * 1024;
// Owner read and write only.
constexpr mode_t kSecretFileMode = 0600;

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(CryptoApi::pkeyFree)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(CryptoApi::mdCtxFree)>;
using BioPtr = std::unique_ptr<BIO, decltype(CryptoApi::bioFree)>;

// Wipes secret bytes; never left out as a dead store (as OPENSSL_cleanse),
// and needs no library.
void Wipe(void* data, size_t size) { explicit_bzero(data, size); }

// libcrypto, or the failure to sign without it.
const CryptoApi& CryptoForKeys()
{
    // Signing and key files fail with an exception when libcrypto is missing. Verification instead
    // returns false.
    const CryptoApi* crypto = Crypto();
    if (!crypto)
        throw ReleaseKeyError(CryptoMissingText());
    return *crypto;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string SystemReason(int error) { return std::strerror(error); }

// A string that is wiped before its memory is given back.
struct SecretText {
    std::string text;
    ~SecretText() { Wipe(text.data(), text.size()); }
};

}  // namespace

std::optional<ReleasePublicKey> ParseReleaseKey(std::string_view base64)
{
    const std::optional<std::string> bytes = Base64Decode(base64);
    // The decoded text must be exactly 32 bytes, so a key of 31 or 33 bytes is refused.
    if (!bytes || bytes->size() != kReleaseKeyBytes)
        return std::nullopt;
    ReleasePublicKey key{};
    std::memcpy(key.data(), bytes->data(), key.size());
    return key;
}

std::string ReleaseKeyText(const ReleasePublicKey& key)
{
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

bool VerifyReleaseSignature(std::string_view data, std::string_view signatureFile, const ReleasePublicKey& key)
{
    // One line: a single trailing line break (LF or CR LF) is allowed, nothing else.
    if (signatureFile.ends_with('\n'))
        signatureFile.remove_suffix(1);
    // LF is stripped, then CR, so "x\r\n" and "x\n" both become "x". Anything else left over is
    // for Base64Decode to judge.
    if (signatureFile.ends_with('\r'))
        signatureFile.remove_suffix(1);
    const std::optional<std::string> signature = Base64Decode(signatureFile);
    // The length is checked before libcrypto is loaded, so malformed files never load it.
    if (!signature || signature->size() != kReleaseSignatureBytes)
        return false;
    // Without libcrypto nothing is verified, so nothing is accepted.
    const CryptoApi* crypto = Crypto();
    if (!crypto)
        return false;
    // The public key is made from its raw 32 bytes. Ed25519 takes no separate digest, so the init
    // gets no message digest and the data is verified in one call.
    const PkeyPtr pkey(crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), crypto->pkeyFree);
    const MdCtxPtr ctx(crypto->mdCtxNew(), crypto->mdCtxFree);
    if (!pkey || !ctx || crypto->verifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only a result of 1 accepts; 0 (bad signature) and negative results (errors) both reject.
    return crypto->verify(ctx.get(), Bytes(*signature), signature->size(), Bytes(data), data.size()) == 1;
}

ReleaseSecretKey ReleaseSecretKey::Generate()
{
    ReleaseSecretKey key;
    // If the random bytes fail, the exception leaves key to its destructor, which wipes whatever
    // was written.
    if (CryptoForKeys().randPrivBytes(key.seed_.data(), int(key.seed_.size())) != 1)
        throw ReleaseKeyError("no random bytes for a new key");
    return key;
}

ReleaseSecretKey ReleaseSecretKey::FromSeed(const std::array<unsigned char, kReleaseKeyBytes>& seed)
{
    ReleaseSecretKey key;
    // Any 32 bytes form an Ed25519 seed, so nothing is checked.
    key.seed_ = seed;
    return key;
}

// The seed is copied and the source wiped, so only one object holds it; the moved-from object's
// destructor then wipes zeros.
ReleaseSecretKey::ReleaseSecretKey(ReleaseSecretKey&& other) noexcept : seed_(other.seed_)
{
    Wipe(other.seed_.data(), other.seed_.size());
}

ReleaseSecretKey::~ReleaseSecretKey() { Wipe(seed_.data(), seed_.size()); }

namespace {

// The library key is rebuilt from the seed on each use, so the seed is the only secret this object
// keeps.
PkeyPtr PrivateKey(const std::array<unsigned char, kReleaseKeyBytes>& seed)
{
    const CryptoApi& crypto = CryptoForKeys();
    PkeyPtr pkey(crypto.newRawPrivateKey(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), crypto.pkeyFree);
    if (!pkey)
        throw ReleaseKeyError("the Ed25519 key could not be made");
    return pkey;
}

}  // namespace

ReleasePublicKey ReleaseSecretKey::PublicKey() const
{
    const PkeyPtr pkey = PrivateKey(seed_);
    ReleasePublicKey key{};
    size_t length = key.size();
    // length goes in as the buffer size and comes back as the size written; anything but 32 is
    // refused.
    if (CryptoForKeys().rawPublicKey(pkey.get(), key.data(), &length) != 1 || length != key.size())
        throw ReleaseKeyError("the public key could not be derived");
    return key;
}

std::string ReleaseSecretKey::SignatureFile(std::string_view data) const
{
    const PkeyPtr pkey = PrivateKey(seed_);
    const CryptoApi& crypto = CryptoForKeys();
    const MdCtxPtr ctx(crypto.mdCtxNew(), crypto.mdCtxFree);
    unsigned char signature[kReleaseSignatureBytes];
    size_t length = sizeof signature;
    // Signs the whole data in one call; a signature that is not 64 bytes is refused.
    if (!ctx || crypto.signInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        crypto.sign(ctx.get(), signature, &length, Bytes(data), data.size()) != 1 || length != sizeof signature)
        throw ReleaseKeyError("the file could not be signed");
    // The trailing "\n" is the line break VerifyReleaseSignature strips again.
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(signature), length)) + "\n";
}

void ReleaseSecretKey::WriteFile(const std::string& path) const
{
    const PkeyPtr pkey = PrivateKey(seed_);
    const CryptoApi& crypto = CryptoForKeys();
    const BioPtr bio(crypto.bioNew(crypto.bioMemory()), crypto.bioFree);
    // The null cipher writes the PEM without a passphrase, which ReadFile requires.
    if (!bio || crypto.writePrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw ReleaseKeyError("the key could not be encoded");
    char* pem = nullptr;
    // BIO_get_mem_data, a macro over BIO_ctrl.
    const long pemLength = crypto.bioCtrl(bio.get(), BIO_CTRL_INFO, 0, &pem);
    // The PEM is copied into SecretText so it is wiped when this function leaves, and the BIO's
    // copy is wiped before the BIO frees it.
    SecretText text{std::string(pem, size_t(pemLength))};
    Wipe(pem, size_t(pemLength));

    // O_EXCL | O_NOFOLLOW: an existing key, or a link planted in its place, is never written through.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSecretFileMode));
    // EEXIST gets its own message; other errors report the system's reason.
    if (fd.Get() < 0) {
        const int error = errno;
        throw ReleaseKeyError(
            path + ": " +
            (error == EEXIST ? std::string("the file exists; a key is never overwritten") : SystemReason(error)));
    }
    // fchmod sets exactly 0600, because the mode given to open is reduced by the umask. The steps
    // stop at the first failure, and errno is saved before Close can change it.
    bool ok = ::fchmod(fd.Get(), kSecretFileMode) == 0 && WriteAll(fd.Get(), text.text) && ::fsync(fd.Get()) == 0;
    const int error = errno;
    // Close always runs, and a failure there also fails the write.
    ok = fd.Close() && ok;
    if (!ok) {
        ::unlink(path.c_str());
        throw ReleaseKeyError(path + ": " + SystemReason(error));
    }
}

ReleaseSecretKey ReleaseSecretKey::ReadFile(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw ReleaseKeyError(path + ": " + SystemReason(errno));
    SecretText text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ReleaseKeyError(path + ": " + SystemReason(errno));
        if (n == 0)
            break;
        text.text.append(buffer, size_t(n));
        // Reading stops once the text grows past 64 KiB; the parse below then decides what the
        // text is.
        if (text.text.size() > kMaxKeyFileBytes)
            break;
    }
    // The stack buffer held key bytes too.
    Wipe(buffer, sizeof buffer);
    const CryptoApi& crypto = CryptoForKeys();
    // The BIO reads text.text in place. text is declared before bio, so it outlives it.
    const BioPtr bio(crypto.bioMemoryBuffer(text.text.data(), int(text.text.size())), crypto.bioFree);
    // No passphrase: a key file that asks for one is refused rather than prompting.
    pem_password_cb* const noPassphrase = [](char*, int, int, void*) { return -1; };
    const PkeyPtr pkey(bio ? crypto.readPrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr,
                       crypto.pkeyFree);
    // A valid key of another type, such as RSA, is refused here.
    if (!pkey || crypto.pkeyBaseId(pkey.get()) != EVP_PKEY_ED25519)
        throw ReleaseKeyError(path + ": not an Ed25519 secret key");
    ReleaseSecretKey key;
    size_t length = key.seed_.size();
    // Extracts the 32-byte seed; any other length is refused.
    if (crypto.rawPrivateKey(pkey.get(), key.seed_.data(), &length) != 1 || length != key.seed_.size())
        throw ReleaseKeyError(path + ": not an Ed25519 secret key");
    return key;
}

}  // namespace ql::upgrade
