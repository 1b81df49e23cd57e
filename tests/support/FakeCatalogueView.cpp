/*
 * Stands in for the catalogue window in tests and joins it to a loopback HTTPS server, the HTTP
 * client and the catalogue state. Each view call first adds its name to `calls`, then reads or
 * changes plain fields that a test can set or inspect. The rig's constructor makes the client
 * trust the test root and points the state at the server's port, but sets no routes, so a test
 * adds them before it sends requests. What the server received is read back from its log by exact
 * path.
 */
#include "support/FakeCatalogueView.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "support/TestCa.h"

namespace kanorive::test {

void FakeCatalogueView::ShowMessage(const QString& text) {
    calls << QStringLiteral("ShowMessage");
    messages << text;
}

QString FakeCatalogueView::Keyword() const {
    // The query methods log as well; `calls` is mutable so that these const methods can add to it.
    calls << QStringLiteral("Keyword");
    return keyword;
}

void FakeCatalogueView::ClearCorners() {
    calls << QStringLiteral("ClearCorners");
    corners.clear();
    // The old index would point into an empty list, so the selection goes back to -1, which stands
    // for none.
    selected = -1;
}

void FakeCatalogueView::AddCorner(const QString& title, int cornerRef) {
    calls << QStringLiteral("AddCorner");
    // After the equal texts, as a sorted list control inserts.
    const auto at = std::upper_bound(corners.begin(), corners.end(), title,
                                     [](const QString& t, const Item& item) { return t < item.text; });
    // With "A", "B", "C" in the list, another "B" goes in at index 2, behind the first "B" and
    // before "C".
    corners.insert(at, Item{title, cornerRef});
}

void FakeCatalogueView::RelabelCorner(int cornerRef, const QString& text) {
    const auto it = std::find_if(corners.begin(), corners.end(),
                                 [cornerRef](const Item& item) { return item.number == cornerRef; });
    // The new text may sort elsewhere, so the item is taken out and inserted again rather than
    // changed in place. AddCorner() logs itself, and that entry is removed so that one relabel
    // shows as one call. An unknown cornerRef leaves the list alone but is still logged.
    if (it != corners.end()) {
        corners.erase(it);
        AddCorner(text, cornerRef);
        calls.removeLast();
    }
    calls << QStringLiteral("RelabelCorner");
}

int FakeCatalogueView::CornerCount() const {
    calls << QStringLiteral("CornerCount");
    return static_cast<int>(corners.size());
}

int FakeCatalogueView::SelectedCorner() const {
    calls << QStringLiteral("SelectedCorner");
    return selected;
}

int FakeCatalogueView::CornerRefOf(int item) const {
    calls << QStringLiteral("CornerRefOf");
    // at() throws std::out_of_range for a line that is not there. A -1 from SelectedCorner() turns
    // into a huge size_t and throws too.
    return corners.at(static_cast<size_t>(item)).number;
}

void FakeCatalogueView::SelectCorner(int item) {
    calls << QStringLiteral("SelectCorner");
    selected = item;
}

void FakeCatalogueView::SetCornerCountText(const QString& text) {
    calls << QStringLiteral("SetCornerCountText");
    cornerCountText = text;
}

void FakeCatalogueView::SetSiteIdText(const QString& text) {
    calls << QStringLiteral("SetSiteIdText");
    siteIdText = text;
}

void FakeCatalogueView::SetCornerSiteIdText(const QString& text) {
    calls << QStringLiteral("SetCornerSiteIdText");
    cornerSiteIdText = text;
}

void FakeCatalogueView::ClearEpisodes() {
    calls << QStringLiteral("ClearEpisodes");
    episodes.clear();
}

void FakeCatalogueView::AddEpisode(const QString& line, int episodeNumber) {
    calls << QStringLiteral("AddEpisode");
    episodes.push_back(Item{line, episodeNumber});
}

void FakeCatalogueView::SetRemainingText(const QString& text) {
    calls << QStringLiteral("SetRemainingText");
    remainingText = text;
}

void FakeCatalogueView::SetProgressMaximum(int maximum) {
    calls << QStringLiteral("SetProgressMaximum");
    progressMaximum = maximum;
}

QStringList FakeCatalogueView::cornerTexts() const {
    QStringList texts;
    for (const Item& item : corners)
        texts << item.text;
    return texts;
}

const QString CatalogueRig::kNewArrivalsPath =
    QStringLiteral("/radio-api/app/v1/web/ondemand/corners/new_arrivals");

CatalogueRig::CatalogueRig() {
    tls.setCaFile(TestCertificates().caFile);
    state.ApiHost = server.hostAndPort();
}

QString CatalogueRig::SeriesPath(const QString& siteId, const QString& cornerSiteId) {
    // Both ids go in as they are, without percent-encoding. SeriesPath("12", "01") ends in
    // "site_id=12&corner_site_id=01"; RequestsFor() compares the whole string, so the order of the
    // parameters matters.
    return QStringLiteral("/radio-api/app/v1/web/ondemand/series?site_id=%1&corner_site_id=%2")
        .arg(siteId, cornerSiteId);
}

QByteArray CatalogueRig::Fixture(const QString& fileName) {
    QFile file(QStringLiteral(KANORIVE_FIXTURES_DIR "/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no fixture " + fileName.toStdString());
    return file.readAll();
}

void CatalogueRig::ServeFixtures() {
    server.setRoute(kNewArrivalsPath, Served(Fixture(QStringLiteral("new_arrivals.json"))));
    const QStringList series = QDir(QStringLiteral(KANORIVE_FIXTURES_DIR))
                                   .entryList({QStringLiteral("series_*_*.json")}, QDir::Files);
    for (const QString& name : series) {
        // series_<site>_<corner>.json
        const QStringList parts = name.chopped(5).split(u'_');
        // chopped(5) drops ".json", so "series_12_01.json" splits into "series", "12" and "01".
        // The name filter asks for two underscores, so parts 1 and 2 exist.
        server.setRoute(SeriesPath(parts.at(1), parts.at(2)), Served(Fixture(name)));
    }
}

int CatalogueRig::RequestsFor(const QString& pathAndQuery) const {
    const QList<RequestRecord> all = server.requests();
    return static_cast<int>(std::count_if(all.begin(), all.end(),
                                          [&](const RequestRecord& r) { return r.path == pathAndQuery; }));
}

int CatalogueRig::LastConnection() const {
    const QList<RequestRecord> all = server.requests();
    // The log is read anew at each call, so the answer can change as requests come in.
    return all.isEmpty() ? 0 : all.last().connectionId;
}

}  // namespace kanorive::test
