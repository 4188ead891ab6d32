/*
 * Wraps POSIX file calls behind UTF-16 paths, each converted to UTF-8 by Native before the system
 * sees it. Besides checks, listing, temporary files and reading, it replaces files atomically
 * through a temporary file and rename. It also keeps a small locking protocol built on flock:
 * CreateLockedFile makes a fresh file under an exclusive lock, IsBeingWritten detects that lock,
 * and RemoveUnlockedFile deletes only files nobody holds locked. A writer protects its file only
 * while it keeps a locked descriptor open.
 */
#include "platform/FileSystem.h"

#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::fs
{
namespace
{

std::string Native(const std::u16string& path)
{
    return Utf16ToUtf8(path);
}

// write may store fewer bytes than asked; the loop resumes from the count written and retries on
// EINTR, so false means a real write error.
bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

/// Names of the entries directly inside a folder whose file type (S_IFDIR,
/// S_IFREG) is `type`, never "." or "..". The type comes from the directory
/// entry; where the file system does not tell it, or the entry is a link to
/// be followed, the file is asked (stat through links, lstat without).
std::vector<std::u16string> ListNames(const std::u16string& folder, mode_t type, bool followLinks)
{
    std::vector<std::u16string> names;
    std::string native = Native(folder);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return names;
    // The slash is added only for the stat paths built below; opendir already used the bare name.
    if (!native.empty() && native.back() != '/')
        native.push_back('/');
    while (struct dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // DTTOIF turns the entry type into mode bits, such as DT_DIR into S_IFDIR, so it compares
        // with type directly; for unknown entries and followed links the stat below overrides the
        // result.
        bool matches = static_cast<mode_t>(DTTOIF(entry->d_type)) == type;
        if (entry->d_type == DT_UNKNOWN || (followLinks && entry->d_type == DT_LNK))
        {
            struct stat st
            {
            };
            const std::string path = native + name;
            // ListFolders follows links, so a link to a folder is listed; ListFiles does not, so a
            // link to a regular file is left out.
            const int got = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
            matches = got == 0 && (st.st_mode & S_IFMT) == type;
        }
        if (matches)
            names.push_back(Utf8ToUtf16(name));
    }
    ::closedir(dir);
    return names;
}

} // namespace

bool Exists(const std::u16string& path)
{
    if (path.empty())
        return false;
    struct stat st
    {
    };
    // stat follows links, so a dangling link counts as missing.
    return ::stat(Native(path).c_str(), &st) == 0;
}

bool IsFolder(const std::u16string& path)
{
    if (path.empty())
        return false;
    struct stat st
    {
    };
    return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::u16string& path)
{
    // Creates one level only, with 0777 narrowed by the process umask; it fails when the parent is
    // missing or the name exists.
    return !path.empty() && ::mkdir(Native(path).c_str(), 0777) == 0;
}

bool RemoveFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    return ::unlink(Native(path).c_str()) == 0;
}

bool Rename(const std::u16string& from, const std::u16string& to)
{
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

std::u16string FullPath(const std::u16string& path)
{
    if (path.empty())
        return {};
    std::u16string absolute;
    if (path.front() == u'/')
    {
        absolute = path;
    }
    else
    {
        // With a null buffer and size 0, getcwd allocates the string, which is freed below.
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr)
            return {};
        absolute = Utf8ToUtf16(cwd);
        std::free(cwd);
        if (absolute.empty() || absolute.back() != u'/')
            absolute.push_back(u'/');
        absolute += path;
    }

    // Resolve "." and ".." segments as text; keep a trailing separator.
    std::vector<std::u16string> parts;
    // Segments are read from after the leading slash, and the <= bound lets the last one end at
    // the string's end; "/a/./b/../c" collects a, skips ".", adds b, drops it at "..", adds c, and
    // gives "/a/c".
    size_t start = 1;
    while (start <= absolute.size())
    {
        size_t end = absolute.find(u'/', start);
        if (end == std::u16string::npos)
            end = absolute.size();
        std::u16string part = absolute.substr(start, end - start);
        if (part == u"..")
        {
            // ".." at the root is dropped, so "/.." gives "/".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != u".")
        {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // A path ending in a slash, "/." or "/.." names a folder and keeps a trailing slash: "/a/b/.."
    // gives "/a/".
    bool trailing = absolute.back() == u'/' ||
                    (absolute.size() >= 2 && absolute.substr(absolute.size() - 2) == u"/.") ||
                    (absolute.size() >= 3 && absolute.substr(absolute.size() - 3) == u"/..");
    std::u16string out;
    for (const auto& part : parts)
    {
        out += u'/';
        out += part;
    }
    if (out.empty() || trailing)
        out += u'/';
    return out;
}

std::vector<std::u16string> ListFolders(const std::u16string& folder)
{
    return ListNames(folder, S_IFDIR, true);
}

std::optional<std::u16string> MakeTempFile(const std::u16string& folder, std::u16string_view prefix,
                                           int* held)
{
    if (folder.empty())
        return std::nullopt;
    std::u16string pattern = folder;
    if (pattern.back() != u'/')
        pattern.push_back(u'/');
    pattern += prefix;
    // mkostemp replaces the six X characters with a unique suffix and creates the file exclusively
    // with mode 0600; O_CLOEXEC keeps the descriptor out of started programs.
    std::string native = Native(pattern) + "XXXXXX";
    int fd = ::mkostemp(native.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // With held, the caller owns the open descriptor and must close it; otherwise only the name is
    // returned.
    if (held != nullptr)
        *held = fd;
    else
        ::close(fd);
    return Utf8ToUtf16(native);
}

std::optional<std::string> ReadFile(const std::u16string& path)
{
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[16384];
    // Reads to end of file and retries interrupted reads; any other read error discards what was
    // read.
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

bool ReplaceFile(const std::u16string& path, std::string_view bytes)
{
    std::string target = Native(path);
    size_t slash = target.rfind('/');
    // A bare name uses "." for the later directory sync; the temporary file always sits in the
    // target's own directory, so the rename stays on one file system.
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A path ending in '/' has no file name and is refused.
    if (name.empty())
        return false;

    // For "/data/cfg.ini" the pattern is "/data/.cfg.ini.XXXXXX".
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;

    // Keep the permissions of the file being replaced; a new file gets the
    // usual rw-r--r--.
    struct stat st
    {
    };
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // fsync before the rename puts the new content on disk before the name points to it; a failed
    // close also counts as failure.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces the target in one step, so readers see either the old file or the new one;
    // on any failure the temporary file is removed and the target stays untouched.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int CreateLockedFile(const std::u16string& path, int mode)
{
    if (path.empty())
        return -1;
    const std::string native = Native(path);
    // A sweeper may take a file between its creation and the lock: it is
    // made again then.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ::unlink(native.c_str());
        // O_EXCL with O_NOFOLLOW makes the open fail when any name, a symbolic link included,
        // reappeared after the unlink, rather than reusing it.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd < 0)
            return -1;
        int locked;
        // Blocks until the exclusive lock is granted, retrying when a signal interrupts the wait.
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat held
        {
        };
        struct stat named
        {
        };
        // The file is kept only if it still has a link and its name still points to the same
        // device and inode; when it was removed or replaced before the lock, the loop closes it
        // and creates it again, up to three tries.
        if (locked == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
            ::lstat(native.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            return fd;
        ::close(fd);
        // A lock that failed for a reason other than a signal ends the attempts at once.
        if (locked != 0)
            return -1;
    }
    return -1;
}

bool RemoveUnlockedFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    const std::string native = Native(path);
    // O_NONBLOCK keeps the open from waiting on special files such as FIFOs, which the S_ISREG
    // check below then refuses.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The non-blocking exclusive lock fails while anyone holds any lock on the file, so a file
    // still being written, or still held after its download, is left in place.
    bool removed = false;
    struct stat held
    {
    };
    struct stat named
    {
    };
    // The name is removed while the lock is held, and only when it still
    // names the file that was locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(native.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        removed = ::unlink(native.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool IsBeingWritten(const std::u16string& path)
{
    if (path.empty())
        return false;
    // O_NOFOLLOW makes a link fail to open, so a link, like a missing file, counts as not being
    // written.
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused only while someone holds the exclusive one.
    const bool writing = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    // Any flock error other than EWOULDBLOCK also yields false.
    return writing;
}

std::vector<std::u16string> ListFiles(const std::u16string& folder)
{
    return ListNames(folder, S_IFREG, false);
}

std::optional<uint64_t> FileSize(const std::u16string& path)
{
    struct stat st
    {
    };
    // stat follows links; anything but a regular file, such as a folder, gives no size.
    if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

} // namespace qm::fs
