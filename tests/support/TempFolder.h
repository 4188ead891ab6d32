#pragma once

#include <string>

namespace qm::test
{

/// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
/// the object goes.
class GTempFolder
{
public:
    GTempFolder();
    ~GTempFolder();
    GTempFolder(const GTempFolder&) = delete;
    GTempFolder& operator=(const GTempFolder&) = delete;

    /// The folder, ending in "/".
    const std::string& Path() const { return m_path; }
    /// The folder as UTF-16, ending in "/".
    std::u16string Path16() const;

    /// Writes a file below the folder (parents created), returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    /// Creates a folder below the folder (parents created), returns its path
    /// ending in "/".
    std::string MakeFolder(const std::string& relative) const;
    /// The content of a file below the folder; empty when missing.
    std::string Read(const std::string& relative) const;

private:
    std::string m_path;
};

/// Sets (or unsets, with nullptr) an environment variable for the lifetime of
/// the object and restores the old value afterwards.
class GEnvironmentGuard
{
public:
    GEnvironmentGuard(std::string name, const char* value);
    ~GEnvironmentGuard();
    GEnvironmentGuard(const GEnvironmentGuard&) = delete;
    GEnvironmentGuard& operator=(const GEnvironmentGuard&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace qm::test
