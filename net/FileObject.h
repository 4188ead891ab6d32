#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qm
{

/// One open file with the path it was opened with; reads and writes move at
/// most kFileChunkLimit bytes per system call. Used by one thread at a time.
class GFileObject
{
public:
    /// Largest amount one read or write call moves.
    static constexpr size_t kFileChunkLimit = 0x400000;

    enum class TAccess
    {
        Read,
        Write,
        ReadWrite,
    };

    /// What open does with an existing or missing file (the values of the
    /// Windows creation dispositions, which callers pass on).
    enum class TDisposition
    {
        CreateNew = 1,        ///< create; fail when the file exists
        CreateAlways = 2,     ///< create, or empty an existing file
        OpenExisting = 3,     ///< open; fail when the file is missing
        OpenAlways = 4,       ///< open, or create a missing file
        TruncateExisting = 5, ///< open and empty; fail when missing
    };

    GFileObject();
    /// Closes the file.
    ~GFileObject();
    GFileObject(const GFileObject&) = delete;
    GFileObject& operator=(const GFileObject&) = delete;

    /// Closes a file already held (a failed close makes open fail), then
    /// opens the path and remembers it (also when the open fails, until the
    /// next close or open). True when the file is open.
    bool Open(const std::u16string& path, TAccess access, TDisposition disposition);

    /// Opens for writing; when that created a file that did not exist,
    /// announces the new file and its folder to the desktop (nothing to
    /// announce on Linux).
    bool OpenForWritingWithNotice(const std::u16string& path, TDisposition disposition);

    /// True when no file is held. Otherwise closes it; on success the path is
    /// forgotten, on failure the file stays held and the result is false.
    bool Close();

    /// True while a file is held.
    bool IsOpen() const;

    /// The path given to the last open; empty after close.
    const std::u16string& Path() const;

    /// The size of the open file; false when it cannot be read.
    bool Size(uint64_t& size) const;

    /// Reads up to count bytes from the current position. bytesRead tells how
    /// many arrived: fewer than count when the file is shorter, which is no
    /// failure. False when a read call failed.
    bool ReadAll(void* buffer, size_t count, size_t& bytesRead);

    /// Writes count bytes at the current position. False, with the bytes
    /// written so far, when a write call failed or wrote nothing.
    bool WriteAll(const void* buffer, size_t count, size_t& bytesWritten);

    /// Test seam: called with the size asked of every read or write call.
    using TCallObserver = void (*)(size_t asked);
    static void SetCallObserverForTest(TCallObserver observer);

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
