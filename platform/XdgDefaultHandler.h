#pragma once

#include "platform/DefaultHandler.h"

#include <memory>
#include <string>
#include <vector>

namespace qm
{

/// Opens web addresses with a desktop launcher ("xdg-open ADDRESS" or
/// "gio open ADDRESS"), started fully detached: the launcher runs in its own
/// session as a grandchild that is never our child to wait for (some
/// launchers block until the browser exits), with standard input and output
/// on /dev/null and none of our other file descriptors.
class GXdgDefaultHandler : public GDefaultHandler
{
public:
    /// launcher: the program (a name looked up in PATH, or a path) and its
    /// leading arguments; the address is appended as the last argument.
    explicit GXdgDefaultHandler(std::vector<std::string> launcher);
    ~GXdgDefaultHandler() override;
    GXdgDefaultHandler(const GXdgDefaultHandler&) = delete;
    GXdgDefaultHandler& operator=(const GXdgDefaultHandler&) = delete;

    /// Refuses everything but http and https addresses (WebAddressForHandOver).
    /// Returns once the launcher has been started, or has failed to start:
    /// true when it was started.
    bool Open(const std::u16string& address) override;

    /// The launcher's program found as an executable file, or empty.
    std::string ResolvedProgram() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The full path of an executable file: a name with a '/' is taken as it is;
/// other names are looked up in the folders of PATH (a default search path
/// when it is unset). Empty when none is found.
std::string FindExecutable(const std::string& program);

} // namespace qm
