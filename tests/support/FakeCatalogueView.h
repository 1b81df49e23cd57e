#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "net/HttpClient.h"
#include "support/LoopbackServer.h"
#include "window/CatalogueState.h"
#include "window/CatalogueView.h"

namespace kanorive::test {

// A CatalogueView without a window: keeps what a window would show and logs every call in order, so a test
// can tell exactly what happened before an error.
class FakeCatalogueView : public CatalogueView {
public:
    struct Item {
        QString text;
        int number;  // the corner's CornerRefs index, or the episode's number
        bool operator==(const Item&) const = default;
        friend void PrintTo(const Item& item, std::ostream* os) {
            *os << item.number << ": " << item.text.toStdString();
        }
    };

    void ShowMessage(const QString& text) override;
    QString Keyword() const override;

    void ClearCorners() override;
    void AddCorner(const QString& title, int cornerRef) override;
    void RelabelCorner(int cornerRef, const QString& text) override;
    int CornerCount() const override;
    int SelectedCorner() const override;
    int CornerRefOf(int item) const override;
    void SelectCorner(int item) override;
    void SetCornerCountText(const QString& text) override;

    void SetSiteIdText(const QString& text) override;
    void SetCornerSiteIdText(const QString& text) override;

    void ClearEpisodes() override;
    void AddEpisode(const QString& line, int episodeNumber) override;

    void SetRemainingText(const QString& text) override;
    void SetProgressMaximum(int maximum) override;

    // What the window would show.
    QString keyword;
    QStringList messages;
    std::vector<Item> corners;  // sorted by text, as the window's list
    int selected = -1;
    QString cornerCountText;
    QString siteIdText;
    QString cornerSiteIdText;
    std::vector<Item> episodes;  // in the order added
    QString remainingText;
    int progressMaximum = 0;

    // Every call by name, e.g. "ClearCorners", "AddCorner", "Keyword", "SetCornerCountText".
    mutable QStringList calls;
    QStringList cornerTexts() const;
};

// Answers for the loopback server.

// What the corner search and the listing run with in a test: the loopback HTTPS server as the API host, the
// real HTTP client trusting the test root, the program's state and a fake view.
struct CatalogueRig {
    CatalogueRig();

    static const QString kNewArrivalsPath;
    static QString SeriesPath(const QString& siteId, const QString& cornerSiteId);
    static QByteArray Fixture(const QString& fileName);  // a file of tests/fixtures

    // new_arrivals.json and every series_<site>_<corner>.json at their API paths.
    void ServeFixtures();
    // Requests so far whose path (with query) is the given one.
    int RequestsFor(const QString& pathAndQuery) const;
    // The connection of the last request so far; 0 before any.
    int LastConnection() const;

    LoopbackServer server;
    TlsTransport tls;
    TrafficLog log;
    HttpClient http{&tls, &log};
    CatalogueState state;
    FakeCatalogueView view;
};

}  // namespace kanorive::test
