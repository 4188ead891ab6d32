/*
 * Gives the fuzz targets one temporary root folder per process, plus helpers to clear a folder and
 * write whole files. The folder is made on the first FuzzRootFolder call by a function-local
 * static, which also points storage at it. The static's destructor removes the folder at exit.
 */
#include "fuzz/FuzzSupport.h"

#include "platform/Text.h"
#include "storage/StorageLayout.h"

#include <filesystem>
#include <fstream>

namespace qm::fuzz
{
namespace
{

struct TRoot
{
    std::filesystem::path path;
    std::u16string path16;

    TRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmoor-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it made.
        QM_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary root folder");
        path = pattern;
        path16 = Utf8ToUtf16(pattern + "/");
        storage::SetRootFolderForTest(path16);
    }

    ~TRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::u16string& FuzzRootFolder()
{
    static TRoot root;
    return root.path16;
}

void EmptyFolder(const std::string& folder)
{
    std::error_code ignored;
    // A missing folder gives an empty iteration because errors go to ignored.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    QM_FUZZ_CHECK(out.good(), "cannot write a file of the root folder");
}

} // namespace qm::fuzz
