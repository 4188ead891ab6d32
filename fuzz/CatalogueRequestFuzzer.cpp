// The catalogue server's request handling: the bytes of one connection go
// through the server's own request parsing and the site's dispatch, set up as
// the program sets them up. Every request must end in an answer within bounded
// time and memory, whatever the framing, and no answer names a file outside
// the catalogue folder.

#include "catalogue/CatalogueSite.h"
#include "catalogue/HttpRequestReader.h"
#include "catalogue/SiteReloader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

#include <filesystem>

#ifndef QUILLMOOR_SAMPLE_CATALOGUE_DIR
#error "QUILLMOOR_SAMPLE_CATALOGUE_DIR names the sample catalogue"
#endif

namespace
{

using namespace qm::catalogue;

constexpr size_t kMaxRequestsPerConnection = 64;
/// What one read from the network gives at most here: short reads exercise
/// the reader's buffering.
constexpr size_t kSlice = 509;

struct TSite
{
    GSiteReloader sites;
    std::string folder;

    TSite()
        : sites(Options(), [](const std::string&) {}),
          folder(std::filesystem::canonical(QUILLMOOR_SAMPLE_CATALOGUE_DIR).string() + "/")
    {
        QM_FUZZ_CHECK(sites.Loaded(), "no sample catalogue");
    }

    static TSiteOptions Options()
    {
        TSiteOptions options;
        options.dataFolder = qm::Utf8ToUtf16(QUILLMOOR_SAMPLE_CATALOGUE_DIR);
        return options;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSite* site = new TSite;
    GHttpRequestReader reader;
    std::string input; // what the connection holds and the reader has not taken
    size_t position = 0;
    size_t answered = 0;
    for (;;)
    {
        const size_t used = reader.Take(input);
        QM_FUZZ_CHECK(used <= input.size(), "the reader took more than it was given");
        input.erase(0, used);
        const EReadState state = reader.State();
        if (state == EReadState::Head || state == EReadState::Body)
        {
            QM_FUZZ_CHECK(state != EReadState::Head || input.size() <= kMaxHeadBytes + kSlice,
                          "a connection holds more than one head's bytes");
            if (position >= size)
                break; // the peer sent no more
            const size_t count = std::min(kSlice, size - position);
            input.append(reinterpret_cast<const char*>(data) + position, count);
            position += count;
            continue;
        }
        if (state == EReadState::Failed)
        {
            const int status = reader.FailureStatus();
            QM_FUZZ_CHECK(status == 400 || status == 413 || status == 431 || status == 501 || status == 505,
                          "a refused request without its status");
            break; // the server closes the connection
        }
        const THttpRequestHead& head = reader.Head();
        const TSiteAnswer answer = site->sites.Current()->Answer({head.method, head.host, head.target});
        QM_FUZZ_CHECK(answer.status >= 200 && answer.status <= 599, "an answer without a status");
        if (!answer.file.empty())
        {
            std::error_code error;
            const auto file = std::filesystem::weakly_canonical(qm::Utf16ToUtf8(answer.file), error);
            QM_FUZZ_CHECK(!error && file.string().rfind(site->folder, 0) == 0,
                          "an answer names a file outside the catalogue folder");
        }
        if (!head.keepAlive || ++answered >= kMaxRequestsPerConnection)
            break;
        reader.Reset();
    }
    return 0;
}
