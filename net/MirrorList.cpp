/*
 * Parses a stored setting into two lists of mirror codes, caches the result process-wide behind
 * one mutex, and draws one code per call. PickMirrorCode takes the cached lists from MirrorLists
 * and reads the server type fresh on every call. It takes a seed from the test seed or the tick
 * count, and hands the first generator value after that seed to ChooseMirrorCode. The mutex guards
 * both the cached lists and the test seed; the settings read for the server type happens outside
 * it.
 */
#include "net/MirrorList.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/SplitText.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"

#include <mutex>

namespace qm::net
{
namespace
{

constexpr char16_t kListSeparator = u'|';
constexpr char16_t kCodeSeparator = u',';

const std::vector<std::u16string> kFallbackList0 = {u"a", u"b", u"g"};
const std::vector<std::u16string> kFallbackList1 = {u"h"};

std::mutex g_mutex;
std::optional<TMirrorLists> g_lists;
std::optional<uint32_t> g_testSeed;

} // namespace

TMirrorLists ParseMirrorLists(std::u16string_view stored)
{
    TMirrorLists lists;
    // Only the first bar divides the lists: for "b,a,g|h" list 0 gets "b,a,g" and list 1 gets "h",
    // while any further bar stays inside the text handed to SplitText for list 1.
    size_t bar = stored.find(kListSeparator);
    if (bar == std::u16string_view::npos)
        return lists;
    lists.list0 = SplitText(stored.substr(0, bar), kCodeSeparator, kMaxMirrorCodes);
    if (lists.list0.empty())
        lists.list0 = kFallbackList0;
    lists.list1 = SplitText(stored.substr(bar + 1), kCodeSeparator, kMaxMirrorCodes);
    if (lists.list1.empty())
        lists.list1 = kFallbackList1;
    return lists;
}

TMirrorLists MirrorLists()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_lists)
    {
        // Marked loaded whatever the stored value holds, so a value without a
        // bar is not read again at every pick.
        g_lists =
            ParseMirrorLists(settings::ReadSetting(settings::SettingsFile(), settings::kMainSection,
                                                   settings::kServerConfig, settings::kServerConfigDefault));
    }
    return *g_lists;
}

std::u16string ChooseMirrorCode(const TMirrorLists& lists, int32_t serverType, int random)
{
    bool second = serverType != 0;
    if (second && lists.list1.empty())
        second = false;
    else if (!second && lists.list0.empty())
        second = true;
    const std::vector<std::u16string>& list = second ? lists.list1 : lists.list0;
    if (list.empty())
        return {};
    // Worked draw: random 5 on the list {b, a, g} gives index 5 % 3 = 2, so "g"; a random of 0 or
    // below always gives the first code.
    size_t index = random > 0 ? static_cast<size_t>(random) % list.size() : 0;
    return list[index];
}

std::u16string PickMirrorCode()
{
    TMirrorLists lists = MirrorLists();
    int32_t serverType = settings::ReadNumber(settings::SettingsFile(), settings::kMainSection,
                                              settings::kServerType, settings::kServerTypeDefault);
    uint32_t seed;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        seed = g_testSeed ? *g_testSeed : GClock::TickMilliseconds();
    }
    return ChooseMirrorCode(lists, serverType, FirstRandomAfterSeed(seed));
}

void ResetMirrorListsForTest()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_lists.reset();
}

void SetMirrorSeedForTest(std::optional<uint32_t> seed)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_testSeed = seed;
}

} // namespace qm::net
