#pragma once

#include <array>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QString>

namespace kanorive {

// The window's corner list: lines sorted by text (UTF-16 code units, as a sorted list control compares
// them), each carrying its corner ref, shown by a list view. Among lines of equal text the one placed last
// stands first; a relabelled line counts as placed when it was relabelled.
//
// It is a model of its own rather than a list widget's items because a search can list every corner of the
// catalogue: an item object per line, each placed on its own, cost more than the search.
class CornerList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CornerList(int lineHeight, QObject* parent = nullptr);

    void Clear();
    void Add(const QString& line, int cornerRef);
    void Relabel(int cornerRef, const QString& line);
    // Lines listed, held back ones included.
    int Count() const;
    // The corner ref of a shown line; -1 when there is no such row.
    int RefAt(int row) const;

    // While a batch lives, lines are held back and shown in one go when it ends, however it ends: placing
    // each line in order as it comes moves every line below it.
    class Batch {
    public:
        explicit Batch(CornerList& corners);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CornerList& corners_;
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static constexpr qint32 kShown = -1;
    static constexpr quint32 kNoLine = UINT32_MAX;

    struct Line {
        QString text;
        int cornerRef;
        quint64 placed;
        qint32 heldAt;  // its place among the held lines, or kShown
    };
    // A line's first code units packed four to a word, so that comparing the words compares the units: the
    // sort then reads a line's text only when two lines start alike.
    using Head = std::array<quint64, 4>;
    struct HeldLine {
        Head head;
        quint32 line;
    };

    static Head HeadOf(const QString& text);
    void RememberLine(int cornerRef, quint32 line);
    quint32 LineOf(int cornerRef) const;
    bool StandsBefore(quint32 line, quint32 other) const;
    void Hold(quint32 line);
    void Show(quint32 line);
    void ShowHeldLines();

    int lineHeight_;
    int batches_ = 0;
    std::vector<Line> lines_;     // every line listed, in the order they came
    std::vector<quint32> rows_;   // the shown lines, in order
    std::vector<HeldLine> held_;  // lines held back while a batch lives
    // Where each corner's line is, for relabels. A search numbers its corners 0, 1, 2, ... as it lists them,
    // so a table indexed by ref, kept about as long as the list, holds nearly all; the hash holds the rest.
    std::vector<quint32> lineOfRef_;
    QHash<int, quint32> lineOfOtherRef_;
    quint64 placed_ = 0;  // how many lines were placed or relabelled so far
};

}  // namespace kanorive
