#pragma once

#include <string>

namespace qm::maint
{

/// Starts a downloaded installer: the file is made executable for its owner
/// and started detached, in its own session, with the argument
/// "-set_integration" and its own folder as working folder. True when the
/// process was started (not when it succeeded: nobody waits for it).
bool LaunchInstaller(const std::u16string& path);

} // namespace qm::maint
