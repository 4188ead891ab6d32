#include "platform/FileSystem.h"

#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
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

} // namespace

bool Exists(const std::u16string& path)
{
    if (path.empty())
        return false;
    struct stat st
    {
    };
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
    size_t start = 1;
    while (start <= absolute.size())
    {
        size_t end = absolute.find(u'/', start);
        if (end == std::u16string::npos)
            end = absolute.size();
        std::u16string part = absolute.substr(start, end - start);
        if (part == u"..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != u".")
        {
            parts.push_back(part);
        }
        start = end + 1;
    }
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
    std::vector<std::u16string> names;
    std::string native = Native(folder);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return names;
    if (!native.empty() && native.back() != '/')
        native.push_back('/');
    while (struct dirent* entry = ::readdir(dir))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
        {
            struct stat st
            {
            };
            isFolder = ::stat((native + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.push_back(Utf8ToUtf16(name));
    }
    ::closedir(dir);
    return names;
}

std::optional<std::u16string> MakeTempFile(const std::u16string& folder, std::u16string_view prefix)
{
    if (folder.empty())
        return std::nullopt;
    std::u16string pattern = folder;
    if (pattern.back() != u'/')
        pattern.push_back(u'/');
    pattern += prefix;
    std::string native = Native(pattern) + "XXXXXX";
    int fd = ::mkstemp(native.data());
    if (fd < 0)
        return std::nullopt;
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
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return false;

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
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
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

std::optional<uint64_t> FileSize(const std::u16string& path)
{
    struct stat st
    {
    };
    if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

} // namespace qm::fs
