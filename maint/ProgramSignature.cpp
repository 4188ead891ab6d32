/*
 * Checks a downloaded program against its detached Ed25519 signature with OpenSSL, and deletes
 * both files when the check fails. The key is parsed from PEM, the signature file must be exactly
 * 64 bytes, and both files are mapped and passed whole to a one-shot verify. The deleters free
 * each OpenSSL object on every return path.
 */
#include "maint/ProgramSignature.h"

#include "platform/MappedFile.h"
#include "storage/Paths.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace qm::maint
{
namespace
{

// Ed25519 signatures are always 64 bytes, so any other size is rejected before the program file is
// opened.
constexpr size_t kSignatureSize = 64;

struct TKeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TBioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, TKeyFree> ReadPublicKey(const std::string& pem)
{
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    std::unique_ptr<EVP_PKEY, TKeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Only an Ed25519 key: another kind would let a weaker scheme in.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

const std::string& BuiltInPublisherKey()
{
    static const std::string key =
#include "PublisherKey.inc"
        ;
    return key;
}

bool VerifyProgramSignature(const std::u16string& programPath, const std::u16string& signaturePath,
                            const std::string& publicKeyPem)
{
    auto key = ReadPublicKey(publicKeyPem);
    if (!key)
        return false;
    GMappedFile signature(signaturePath);
    if (!signature.Ok() || signature.Size() != kSignatureSize)
        return false;
    GMappedFile program(programPath);
    if (!program.Ok())
        return false;
    std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
    // The digest is null because Ed25519 hashes the message itself, so only the one-shot
    // EVP_DigestVerify below applies.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature.Data(), signature.Size(), program.Data(),
                            program.Size()) == 1;
}

bool KeepOnlyIfSigned(const std::u16string& programPath, const std::string& publicKeyPem)
{
    const std::u16string signaturePath = programPath + kSignatureSuffix;
    if (VerifyProgramSignature(programPath, signaturePath, publicKeyPem))
        return true;
    // Both paths are removed whatever made the check fail, including a key that would not parse.
    storage::RemoveFile(programPath);
    storage::RemoveFile(signaturePath);
    return false;
}

} // namespace qm::maint
