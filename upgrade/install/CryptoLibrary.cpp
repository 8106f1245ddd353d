// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/CryptoLibrary.h"

#include "platform/SharedLibrary.h"

namespace ql::upgrade {
namespace {

struct LoadedCrypto {
    SharedLibrary library{QL_CRYPTO_SONAME};
    CryptoApi api{};
    bool complete = false;

    template <class F>
    bool Find(F& function, const char* name)
    {
        function = library.Function<F>(name);
        return function != nullptr;
    }

    LoadedCrypto()
    {
        complete = Find(api.mdCtxNew, "EVP_MD_CTX_new") & Find(api.mdCtxFree, "EVP_MD_CTX_free") &
                   Find(api.sha256, "EVP_sha256") & Find(api.digestInit, "EVP_DigestInit_ex") &
                   Find(api.digestUpdate, "EVP_DigestUpdate") & Find(api.digestFinal, "EVP_DigestFinal_ex") &
                   Find(api.newRawPublicKey, "EVP_PKEY_new_raw_public_key") &
                   Find(api.newRawPrivateKey, "EVP_PKEY_new_raw_private_key") & Find(api.pkeyFree, "EVP_PKEY_free") &
                   Find(api.rawPublicKey, "EVP_PKEY_get_raw_public_key") &
                   Find(api.rawPrivateKey, "EVP_PKEY_get_raw_private_key") &
                   Find(api.pkeyBaseId, "EVP_PKEY_get_base_id") & Find(api.verifyInit, "EVP_DigestVerifyInit") &
                   Find(api.verify, "EVP_DigestVerify") & Find(api.signInit, "EVP_DigestSignInit") &
                   Find(api.sign, "EVP_DigestSign") & Find(api.randPrivBytes, "RAND_priv_bytes") &
                   Find(api.bioNew, "BIO_new") & Find(api.bioMemory, "BIO_s_mem") &
                   Find(api.bioMemoryBuffer, "BIO_new_mem_buf") & Find(api.bioFree, "BIO_free") &
                   Find(api.bioCtrl, "BIO_ctrl") & Find(api.writePrivateKey, "PEM_write_bio_PrivateKey") &
                   Find(api.readPrivateKey, "PEM_read_bio_PrivateKey");
    }
};

}  // namespace

const CryptoApi* Crypto()
{
    static const LoadedCrypto crypto;
    return crypto.complete ? &crypto.api : nullptr;
}

const char* CryptoMissingText() { return "cannot load the cryptography library " QL_CRYPTO_SONAME; }

}  // namespace ql::upgrade
