#pragma once

namespace qm::net
{

/// The transfer library's process-wide start-up, held for the program's life:
/// constructed before any other thread starts a transfer and destroyed after
/// the last one ended. Nested holders are allowed; the library counts them.
class GNetworkInit
{
public:
    GNetworkInit();
    ~GNetworkInit();
    GNetworkInit(const GNetworkInit&) = delete;
    GNetworkInit& operator=(const GNetworkInit&) = delete;

    /// False when the library could not start; the destructor then does
    /// nothing.
    bool Succeeded() const { return m_succeeded; }

private:
    bool m_succeeded;
};

} // namespace qm::net
