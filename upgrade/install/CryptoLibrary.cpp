// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/CryptoLibrary.h"

#include "platform/SharedLibrary.h"

namespace ql::upgrade {
namespace {

// Holds the opened library and its table of function pointers. Crypto() keeps one in a
// function-local static, so the handle is never closed while the process runs.
struct LoadedCrypto {
    SharedLibrary library{QL_CRYPTO_SONAME};
    CryptoApi api{};
    bool complete = false;

    LoadedCrypto()
    {
        // Bitwise & rather than && runs every Find even after one has failed, so each pointer is
        // looked up. complete is true only when all 24 symbols were found.
        complete = library.Find(api.mdCtxNew, "EVP_MD_CTX_new") & library.Find(api.mdCtxFree, "EVP_MD_CTX_free") &
                   library.Find(api.sha256, "EVP_sha256") & library.Find(api.digestInit, "EVP_DigestInit_ex") &
                   library.Find(api.digestUpdate, "EVP_DigestUpdate") &
                   library.Find(api.digestFinal, "EVP_DigestFinal_ex") &
                   library.Find(api.newRawPublicKey, "EVP_PKEY_new_raw_public_key") &
                   library.Find(api.newRawPrivateKey, "EVP_PKEY_new_raw_private_key") &
                   library.Find(api.pkeyFree, "EVP_PKEY_free") &
                   library.Find(api.rawPublicKey, "EVP_PKEY_get_raw_public_key") &
                   library.Find(api.rawPrivateKey, "EVP_PKEY_get_raw_private_key") &
                   library.Find(api.pkeyBaseId, "EVP_PKEY_get_base_id") &
                   library.Find(api.verifyInit, "EVP_DigestVerifyInit") & library.Find(api.verify, "EVP_DigestVerify") &
                   library.Find(api.signInit, "EVP_DigestSignInit") & library.Find(api.sign, "EVP_DigestSign") &
                   library.Find(api.randPrivBytes, "RAND_priv_bytes") & library.Find(api.bioNew, "BIO_new") &
                   library.Find(api.bioMemory, "BIO_s_mem") & library.Find(api.bioMemoryBuffer, "BIO_new_mem_buf") &
                   library.Find(api.bioFree, "BIO_free") & library.Find(api.bioCtrl, "BIO_ctrl") &
                   library.Find(api.writePrivateKey, "PEM_write_bio_PrivateKey") &
                   library.Find(api.readPrivateKey, "PEM_read_bio_PrivateKey");
    }
};

}  // namespace

const CryptoApi* Crypto()
{
    // Built once, on the first call from whichever thread comes first; C++ makes that
    // initialisation thread-safe. A load that failed is not tried again, so later calls also
    // return null.
    static const LoadedCrypto crypto;
    // A partly loaded library counts as none, so callers never get a table with empty entries.
    return crypto.complete ? &crypto.api : nullptr;
}

// The literal is joined with the library name at compile time, so the text names the library the
// build looks for.
const char* CryptoMissingText() { return "cannot load the cryptography library " QL_CRYPTO_SONAME; }

}  // namespace ql::upgrade
