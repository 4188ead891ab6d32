#include "net/NetworkInit.h"

#include <curl/curl.h>

namespace qm::net
{

// Records whether start-up worked, so the destructor calls cleanup only after a successful init.
GNetworkInit::GNetworkInit() : m_succeeded(curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {}

GNetworkInit::~GNetworkInit()
{
    if (m_succeeded)
        curl_global_cleanup();
}

} // namespace qm::net
