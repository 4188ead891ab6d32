#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qm::games
{

/// The short name under a game's picture: the first 8 characters of the
/// display name when it is longer, else the whole name. A character outside
/// the basic plane counts as one and is never split.
std::u16string ShortName(std::u16string_view displayName);

/// Rebuilds the two offline pages "local_new.html" (games played within the
/// last 8 days, or never) and "local_old.html" (the others) in the html folder
/// from the library and the templates installed there. Every inserted value is
/// escaped for HTML, so a game name can never add markup to a page that runs
/// with file access. One generator serves one Generate call.
class GGenerateHtml
{
public:
    GGenerateHtml();
    ~GGenerateHtml();
    GGenerateHtml(const GGenerateHtml&) = delete;
    GGenerateHtml& operator=(const GGenerateHtml&) = delete;

    /// True when both pages were written completely. On a failure (missing or
    /// oversized template, a head without its number macro, a failed write)
    /// the page being written keeps what was produced so far, and after a
    /// failed new page the old page is not touched.
    bool Generate();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::games
