#pragma once

#include <QString>

namespace kanorive {

// What the corner search and the episode listing need of the window. The window implements it; every effect
// goes through here at the moment it happens, so what was shown before an error stays shown.
class CatalogueView {
public:
    virtual ~CatalogueView() = default;

    virtual void ShowMessage(const QString& text) = 0;

    virtual QString Keyword() const = 0;  // the keyword box's text

    // The corner list: sorted by text; each item carries the index of its entry in CornerRefs.
    virtual void ClearCorners() = 0;
    virtual void AddCorner(const QString& title, int cornerRef) = 0;
    // Gives the item carrying `cornerRef` a new text (it moves to its place in the sort order).
    virtual void RelabelCorner(int cornerRef, const QString& text) = 0;
    virtual int CornerCount() const = 0;
    virtual int SelectedCorner() const = 0;  // -1 when none
    virtual int CornerRefOf(int item) const = 0;
    virtual void SelectCorner(int item) = 0;
    virtual void SetCornerCountText(const QString& text) = 0;

    virtual void SetSiteIdText(const QString& text) = 0;
    virtual void SetCornerSiteIdText(const QString& text) = 0;

    // The episode list: each line carries the number of the episode it was added for.
    virtual void ClearEpisodes() = 0;
    virtual void AddEpisode(const QString& line, int episodeNumber) = 0;

    virtual void SetRemainingText(const QString& text) = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
};

}  // namespace kanorive
