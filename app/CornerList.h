#pragma once

#include <vector>

#include <QHash>
#include <QString>
#include <QStringView>

class QListWidget;

namespace kanorive {

class CornerItem;

// The window's corner list: lines sorted by text in the list control's order, each carrying its corner ref.
// Among lines of equal text the one placed last stands first, as the control's sorted insert has it; a
// relabelled line counts as placed when it was relabelled.
class CornerList {
public:
    CornerList(QListWidget* list, int lineHeight);
    ~CornerList();
    CornerList(const CornerList&) = delete;
    CornerList& operator=(const CornerList&) = delete;

    void Clear();
    void Add(const QString& line, int cornerRef);
    void Relabel(int cornerRef, const QString& line);
    int Count() const;

    // While a batch lives, lines are held back and placed in one go when it ends, however it ends: a sorted
    // insert moves every line below it, which for a long search costs far more than the search.
    class Batch {
    public:
        explicit Batch(CornerList& corners);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CornerList& corners_;
    };

private:
    // A line held back, with what the sort compares beside it so that sorting does not read the items.
    struct HeldLine {
        QStringView line;  // the item's own text
        quint64 placed;
        CornerItem* item;
    };

    void PlaceHeldLines();

    QListWidget* list_;
    int lineHeight_;
    int batches_ = 0;
    std::vector<HeldLine> held_;     // kept between searches, so that its pages are not faulted in each time
    QHash<int, CornerItem*> byRef_;  // for relabels, which would otherwise look through every line
    quint64 placed_ = 0;             // how many lines were placed or relabelled so far
};

}  // namespace kanorive
