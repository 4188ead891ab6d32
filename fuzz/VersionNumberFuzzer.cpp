// The version number comparison: any published text compares without harm,
// four numbers compare as their tuple, and the answer is consistent across
// current versions (older ones see a newer text as newer too).

#include "fuzz/FuzzSupport.h"
#include "maint/VersionNumber.h"
#include "platform/Text.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{

using namespace qm;
using TVersion = std::array<uint32_t, 4>;

std::u16string Format(const TVersion& version)
{
    std::string text;
    for (size_t i = 0; i < version.size(); ++i)
        text += (i ? "." : "") + std::to_string(version[i]);
    return Utf8ToUtf16(text);
}

/// A version just below the given one (the same when it is all zeros).
TVersion Below(TVersion version)
{
    for (size_t i = version.size(); i-- > 0;)
    {
        if (version[i] > 0)
        {
            --version[i];
            for (size_t j = i + 1; j < version.size(); ++j)
                version[j] = UINT32_MAX;
            return version;
        }
    }
    return version;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    TVersion a{}, b{};
    for (auto& part : a)
        part = input.ConsumeIntegralInRange<uint32_t>(0, 2147483647u);
    for (auto& part : b)
        part = input.ConsumeIntegralInRange<uint32_t>(0, 2147483647u);
    const std::u16string text = Utf8ToUtf16(input.ConsumeRemainingBytesAsString());

    QM_FUZZ_CHECK(maint::IsNewerVersion(Format(a), b) == (a > b), "four numbers compared unlike their tuple");
    QM_FUZZ_CHECK(!maint::IsNewerVersion(Format(a), a), "a version newer than itself");

    const bool newer = maint::IsNewerVersion(text, a);
    const TVersion below = Below(a);
    if (newer)
        QM_FUZZ_CHECK(maint::IsNewerVersion(text, below), "newer than a version but not than an older one");
    if (std::count(text.begin(), text.end(), u'.') < 3)
        QM_FUZZ_CHECK(!newer, "a text without four parts taken as newer");
    (void)maint::IsNewerVersion(text);
    return 0;
}
