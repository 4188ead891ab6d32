/*
 * Maps a regular file read-only: TImpl opens it, checks it with fstat, maps its whole length
 * privately and closes the descriptor again, while the mapping stays until the object is
 * destroyed. An empty file counts as Ok without any mapping.
 */
#include "platform/MappedFile.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm
{

class GMappedFile::TImpl
{
public:
    explicit TImpl(const std::u16string& path)
    {
        int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            size = static_cast<size_t>(info.st_size);
            ok = true;
            // mmap rejects a length of 0, so an empty file keeps data null and ok true.
            if (size > 0)
            {
                void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (mapped == MAP_FAILED)
                    ok = false;
                else
                    data = mapped;
            }
        }
        ::close(fd);
    }
    ~TImpl()
    {
        if (data != nullptr)
            ::munmap(data, size);
    }

    void* data = nullptr;
    size_t size = 0;
    bool ok = false;
};

GMappedFile::GMappedFile(const std::u16string& path) : m_impl(std::make_unique<TImpl>(path)) {}

GMappedFile::~GMappedFile() = default;

bool GMappedFile::Ok() const
{
    return m_impl->ok;
}

const unsigned char* GMappedFile::Data() const
{
    // The static byte gives callers a valid pointer for an empty file; Size is 0 then, so nothing
    // behind it is to be read.
    static const unsigned char kEmpty = 0;
    return m_impl->data != nullptr ? static_cast<const unsigned char*>(m_impl->data) : &kEmpty;
}

size_t GMappedFile::Size() const
{
    return m_impl->size;
}

} // namespace qm
