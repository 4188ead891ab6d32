#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm
{
class GCommandSink;
class GDefaultHandler;
} // namespace qm

namespace qm::games
{

/// The last path component of an address: what follows its last backslash,
/// then what follows the last slash of that (query and fragment included).
std::u16string LinkNameOf(std::u16string_view address);

/// The link name cut at underscores into at most three pieces; the third is
/// the whole rest and may hold further underscores.
std::vector<std::u16string> SplitLinkName(std::u16string_view linkName);

/// Classifies the navigations of a catalogue page. Internal links (link names
/// beginning "torvanelle_") become commands on the frame; "javascript:"
/// addresses and the catalogue's own search pages load in the page; every
/// other address goes to the desktop's default handler when it is an http or
/// https address with a host and is dropped silently otherwise (a mail
/// address, a share, a program: nothing but the user's browser is ever
/// started).
class GLinkRouter
{
public:
    /// commands: where commands go (not owned, may be null: then
    /// internal links are still recognised and cancelled, but nothing is
    /// sent). handler: where addresses for the user's browser go (not owned;
    /// null sends them nowhere).
    GLinkRouter(GCommandSink* commands, GDefaultHandler* handler);
    /// The same with the desktop's own default handler.
    explicit GLinkRouter(GCommandSink* commands);
    ~GLinkRouter();
    GLinkRouter(const GLinkRouter&) = delete;
    GLinkRouter& operator=(const GLinkRouter&) = delete;

    /// True: cancel the navigation; false: let the page carry it out. Returns
    /// at once; commands are posted, never carried out inside the call.
    bool Route(const std::u16string& address);

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::games
