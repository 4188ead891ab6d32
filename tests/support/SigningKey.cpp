/*
 * Holds an Ed25519 key made by OpenSSL behind a private implementation, so the header needs no
 * OpenSSL types. PublicPem exports the public half, and Sign makes detached signatures that can be
 * checked against it.
 */
#include "tests/support/SigningKey.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace qm::test
{

class GSigningKey::TImpl
{
public:
    // A key that cannot be made throws, so Sign never meets a null key.
    TImpl() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
    {
        if (m_key == nullptr)
            throw std::runtime_error("no Ed25519 key");
    }
    ~TImpl() { EVP_PKEY_free(m_key); }

    EVP_PKEY* m_key;
};

GSigningKey::GSigningKey() : m_impl(std::make_unique<TImpl>()) {}

GSigningKey::~GSigningKey() = default;

std::string GSigningKey::PublicPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, m_impl->m_key);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string GSigningKey::Sign(const std::string& message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 signatures are 64 bytes, so the buffer is sized for that and any other reported
    // length throws.
    std::string signature(64, '\0');
    size_t size = signature.size();
    // Ed25519 takes no separate digest, so the digest argument is null and the message is signed
    // in one call.
    bool ok = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_impl->m_key) == 1 &&
              EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!ok || size != 64)
        throw std::runtime_error("signing failed");
    return signature;
}

} // namespace qm::test
