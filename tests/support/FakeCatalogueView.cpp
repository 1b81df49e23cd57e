#include "support/FakeCatalogueView.h"

#include <algorithm>

namespace kanorive::test {

void FakeCatalogueView::ShowMessage(const QString& text) {
    calls << QStringLiteral("ShowMessage");
    messages << text;
}

QString FakeCatalogueView::Keyword() const {
    calls << QStringLiteral("Keyword");
    return keyword;
}

void FakeCatalogueView::ClearCorners() {
    calls << QStringLiteral("ClearCorners");
    corners.clear();
    selected = -1;
}

void FakeCatalogueView::AddCorner(const QString& title, int cornerRef) {
    calls << QStringLiteral("AddCorner");
    // After the equal texts, as a sorted list control inserts.
    const auto at = std::upper_bound(corners.begin(), corners.end(), title,
                                     [](const QString& t, const Item& item) { return t < item.text; });
    corners.insert(at, Item{title, cornerRef});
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

QStringList FakeCatalogueView::episodeLines() const {
    QStringList lines;
    for (const Item& item : episodes)
        lines << item.text;
    return lines;
}

}  // namespace kanorive::test
