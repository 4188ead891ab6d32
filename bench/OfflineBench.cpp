// The offline pages at scale: a generated library written as the client
// writes its records, and the two pages written from it.
//
//   offline_bench make ROOT COUNT   a library of COUNT games below ROOT (half
//                                   played long ago), with the installed pages
//   offline_bench write ROOT RUNS   writes the pages RUNS times on the
//                                   generator's worker thread, alternating
//                                   with `cat */config.ini` in the data
//                                   folder; prints the median times, their
//                                   ratio and the longest time the calling
//                                   (window) thread spent in a request

#include "games/LocalPagesGenerator.h"
#include "platform/FileSystem.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/HtmlInstaller.h"
#include "storage/StorageLayout.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A one-pixel picture, as small as the catalogue's are large.
const std::string kPicture("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00"
                           "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                           "D\x01\x00;",
                           43);

/// The record of a game exactly as the client leaves it after the download
/// (and, with a time, after playing it).
std::string RecordText(int32_t id, const std::u16string& name, int64_t downloaded, int64_t played)
{
    const std::string n = std::to_string(id);
    std::string text = "[main]\r\nname=" + qm::ToAnsi(name) + "\r\ntxt=" + n + ".html\r\ngif=" + n +
                       "\r\nswf=" + n + ".swf\r\ndownload_time=" + std::to_string(downloaded) + "\r\n";
    if (played != 0)
        text += "time=" + std::to_string(played) + "\r\n";
    return text;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

int Make(const std::string& root, int count)
{
    qm::storage::SetRootFolderForTest(qm::Utf8ToUtf16(root));
    if (!qm::storage::InstallHtmlPages(qm::storage::InstalledHtmlFolder()))
    {
        std::cerr << "cannot install the pages below " << root << "\n";
        return 1;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string data = qm::Utf16ToUtf8(qm::storage::DataFolder());
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = 10000 + i;
        const std::string n = std::to_string(id);
        const std::string folder = data + n + "/";
        const std::u16string name = u"测试游戏。第" + qm::ToDecimal(id) + u"关";
        // Every other game was last played three weeks ago: both pages get
        // half of the library.
        const int64_t played = i % 2 == 1 ? now - 21 * 86400 : 0;
        const std::string record = RecordText(id, name, now, played);
        if (i < 2)
        {
            // The first two games are written by the client's own calls
            // (slow: every value is a safe rewrite of the file), the rest in
            // the very same bytes.
            if (!qm::storage::RecordDownloadStart(id, name, now,
                                                  [](qm::storage::EGameFile, const std::u16string&) {}))
                return 1;
            if (played != 0)
                qm::storage::RecordPlayStart(id, played);
            if (qm::fs::ReadFile(qm::Utf8ToUtf16(folder + "config.ini")).value_or("") != record)
            {
                std::cerr << "the client writes its records differently now: update RecordText\n";
                return 1;
            }
        }
        else
        {
            std::filesystem::create_directories(folder);
            if (!WriteFile(folder + "config.ini", record))
                return 1;
        }
        if (!WriteFile(folder + n + ".html", "<p>how to play</p>") || !WriteFile(folder + n, kPicture) ||
            !WriteFile(folder + n + ".swf", std::string("FWS\x0a\x10\x00\x00\x00", 8)))
            return 1;
    }
    return 0;
}

int Write(const std::string& root, int runs)
{
    qm::storage::SetRootFolderForTest(qm::Utf8ToUtf16(root));
    const std::string data = qm::Utf16ToUtf8(qm::storage::DataFolder());
    const std::string cat = "cd '" + data + "' && cat */config.ini >/dev/null";
    std::vector<double> writes;
    std::vector<double> reads;
    double blocked = 0;
    bool allWritten = true;
    qm::games::GLocalPagesGenerator generator;
    for (int run = 0; run < runs; ++run)
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        const auto start = TClock::now();
        generator.Request(true,
                          [&](bool written)
                          {
                              std::lock_guard<std::mutex> guard(lock);
                              allWritten = allWritten && written;
                              finished = true;
                              done.notify_all();
                          });
        blocked = std::max(blocked, Seconds(TClock::now() - start));
        {
            std::unique_lock<std::mutex> guard(lock);
            done.wait(guard, [&] { return finished; });
        }
        writes.push_back(Seconds(TClock::now() - start));

        const auto catStart = TClock::now();
        if (std::system(cat.c_str()) != 0)
        {
            std::cerr << "cat failed\n";
            return 1;
        }
        reads.push_back(Seconds(TClock::now() - catStart));
    }
    if (!allWritten)
    {
        std::cerr << "a run did not write both pages\n";
        return 1;
    }
    const double write = Median(writes);
    const double read = Median(reads);
    std::printf("pages written: %.3f s (median of %d)\n", write, runs);
    std::printf("cat config.ini: %.3f s\n", read);
    std::printf("ratio: %.2f\n", write / read);
    std::printf("window thread blocked: %.3f ms at most\n", blocked * 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4)
        return Make(argv[2], std::atoi(argv[3]));
    if (command == "write" && argc == 4)
        return Write(argv[2], std::atoi(argv[3]));
    std::cerr << "usage: offline_bench make ROOT COUNT | write ROOT RUNS\n";
    return 2;
}
