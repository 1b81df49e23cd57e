/*
 * Keeps the lines in one vector in order of arrival and shows the view a sorted vector of indexes
 * into it. A new or relabelled line is inserted at its place by binary search or, while a batch is
 * open, put in a holding vector that is sorted and merged in when the last batch ends. Between
 * calls a line is either shown or held, and heldAt says which. The indexes stay valid because
 * lines are removed only all together, by Clear.
 */
#include "app/CornerList.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <QSize>

namespace kanorive {

CornerList::CornerList(int lineHeight, QObject* parent)
    : QAbstractListModel(parent), lineHeight_(lineHeight) {}

CornerList::Head CornerList::HeadOf(const QString& text) {
    Head head{};
    const char16_t* units = QStringView(text).utf16();
    const size_t count = std::min(size_t(text.size()), head.size() * 4);
    for (size_t unit = 0; unit < count; ++unit) {
        // The first unit takes the highest 16 bits, so "AB" packs to 0x0041004200000000 and an
        // earlier unit outweighs the later ones.
        head[unit / 4] |= quint64(units[unit]) << (48 - 16 * (unit % 4));
    }
    return head;
}

bool CornerList::StandsBefore(quint32 line, quint32 other) const {
    const Line& a = lines_[line];
    const Line& b = lines_[other];
    const std::u16string_view textA(QStringView(a.text).utf16(), size_t(a.text.size()));
    const std::u16string_view textB(QStringView(b.text).utf16(), size_t(b.text.size()));
    // Inline rather than QString's comparison: the call per comparison cost more than the comparing.
    const auto [inA, inB] = std::mismatch(textA.begin(), textA.end(), textB.begin(), textB.end());
    if (inA != textA.end() && inB != textB.end()) {
        return *inA < *inB;
    }
    if (inA != textA.end() || inB != textB.end()) {
        // A text that is the beginning of the other stands first.
        return inA == textA.end();
    }
    // Placing numbers are not reused, so two different lines never compare as equal.
    return a.placed > b.placed;
}

void CornerList::Clear() {
    if (!rows_.empty()) {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    // Cleared after rows_, whose entries index into it. An open batch stays open, so lines added
    // after this are still held back.
    lines_.clear();
    held_.clear();
    lineOfRef_.clear();
    lineOfOtherRef_.clear();
}

void CornerList::Add(const QString& line, int cornerRef) {
    const auto added = quint32(lines_.size());
    lines_.push_back(Line{line, cornerRef, placed_++, kShown});
    RememberLine(cornerRef, added);
    if (batches_ > 0) {
        Hold(added);
    } else {
        Show(added);
    }
}

void CornerList::Relabel(int cornerRef, const QString& text) {
    const quint32 line = LineOf(cornerRef);
    if (line == kNoLine) {
        return;
    }
    Line& relabelled = lines_[line];
    relabelled.text = text;
    relabelled.placed = placed_++;
    if (relabelled.heldAt != kShown) {
        // The held lines are sorted only when the batch ends, so a new head in place is enough.
        held_[size_t(relabelled.heldAt)].head = HeadOf(text);
        return;
    }
    // Taken out and placed again by its new text.
    const auto row = int(std::find(rows_.begin(), rows_.end(), line) - rows_.begin());
    // The row was found by scanning: the line already has its new text, so rows_ is out of order
    // at this point and a binary search could miss it.
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    if (batches_ > 0) {
        Hold(line);
    } else {
        Show(line);
    }
}

int CornerList::Count() const {
    return int(rows_.size() + held_.size());
}

int CornerList::RefAt(int row) const {
    if (row < 0 || size_t(row) >= rows_.size()) {
        return -1;
    }
    return lines_[rows_[size_t(row)]].cornerRef;
}

int CornerList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CornerList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) {
        return {};
    }
    const Line& line = lines_[rows_[size_t(index.row())]];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return line.text;
        case Qt::UserRole:
            return line.cornerRef;
        case Qt::SizeHintRole:
            return QSize(-1, lineHeight_);
        default:
            return {};
    }
}

// With one line listed, refs up to 1026 go to the table and 5000 goes to the hash. The bound only
// grows until Clear, so a ref the table took once is taken there again. When a ref comes twice,
// the later line is the one that Relabel finds.
void CornerList::RememberLine(int cornerRef, quint32 line) {
    // Bounded by the list's length, so that a large ref cannot make the table large.
    if (cornerRef >= 0 && size_t(cornerRef) <= 2 * lines_.size() + 1024) {
        if (size_t(cornerRef) >= lineOfRef_.size()) {
            lineOfRef_.resize(size_t(cornerRef) + 1, kNoLine);
        }
        lineOfRef_[size_t(cornerRef)] = line;
    } else {
        lineOfOtherRef_.insert(cornerRef, line);
    }
}

quint32 CornerList::LineOf(int cornerRef) const {
    // A ref that joined the hash while the list was short has its later lines in the table, and only there.
    if (cornerRef >= 0 && size_t(cornerRef) < lineOfRef_.size() && lineOfRef_[size_t(cornerRef)] != kNoLine) {
        return lineOfRef_[size_t(cornerRef)];
    }
    return lineOfOtherRef_.value(cornerRef, kNoLine);
}

void CornerList::Hold(quint32 line) {
    lines_[line].heldAt = qint32(held_.size());
    held_.push_back(HeldLine{HeadOf(lines_[line].text), line});
}

void CornerList::Show(quint32 line) {
    // The line being placed has the highest placing number, so it lands before the shown lines of
    // equal text.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), line, [this](quint32 shown, quint32 placed) {
        return StandsBefore(shown, placed);
    });
    const auto row = int(at - rows_.begin());
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(at, line);
    endInsertRows();
}

void CornerList::ShowHeldLines() {
    if (held_.empty()) {
        return;
    }
    std::sort(held_.begin(), held_.end(), [this](const HeldLine& a, const HeldLine& b) {
        for (size_t word = 0; word < a.head.size(); ++word) {
            if (a.head[word] != b.head[word]) {
                return a.head[word] < b.head[word];
            }
        }
        // Alike in their first units, or one of them shorter and padded with zeros: the whole texts decide.
        return StandsBefore(a.line, b.line);
    });
    std::vector<quint32> sorted;
    sorted.reserve(held_.size());
    for (const HeldLine& held : held_) {
        // Sorting has already made the old positions stale; they are reset here before held_ is
        // emptied.
        lines_[held.line].heldAt = kShown;
        sorted.push_back(held.line);
    }
    held_.clear();
    if (rows_.empty()) {
        beginInsertRows(QModelIndex(), 0, int(sorted.size()) - 1);
        rows_.swap(sorted);
        endInsertRows();
        return;
    }
    std::vector<quint32> merged;
    merged.reserve(rows_.size() + sorted.size());
    // Both inputs are in StandsBefore order, so one pass joins them.
    std::merge(rows_.begin(), rows_.end(), sorted.begin(), sorted.end(), std::back_inserter(merged),
               [this](quint32 line, quint32 other) { return StandsBefore(line, other); });
    // The new lines may land anywhere between the old ones, so a single reset replaces many
    // separate insertions. It also clears the view's selection.
    beginResetModel();
    rows_.swap(merged);
    endResetModel();
}

CornerList::Batch::Batch(CornerList& corners) : corners_(corners) {
    ++corners_.batches_;
}

CornerList::Batch::~Batch() {
    // Batches may nest: only the end of the last one shows the lines.
    if (--corners_.batches_ == 0) {
        corners_.ShowHeldLines();
    }
}

}  // namespace kanorive
