#include "app/CornerList.h"

#include <algorithm>
#include <string_view>

#include <QListWidget>

namespace kanorive {

// A line of the corner list. Its text, corner ref and height are members rather than entries of the item's
// role table, which saves allocations on long lists and keeps the text where the sort can read it.
class CornerItem : public QListWidgetItem {
public:
    static constexpr int kType = QListWidgetItem::UserType + 1;

    CornerItem(const QString& line, int cornerRef, int height, quint64 placed)
        : QListWidgetItem(nullptr, kType),
          line_(line),
          cornerRef_(cornerRef),
          height_(height),
          placed_(placed) {}

    QStringView Line() const { return line_; }
    quint64 Placed() const { return placed_; }
    qsizetype heldAt = -1;  // its place among the held lines while it is held back

    void Replace(const QString& line, quint64 placed) {
        placed_ = placed;
        setText(line);
    }

    // The control's order, for lines placed one at a time.
    bool operator<(const QListWidgetItem& other) const override {
        if (other.type() != kType) {
            return QListWidgetItem::operator<(other);
        }
        const auto& corner = static_cast<const CornerItem&>(other);
        return StandsBefore(line_, placed_, corner.line_, corner.placed_);
    }

    // By text, compared as the control compares texts (UTF-16 code units); of equal texts the one placed last
    // first.
    static bool StandsBefore(QStringView line, quint64 placed, QStringView otherLine, quint64 otherPlaced) {
        const std::u16string_view a(line.utf16(), size_t(line.size()));
        const std::u16string_view b(otherLine.utf16(), size_t(otherLine.size()));
        // Inline rather than QString's comparison: most lines share a title's first characters, and the
        // call per comparison cost more than the comparing.
        const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        if (inA != a.end() && inB != b.end()) {
            return *inA < *inB;
        }
        if (inA != a.end() || inB != b.end()) {
            return inA == a.end();
        }
        return placed > otherPlaced;
    }

    QVariant data(int role) const override {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return line_;
            case Qt::UserRole:
                return cornerRef_;
            case Qt::SizeHintRole:
                return QSize(-1, height_);
            default:
                return QListWidgetItem::data(role);
        }
    }
    void setData(int role, const QVariant& value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            line_ = value.toString();
        } else if (role == Qt::UserRole) {
            cornerRef_ = value.toInt();
        } else if (role == Qt::SizeHintRole) {
            height_ = value.toSize().height();
        }
        // The base keeps a copy too, and tells the list that the item changed.
        QListWidgetItem::setData(role, value);
    }

private:
    QString line_;
    int cornerRef_;
    int height_;
    quint64 placed_;
};

CornerList::CornerList(QListWidget* list, int lineHeight) : list_(list), lineHeight_(lineHeight) {}

CornerList::~CornerList() {
    for (const HeldLine& held : held_) {
        delete held.item;
    }
}

void CornerList::Clear() {
    list_->clear();
    for (const HeldLine& held : held_) {
        delete held.item;
    }
    held_.clear();
    byRef_.clear();
}

void CornerList::Add(const QString& line, int cornerRef) {
    auto* item = new CornerItem(line, cornerRef, lineHeight_, placed_++);
    byRef_.insert(cornerRef, item);
    if (batches_ > 0) {
        item->heldAt = qsizetype(held_.size());
        held_.push_back({item->Line(), item->Placed(), item});
    } else {
        list_->addItem(item);
    }
}

void CornerList::Relabel(int cornerRef, const QString& line) {
    CornerItem* item = byRef_.value(cornerRef);
    if (item == nullptr) {
        return;
    }
    if (item->heldAt >= 0) {
        item->Replace(line, placed_++);
        held_[size_t(item->heldAt)] = {item->Line(), item->Placed(), item};
        return;
    }
    // Taken out and added again, so that the sorted list places it by its new text.
    list_->takeItem(list_->row(item));
    item->Replace(line, placed_++);
    list_->addItem(item);
}

int CornerList::Count() const {
    return list_->count() + int(held_.size());
}

void CornerList::PlaceHeldLines() {
    const bool sorted = list_->isSortingEnabled();
    const bool listWasEmpty = list_->count() == 0;
    if (sorted) {
        std::sort(held_.begin(), held_.end(), [](const HeldLine& a, const HeldLine& b) {
            return CornerItem::StandsBefore(a.line, a.placed, b.line, b.placed);
        });
    }
    // Appended as they stand, then sorted together with what the list held before the batch, if anything.
    list_->setSortingEnabled(false);
    for (const HeldLine& held : held_) {
        held.item->heldAt = -1;
        list_->addItem(held.item);
    }
    held_.clear();
    if (sorted) {
        if (!listWasEmpty) {
            list_->sortItems(Qt::AscendingOrder);
        }
        list_->setSortingEnabled(true);
    }
}

CornerList::Batch::Batch(CornerList& corners) : corners_(corners) {
    ++corners_.batches_;
}

CornerList::Batch::~Batch() {
    if (--corners_.batches_ == 0) {
        corners_.PlaceHeldLines();
    }
}

}  // namespace kanorive
