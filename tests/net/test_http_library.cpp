// The HTTP library (libcurl's binding): opened at the first request and not before, and, when it cannot be
// opened, every request fails with the loader's reason instead of the program failing to start.
#include <gtest/gtest.h>

#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "net/HttpClient.h"
#include "net/HttpLibrary.h"
#include "support/CaseName.h"
#include "support/FakeCatalogueView.h"
#include "window/CornerSearch.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// Whether a loaded object's file name contains `part`.
bool Loaded(std::string_view part) {
    const auto visit = [](dl_phdr_info* info, size_t, void* wanted) {
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        return name.find(*static_cast<std::string_view*>(wanted)) != std::string_view::npos ? 1 : 0;
    };
    return dl_iterate_phdr(visit, &part) != 0;
}

// Starts a new process for the test, so that nothing earlier in this one has opened the library.
TEST(HttpLibrary, IsOpenedAtTheFirstRequestAndNotBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto check = [](bool holds, const char* what) {
                if (!holds) {
                    std::fprintf(stderr, "%s\n", what);
                    std::exit(1);
                }
            };
            check(!Loaded("libcurl") && !Loaded("libkanorive-http"), "loaded at start");
            TlsTransport tls;
            HttpClient http(&tls, nullptr);
            http.SetTimeLimits(5, 5);
            check(!Loaded("libcurl") && !Loaded("libkanorive-http"), "loaded by the client's construction");
            const HttpFailure failure = http.Get("https://127.0.0.1:1/", {});
            check(failure.IsTransfer("CURLE_COULDNT_CONNECT"), "the request did not reach the network");
            check(Loaded("libcurl") && Loaded("libkanorive-http"), "not loaded by the first request");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Points the loader at another file for one test, then back at the program's own library.
class LibraryElsewhere {
public:
    explicit LibraryElsewhere(const std::string& file) { SetHttpLibraryFileForTests(file); }
    ~LibraryElsewhere() { SetHttpLibraryFileForTests({}); }
    LibraryElsewhere(const LibraryElsewhere&) = delete;
    LibraryElsewhere& operator=(const LibraryElsewhere&) = delete;
};

struct UnloadableCase {
    const char* name;
    std::function<QString(const QTemporaryDir&)> place;  // makes the file the loader is pointed at
    QString reason;                                      // part of the loader's reason
};

class UnloadableLibrary : public ::testing::TestWithParam<UnloadableCase> {};

TEST_P(UnloadableLibrary, FailsEverySearchWithTheLoadersReasonAndAdvice) {
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString file = GetParam().place(scratch);
    const LibraryElsewhere elsewhere(file.toStdString());
    test::CatalogueRig rig;
    rig.view.keyword = u"ラジオ"_s;
    rig.ServeFixtures();

    // Tried again at each request: the second search fails the same way rather than being stuck.
    SearchCorners(rig.state, rig.http, rig.view);
    SearchCorners(rig.state, rig.http, rig.view);

    ASSERT_EQ(rig.view.messages.size(), 2);
    EXPECT_EQ(rig.view.messages.at(0), rig.view.messages.at(1));
    const QStringList lines = rig.view.messages.first().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << rig.view.messages.first().toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(kHttpLibraryNotLoaded + u": " + file)) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(GetParam().reason)) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), u"Kanorive is not completely installed. Install it again."_s);
    EXPECT_EQ(rig.RequestsFor(test::CatalogueRig::kNewArrivalsPath), 0);
    EXPECT_FALSE(rig.state.NewArrivalsLoaded);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, UnloadableLibrary,
    ::testing::Values(UnloadableCase{"Missing",
                                     [](const QTemporaryDir& scratch) {
                                         return scratch.filePath(u"libkanorive-http.so"_s);
                                     },
                                     u"cannot open shared object file"_s},
                      UnloadableCase{"NotALibrary",
                                     [](const QTemporaryDir& scratch) {
                                         const QString path = scratch.filePath(u"libkanorive-http.so"_s);
                                         QFile file(path);
                                         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                         file.write(QByteArray(4096, 'x'));
                                         return path;
                                     },
                                     u"invalid ELF header"_s},
                      // A real library without our factory, as one of another build would be.
                      UnloadableCase{
                          "WithoutTheFactory",
                          [](const QTemporaryDir&) { return QString::fromLatin1(KANORIVE_LIBCURL_FILE); },
                          u"undefined symbol: "_s + QLatin1StringView(kHttpSessionFactoryName)}),
    test::CaseName{});

}  // namespace
}  // namespace kanorive
