#pragma once

#include <csignal>
#include <sys/resource.h>

namespace qm::test
{

/// Makes every write to a file of this process fail as on a full disk, for
/// the lifetime of the object: the file size limit is 0 (writes fail with
/// EFBIG instead of the signal, which is ignored meanwhile). Unlike a
/// read-only folder it holds for root too.
class GFullDiskGuard
{
public:
    GFullDiskGuard()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_limit;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~GFullDiskGuard()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
    }
    GFullDiskGuard(const GFullDiskGuard&) = delete;
    GFullDiskGuard& operator=(const GFullDiskGuard&) = delete;

private:
    rlimit m_limit{};
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace qm::test
