// Filling the window's sorted corner list with every corner of a 100,000-corner new-arrivals document,
// against the same corner search into a view without widgets: what the list costs on top of the walk. The
// window is the real one under the offscreen platform, its Search button clicked, with its events run until
// the list is laid out. Both fetch the document once from the loopback server before the timing; the timed
// searches read the text they hold.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include "app/Messages.h"
#include "app/Unit1.h"
#include "bench/NewArrivals.h"
#include "bench/Report.h"
#include "net/HttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"
#include "window/CatalogueState.h"
#include "window/CornerSearch.h"

using namespace Qt::StringLiterals;

namespace {

using kanorive::bench::PrintRatio;
using kanorive::bench::Time;

constexpr int kRecords = 100000;
constexpr int kIterations = 5;
const QString kEveryCorner = u"[0-9]"_s;  // every generated title carries its number

bool g_failed = false;
QStringList g_messages;  // what the window would have shown in a message box

// The generated document served where the window asks for the new arrivals.
struct Served {
    QTemporaryDir root;
    std::unique_ptr<kanorive::test::LoopbackServer> server;

    Served() {
        const QString file = root.filePath(u"radio-api/app/v1/web/ondemand/corners/new_arrivals"_s);
        QDir().mkpath(QFileInfo(file).path());
        std::ofstream(file.toStdString(), std::ios::binary) << kanorive::bench::MakeNewArrivals(kRecords);
        kanorive::test::ServerOptions options;
        options.rootDir = root.path();
        server = std::make_unique<kanorive::test::LoopbackServer>(options);
    }
};

// The search into a view that keeps the lines in a plain vector.
struct WalkAlone {
    kanorive::TlsTransport tls;
    kanorive::TrafficLog log;
    kanorive::HttpClient http{&tls, &log};
    kanorive::CatalogueState state;
    kanorive::bench::ListView view;

    explicit WalkAlone(const QString& apiHost) {
        tls.SetCaFile(kanorive::test::TestCertificates().caFile);
        state.ApiHost = apiHost;
        view.keyword = kEveryCorner;
    }
    size_t Search() {
        kanorive::SearchCorners(state, http, view);
        return view.titles.size();
    }
};

// The window as the user has it: shown, the keyword typed, Search clicked.
struct Window {
    std::unique_ptr<kanorive::TForm1> form;

    explicit Window(const QString& apiHost) {
        qputenv("KANORIVE_API_HOST", apiHost.toUtf8());
        qputenv("KANORIVE_CA_FILE", kanorive::test::TestCertificates().caFile.toUtf8());
        kanorive::ResetState();
        form = std::make_unique<kanorive::TForm1>();
        form->show();
        QApplication::processEvents();
        form->ComboBox1->setEditText(kEveryCorner);
    }
    size_t Search() {
        form->Filter->click();
        QApplication::processEvents();  // the list's layout and paint, before the user sees it
        return size_t(form->ListBox2->model()->rowCount());
    }
};

void BM_CornerListFill(benchmark::State& state) {
    try {
        // A message box would wait for a click that never comes: a message fails the run instead.
        kanorive::SetMessageHandler([](const QString& text) { g_messages << text; });
        const Served served;
        WalkAlone walk(served.server->hostAndPort());
        Window window(served.server->hostAndPort());
        // The first searches fetch the document.
        if (walk.Search() != size_t(kRecords) || window.Search() != size_t(kRecords) ||
            !g_messages.isEmpty()) {
            throw std::runtime_error("the first searches did not list every corner: " +
                                     g_messages.join(u' ').toStdString());
        }
        bool windowFirst = false;
        for (auto _ : state) {
            size_t walked = 0;
            size_t listed = 0;
            // Alternating the order keeps either from always following the other's frees.
            if (windowFirst) {
                Time(
                    "window", [&] { return window.Search(); }, &listed);
                Time(
                    "walk", [&] { return walk.Search(); }, &walked);
            } else {
                Time(
                    "walk", [&] { return walk.Search(); }, &walked);
                Time(
                    "window", [&] { return window.Search(); }, &listed);
            }
            windowFirst = !windowFirst;
            if (walked != size_t(kRecords) || listed != size_t(kRecords) || !g_messages.isEmpty()) {
                throw std::runtime_error("a search did not list every corner");
            }
        }
    } catch (const std::exception& error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_CornerListFill)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d corners, every one listed; fastest runs, and each iteration's ratio:\n", kRecords);
    PrintRatio("sorted corner list filled / the walk alone", "window", "walk");
    std::fflush(stdout);
    return g_failed ? 1 : 0;
}
