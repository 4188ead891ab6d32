/*
 * Puts a POSIX file descriptor behind the GFileObject interface. Open maps the access and
 * disposition enums to open flags, and the implementation object holds the descriptor and the
 * path. Size, ReadAll and WriteAll work on the descriptor Open stored; the read and write loops
 * make calls of at most kFileChunkLimit bytes each. Each such call is first reported to an
 * optional test observer kept in a process-wide atomic.
 */
#include "net/FileObject.h"

#include "platform/Text.h"
#include "storage/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm
{

namespace
{

std::atomic<GFileObject::TCallObserver> g_observer{nullptr};

void Observe(size_t asked)
{
    if (auto observer = g_observer.load(std::memory_order_relaxed))
        observer(asked);
}

int OpenFlags(GFileObject::TAccess access, GFileObject::TDisposition disposition)
{
    // O_CLOEXEC keeps the descriptor from passing into programs this process starts with exec.
    int flags = O_CLOEXEC;
    switch (access)
    {
    case GFileObject::TAccess::Read:
        flags |= O_RDONLY;
        break;
    case GFileObject::TAccess::Write:
        flags |= O_WRONLY;
        break;
    case GFileObject::TAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    switch (disposition)
    {
    case GFileObject::TDisposition::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case GFileObject::TDisposition::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case GFileObject::TDisposition::OpenExisting:
        break;
    case GFileObject::TDisposition::OpenAlways:
        flags |= O_CREAT;
        break;
    case GFileObject::TDisposition::TruncateExisting:
        flags |= O_TRUNC;
        break;
    }
    return flags;
}

/// The desktop learns of new files by itself on Linux; this is where a
/// platform with shell notices would send them.
void AnnounceNewFile(const std::u16string& /*path*/) {}

} // namespace

class GFileObject::TImpl
{
public:
    // -1 marks no open file; IsOpen, Close and Size test for a negative value.
    int m_file = -1;
    std::u16string m_path;
};

GFileObject::GFileObject() : m_impl(std::make_unique<TImpl>()) {}

GFileObject::~GFileObject()
{
    Close();
}

bool GFileObject::Open(const std::u16string& path, TAccess access, TDisposition disposition)
{
    if (!Close())
        return false;
    m_impl->m_path = path;
    // Opening a folder "succeeds" on POSIX for reading; a file object holds
    // files only.
    const int file = ::open(Utf16ToUtf8(path).c_str(), OpenFlags(access, disposition), 0644);
    if (file < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(file, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(file);
        return false;
    }
    m_impl->m_file = file;
    return true;
}

bool GFileObject::OpenForWritingWithNotice(const std::u16string& path, TDisposition disposition)
{
    // Existence is checked before opening, because after a successful open the file exists in
    // every case.
    const bool existed = storage::Exists(path);
    const bool opened = Open(path, TAccess::Write, disposition);
    if (opened && !existed)
        AnnounceNewFile(path);
    return opened;
}

bool GFileObject::Close()
{
    if (m_impl->m_file < 0)
        return true;
    // On Linux the descriptor is gone even when close reports an error, so
    // there is nothing left to hold on to; the error is still reported.
    const bool ok = ::close(m_impl->m_file) == 0 || errno == EINTR;
    m_impl->m_file = -1;
    m_impl->m_path.clear();
    return ok;
}

bool GFileObject::IsOpen() const
{
    return m_impl->m_file >= 0;
}

const std::u16string& GFileObject::Path() const
{
    return m_impl->m_path;
}

bool GFileObject::Size(uint64_t& size) const
{
    struct stat info
    {
    };
    if (m_impl->m_file < 0 || ::fstat(m_impl->m_file, &info) != 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool GFileObject::ReadAll(void* buffer, size_t count, size_t& bytesRead)
{
    bytesRead = 0;
    auto* at = static_cast<char*>(buffer);
    size_t remaining = count;
    while (true)
    {
        const size_t asked = std::min(remaining, kFileChunkLimit);
        Observe(asked);
        const ssize_t got = ::read(m_impl->m_file, at, asked);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        bytesRead += static_cast<size_t>(got);
        // The loop ends at end of file or when the last requested bytes arrive. Example: a count
        // of 10485760 asks for 4194304, 4194304 and then 2097152 bytes, and the third read, equal
        // to remaining, returns true. A count of 0 asks for 0 bytes and returns true with nothing
        // read.
        if (got == 0 || static_cast<size_t>(got) == remaining)
            return true;
        at += got;
        remaining -= static_cast<size_t>(got);
    }
}

bool GFileObject::WriteAll(const void* buffer, size_t count, size_t& bytesWritten)
{
    bytesWritten = 0;
    const auto* at = static_cast<const char*>(buffer);
    size_t remaining = count;
    while (remaining > 0)
    {
        const size_t asked = std::min(remaining, kFileChunkLimit);
        Observe(asked);
        const ssize_t put = ::write(m_impl->m_file, at, asked);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that returns 0 counts as failure, since retrying it could loop without end.
        if (put <= 0)
            return false;
        bytesWritten += static_cast<size_t>(put);
        at += put;
        remaining -= static_cast<size_t>(put);
    }
    return true;
}

void GFileObject::SetCallObserverForTest(TCallObserver observer)
{
    // The observer is read anew at every read and write call, so a change reaches calls in
    // progress on other threads from their next chunk on.
    g_observer.store(observer, std::memory_order_relaxed);
}

} // namespace qm
