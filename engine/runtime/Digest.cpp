/*
 * Runs a byte string through an OpenSSL EVP digest and spells the result in hexadecimal; Md5Hex
 * only chooses the algorithm.
 */
#include "engine/runtime/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace engine {
namespace {

// One EVP pass over `data`; a failure here is an OpenSSL fault, not a data problem.
std::string DigestHexUpper(const EVP_MD* md, std::string_view data) {
    // The deleter frees the context on every way out, including the throw below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The null test comes first, so a failed allocation never reaches OpenSSL.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) {
        throw std::runtime_error("digest failed");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: byte 0x3F becomes "3F".
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 0x0F]);
    }
    return hex;
}

}  // namespace

std::string Md5Hex(std::string_view data) { return DigestHexUpper(EVP_md5(), data); }

}  // namespace engine
