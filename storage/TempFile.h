#pragma once

#include <memory>
#include <string>

namespace qm::storage
{

/// Owns one freshly made, empty temporary file and deletes it when destroyed
/// or when a new one is made. The file is made in $TMPDIR (else /tmp) with the
/// prefix "~GF"; where that fails, in /var/tmp.
class GTempFile
{
public:
    GTempFile();
    ~GTempFile();
    GTempFile(const GTempFile&) = delete;
    GTempFile& operator=(const GTempFile&) = delete;

    /// Deletes the file owned so far and makes a new one; false when none
    /// could be made (the holder then owns nothing).
    bool Create();

    /// Path of the owned file; empty when it owns none.
    const std::u16string& Path() const;

    /// The owned file, open for reading and writing since its creation, so
    /// it can be filled without opening its name again in a folder others
    /// write to; -1 when it owns none.
    int Handle() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The temporary folder ($TMPDIR, else /tmp), ending in "/".
std::u16string TemporaryFolder();

} // namespace qm::storage
