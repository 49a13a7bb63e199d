/*
 * Gives OpenSSL objects unique_ptr ownership. Each alias pairs a type with its OpenSSL free
 * function, so the object is released when its owner leaves scope.
 */
#pragma once

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace fw::jwt {

// Owners for the OpenSSL objects that live only inside one call.
template <class T, void (*Release)(T*)> struct OpenSslFree {
  // Release is a template argument, so the deleter carries no function pointer of its own.
  void operator()(T* object) const noexcept { Release(object); }
};

using BignumPtr = std::unique_ptr<BIGNUM, OpenSslFree<BIGNUM, BN_free>>;
using ParamBuildPtr =
    std::unique_ptr<OSSL_PARAM_BLD, OpenSslFree<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, OpenSslFree<OSSL_PARAM, OSSL_PARAM_free>>;
using PkeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;

} // namespace fw::jwt
