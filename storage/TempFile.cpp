/*
 * Owns one temporary file made by fs::MakeTempFile, with the path and open handle held in TImpl.
 * Create tries TemporaryFolder first and /var/tmp second. Before each attempt, and again on
 * destruction, the previous file is deleted and its handle closed.
 */
#include "storage/TempFile.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "storage/Paths.h"

#include <unistd.h>

namespace qm::storage
{
namespace
{
constexpr char16_t kPrefix[] = u"~GF";
// Second try, as Windows falls back to its own folder.
constexpr char16_t kFallbackFolder[] = u"/var/tmp/";
} // namespace

class GTempFile::TImpl
{
public:
    std::u16string path;
    int handle = -1;

    // Deletes the file by name and then closes the handle. Afterwards the holder owns nothing: the
    // path is empty and the handle is -1.
    void Release()
    {
        if (!path.empty())
            RemoveFile(path);
        path.clear();
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }

    bool MakeIn(const std::u16string& folder)
    {
        // Frees the previous file first, so a failed attempt leaves the holder owning nothing.
        Release();
        auto made = fs::MakeTempFile(folder, kPrefix, &handle);
        if (!made)
            return false;
        path = *made;
        return true;
    }
};

std::u16string TemporaryFolder()
{
    auto tmp = ReadEnvironment("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::u16string folder = tmp && !tmp->empty() ? *tmp : u"/tmp";
    if (folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

GTempFile::GTempFile() : m_impl(std::make_unique<TImpl>()) {}

GTempFile::~GTempFile()
{
    m_impl->Release();
}

bool GTempFile::Create()
{
    if (m_impl->MakeIn(TemporaryFolder()))
        return true;
    // Reached only when the first folder fails; MakeIn has already released anything left from
    // that attempt.
    return m_impl->MakeIn(kFallbackFolder);
}

const std::u16string& GTempFile::Path() const
{
    return m_impl->path;
}

int GTempFile::Handle() const
{
    return m_impl->handle;
}

} // namespace qm::storage
