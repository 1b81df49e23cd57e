#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "catalogue/CatalogueView.h"

namespace kanorive::test {

// A CatalogueView without a window: keeps what a window would show and logs every call in order, so a test can
// tell exactly what happened before an error.
class FakeCatalogueView : public CatalogueView {
public:
    struct Item {
        QString text;
        int number;  // the corner's CornerRefs index, or the episode's number
        bool operator==(const Item&) const = default;
    };

    void ShowMessage(const QString& text) override;
    QString Keyword() const override;

    void ClearCorners() override;
    void AddCorner(const QString& title, int cornerRef) override;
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
    QStringList episodeLines() const;
};

}  // namespace kanorive::test
