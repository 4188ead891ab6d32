// How long an offline page takes to be usable: loaded in a web view set up
// as the client sets up its own (same engine flags), from the start of the
// load to the load's end.
//
//   offline_page_bench RUNS PAGE [PAGE...]
//
// Loads the pages in turn, RUNS times each, in one view whose page process
// was started by a small page of the same folder first (as the offline
// view's is running when the user asks for the page), and prints one line
// per page: "PAGE median-seconds".

#include "ui/web/BrowserWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: offline_page_bench RUNS PAGE [PAGE...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    qm::PrepareWebEngine();
    QApplication application(argc, argv);
    std::vector<std::vector<double>> times(static_cast<size_t>(argc - 2));
    // One view for every load, as the offline view is one view: its page
    // process is running when the user asks for the page.
    QWebEngineView view;
    view.resize(590, 560); // the main pane of the client's window
    view.show();
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&view, &QWebEngineView::loadFinished,
                     [&](bool finished)
                     {
                         ok = finished;
                         loop.quit();
                     });
    auto load = [&](const QUrl& url) -> double
    {
        ok = false;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(120000);
        QElapsedTimer timer;
        timer.start();
        view.load(url);
        loop.exec();
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    };
    // Warm-up: a small page of the same folder starts the page process.
    QString first = QString::fromLocal8Bit(argv[2]);
    load(QUrl::fromLocalFile(first.left(first.lastIndexOf(QLatin1Char('/')) + 1) +
                             QStringLiteral("about.html")));
    for (int run = 0; run < runs; ++run)
    {
        for (int page = 2; page < argc; ++page)
        {
            const double seconds = load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[page])));
            if (!ok)
            {
                std::fprintf(stderr, "%s did not load\n", argv[page]);
                return 1;
            }
            times[static_cast<size_t>(page - 2)].push_back(seconds);
            // Between loads: a blank page, so the next load starts from
            // nothing shown.
            load(QUrl(QStringLiteral("about:blank")));
        }
    }
    for (int page = 2; page < argc; ++page)
    {
        std::vector<double>& t = times[static_cast<size_t>(page - 2)];
        std::sort(t.begin(), t.end());
        const double median =
            t.size() % 2 == 1 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
        std::printf("%s %.3f\n", argv[page], median);
    }
    return 0;
}
