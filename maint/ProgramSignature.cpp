#include "maint/ProgramSignature.h"

#include "platform/Text.h"
#include "storage/Paths.h"

#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::maint
{
namespace
{

constexpr size_t kSignatureSize = 64;

/// A regular file mapped read-only (Ed25519 signs the whole message at once:
/// mapping spares a copy of a large installer).
class GMappedFile
{
public:
    explicit GMappedFile(const std::u16string& path)
    {
        int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info
        {
        };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            m_size = static_cast<size_t>(info.st_size);
            m_ok = true;
            if (m_size > 0)
            {
                m_data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (m_data == MAP_FAILED)
                {
                    m_data = nullptr;
                    m_ok = false;
                }
            }
        }
        ::close(fd);
    }
    ~GMappedFile()
    {
        if (m_data != nullptr)
            ::munmap(m_data, m_size);
    }
    GMappedFile(const GMappedFile&) = delete;
    GMappedFile& operator=(const GMappedFile&) = delete;

    bool Ok() const { return m_ok; }
    const unsigned char* Data() const
    {
        static const unsigned char kEmpty = 0;
        return m_data != nullptr ? static_cast<const unsigned char*>(m_data) : &kEmpty;
    }
    size_t Size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_ok = false;
};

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
    storage::RemoveFile(programPath);
    storage::RemoveFile(signaturePath);
    return false;
}

} // namespace qm::maint
