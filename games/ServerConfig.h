#pragma once

#include "net/ThreadDownloadCallBack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm::games
{

/// The downloaded copy of the remote mirror list, in the config folder.
inline constexpr char16_t kServerListFile[] = u"server.js";

/// Larger list files are ignored.
inline constexpr uint64_t kMaxServerListBytes = 4096;

/// The characters a stored mirror list may hold: letters except j and J,
/// digits and . - _ / \ | , and space.
bool IsServerListCharacter(char16_t c);

/// The longest prefix of text made of accepted characters only.
std::u16string AcceptedServerListPrefix(std::u16string_view text);

/// The value for "server_config" from a downloaded list file: its bytes (at
/// most kMaxServerListBytes) read as code page 936 up to the first zero
/// byte, a leading U+FEFF dropped, cut at the first character that is not
/// accepted (possibly to nothing). std::nullopt when the file is missing,
/// unreadable or too large: the stored value must then stay as it is.
std::optional<std::u16string> ServerConfigFromFile(const std::u16string& path);

/// The once-per-run refresh: true for the first call of the process, false
/// afterwards.
bool TakeServerRefreshDue();

/// Test seam: the next TakeServerRefreshDue returns true again.
void ResetServerRefreshForTest();

/// Refreshes the stored mirror list: downloads the remote list into the
/// config folder's "server.js" on its own task and, when the download
/// succeeded, stores the accepted part in "server_config" of the settings
/// file. The lists in memory are not touched; the new value takes effect at
/// the next start. Destroying the refresher stops its task first, so its
/// callback never runs after it is gone.
class GServerListRefresh
{
public:
    GServerListRefresh();
    ~GServerListRefresh();
    GServerListRefresh(const GServerListRefresh&) = delete;
    GServerListRefresh& operator=(const GServerListRefresh&) = delete;

    /// Opens the settings file (so the config folder exists) and starts the
    /// download of address into the config folder's "server.js".
    bool Refresh(const std::u16string& address);

    /// True while the download (or the storing after it) runs.
    bool IsRunning() const;

    /// Waits until the download and the storing after it have ended.
    void Wait();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::games
