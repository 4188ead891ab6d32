#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qm
{

/// A regular file mapped read-only into memory for as long as the object
/// lives: whole-file checks (a signature over a large installer) without a
/// copy. The file must not shrink meanwhile.
class GMappedFile
{
public:
    explicit GMappedFile(const std::u16string& path);
    ~GMappedFile();
    GMappedFile(const GMappedFile&) = delete;
    GMappedFile& operator=(const GMappedFile&) = delete;

    /// False when the path is no regular file or cannot be mapped.
    bool Ok() const;
    /// The bytes (a valid pointer also for an empty file).
    const unsigned char* Data() const;
    size_t Size() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
