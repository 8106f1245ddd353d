// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// OpenSSL's libcrypto, loaded when a release is first checked or signed
// rather than with the program: loading and relocating it costs every start
// of the window about a millisecond and a megabyte and a half of memory, and
// a release is checked only when an upgrade comes.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace ql::upgrade {

// The functions of libcrypto the signatures and digests use, of the
// types its headers declare.
struct CryptoApi {
    decltype(&EVP_MD_CTX_new) mdCtxNew;
    decltype(&EVP_MD_CTX_free) mdCtxFree;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) digestInit;
    decltype(&EVP_DigestUpdate) digestUpdate;
    decltype(&EVP_DigestFinal_ex) digestFinal;
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey;
    decltype(&EVP_PKEY_new_raw_private_key) newRawPrivateKey;
    decltype(&EVP_PKEY_free) pkeyFree;
    decltype(&EVP_PKEY_get_raw_public_key) rawPublicKey;
    decltype(&EVP_PKEY_get_raw_private_key) rawPrivateKey;
    decltype(&EVP_PKEY_get_base_id) pkeyBaseId;
    decltype(&EVP_DigestVerifyInit) verifyInit;
    decltype(&EVP_DigestVerify) verify;
    decltype(&EVP_DigestSignInit) signInit;
    decltype(&EVP_DigestSign) sign;
    decltype(&RAND_priv_bytes) randPrivBytes;
    decltype(&BIO_new) bioNew;
    decltype(&BIO_s_mem) bioMemory;
    decltype(&BIO_new_mem_buf) bioMemoryBuffer;
    decltype(&BIO_free) bioFree;
    decltype(&BIO_ctrl) bioCtrl;
    decltype(&PEM_write_bio_PrivateKey) writePrivateKey;
    decltype(&PEM_read_bio_PrivateKey) readPrivateKey;
};

// libcrypto loaded on the first call, from any thread, and kept for the
// process's life; null when it cannot be loaded.
const CryptoApi* Crypto();
// What is missing when Crypto() is null.
const char* CryptoMissingText();

}  // namespace ql::upgrade
