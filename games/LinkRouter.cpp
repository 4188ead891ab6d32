/*
 * Decides, for each navigation of a catalogue page, whether to cancel it or let the page load it.
 * LinkNameOf takes the address's last path component, SplitLinkName cuts that at underscores, and
 * TImpl::Route dispatches on the first piece. Internal links go through Internal and Game to Post,
 * which hands a command to the sink. Other addresses either load in the page or go through
 * HandOver to the default handler. Both collaborators are held as plain pointers, and either may
 * be null.
 */
#include "games/LinkRouter.h"

#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "net/CommandSink.h"
#include "net/Endpoints.h"
#include "platform/DefaultHandler.h"
#include "platform/Number.h"
#include "platform/SplitText.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"

namespace qm::games
{
// Links are read with the address helpers of the transfer layer.
using namespace net;

namespace
{

constexpr size_t kLinkSegments = 3;

} // namespace

std::u16string LinkNameOf(std::u16string_view address)
{
    // Backslash first, then slash: for "a/b\c/d_e" the backslash leaves "c/d_e" and the slash then
    // leaves "d_e".
    if (size_t backslash = address.rfind(u'\\'); backslash != std::u16string_view::npos)
        address.remove_prefix(backslash + 1);
    if (size_t slash = address.rfind(u'/'); slash != std::u16string_view::npos)
        address.remove_prefix(slash + 1);
    return std::u16string(address);
}

std::vector<std::u16string> SplitLinkName(std::u16string_view linkName)
{
    return SplitText(linkName, u'_', kLinkSegments);
}

class GLinkRouter::TImpl
{
public:
    TImpl(GCommandSink* commands, GDefaultHandler* handler) : m_commands(commands), m_handler(handler) {}

    bool Route(const std::u16string& address)
    {
        std::u16string linkName = LinkNameOf(address);
        // An address ending in a separator has no link name; it is handed over like any external
        // address.
        if (linkName.empty())
            return HandOver(address);
        std::vector<std::u16string> segments = SplitLinkName(linkName);
        if (segments.front() == kInternalLinkMark)
        {
            // An internal link with fewer than three pieces is still cancelled, with nothing
            // posted.
            if (segments.size() == kLinkSegments)
                Internal(segments[1], segments[2]);
            return true;
        }
        // Scripts run in the page itself. A search page loads in the page
        // only from the catalogue: the rule reads nothing but the last path
        // component, which any address of any scheme can end in.
        if (StartsWithIgnoringCase(address, u"javascript:"))
            return false;
        if (StartsWithIgnoringCase(segments.front(), u"search.php") && IsCatalogueAddress(address))
            return false;
        return HandOver(address);
    }

private:
    /// Cancels the navigation; only web addresses reach the user's browser,
    /// anything else (a local file, a program, another scheme's handler) is
    /// dropped.
    bool HandOver(const std::u16string& address)
    {
        if (m_handler)
        {
            // Only the address WebAddressForHandOver returns is opened; when it returns nothing
            // the navigation is still cancelled.
            if (std::optional<std::u16string> web = WebAddressForHandOver(address))
                m_handler->Open(*web);
        }
        return true;
    }

    void Internal(const std::u16string& kind, const std::u16string& rest)
    {
        if (kind == u"page")
        {
            if (rest == u"charts")
                Post(command::kEveryday, {}, 0);
            else if (rest == u"tuijian")
                Post(command::kNewest, {}, 0);
        }
        else if (kind == u"caregory")
        {
            Post(command::kList, {rest}, 0);
        }
        else if (kind == u"game")
        {
            Game(rest);
        }
        else if (kind == u"local")
        {
            if (rest == u"new" || rest == u"old")
                Post(command::kLocal, {rest}, 0);
        }
    }

    void Game(const std::u16string& rest)
    {
        // The id follows the last underscore, so the name may hold underscores: "Pac_Man_12" gives
        // name "Pac_Man" and id 12. Without any underscore nothing is posted.
        size_t last = rest.rfind(u'_');
        if (last == std::u16string::npos)
            return;
        int32_t id = ParseInt32(std::u16string_view(rest).substr(last + 1));
        // A non-positive id is posted as 0.
        if (id <= 0)
            id = 0;
        std::u16string name = DecodeFromAddress(std::u16string_view(rest).substr(0, last));
        // A game already stored under this name and id is played; any other is downloaded.
        int command = storage::IsStored(name, id) ? command::kPlay : command::kDownload;
        Post(command, {name}, id);
    }

    void Post(int command, std::vector<std::u16string> arguments, int32_t number)
    {
        if (m_commands)
            m_commands->PostCommand(command, arguments, number);
    }

    GCommandSink* m_commands;
    GDefaultHandler* m_handler;
};

GLinkRouter::GLinkRouter(GCommandSink* commands, GDefaultHandler* handler)
    : m_impl(std::make_unique<TImpl>(commands, handler))
{
}

GLinkRouter::GLinkRouter(GCommandSink* commands) : GLinkRouter(commands, &SystemDefaultHandler()) {}

GLinkRouter::~GLinkRouter() = default;

bool GLinkRouter::Route(const std::u16string& address)
{
    return m_impl->Route(address);
}

} // namespace qm::games
