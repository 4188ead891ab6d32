/*
 * Makes a uniquely named folder under $TMPDIR (or /tmp when that is unset or empty), reads and
 * writes files below it by relative path, and removes it with its contents on destruction.
 * GEnvironmentGuard sets or unsets an environment variable and restores the earlier state when it
 * goes.
 */
#include "tests/support/TempFolder.h"

#include "platform/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::test
{

GTempFolder::GTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmoor-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the real folder
    // name that was created.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern + "/";
}

GTempFolder::~GTempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string GTempFolder::Path16() const
{
    return Utf8ToUtf16(m_path);
}

std::string GTempFolder::Write(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path path = m_path + relative;
    // Parents are made first, so a path such as a/b/c.txt works in an empty folder.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path.string();
}

std::string GTempFolder::MakeFolder(const std::string& relative) const
{
    std::filesystem::create_directories(m_path + relative);
    std::string path = m_path + relative;
    if (path.back() != '/')
        path.push_back('/');
    return path;
}

std::string GTempFolder::Read(const std::string& relative) const
{
    std::ifstream in(m_path + relative, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

GEnvironmentGuard::GEnvironmentGuard(std::string name, const char* value) : m_name(std::move(name))
{
    // m_had tells a variable set to an empty value from one that was unset, so the destructor
    // unsets it instead of setting it empty.
    if (const char* old = std::getenv(m_name.c_str()))
    {
        m_had = true;
        m_old = old;
    }
    if (value)
        ::setenv(m_name.c_str(), value, 1);
    else
        ::unsetenv(m_name.c_str());
}

GEnvironmentGuard::~GEnvironmentGuard()
{
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

} // namespace qm::test
