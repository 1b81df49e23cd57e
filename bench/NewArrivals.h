#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "window/CatalogueView.h"

namespace kanorive::bench {

// A new-arrivals body shaped like the service's, as UTF-8 bytes: ten members per corner in the service's
// order, Japanese titles and dates, CR LF between records.
std::string MakeNewArrivals(int records);

// Titles of the generated corners that hold this keyword: a quarter of them.
inline constexpr char kQuarterKeyword[] = "英会話";

// A window without widgets: the corner list as the search fills it, in the order added. It does the least a
// view can, so that a benchmark times the walk; the tests' FakeCatalogueView keeps the window's sorted order
// and logs every call, which would be timed with it.
class ListView : public CatalogueView {
public:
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

    QString keyword;
    std::vector<QString> titles;
    QStringList messages;
};

}  // namespace kanorive::bench
