// The window's corner list against Qt's own sorted list control filled one line at a time: the same lines in
// the same order, each with the same corner ref.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <QListView>
#include <QListWidget>

#include "app/CornerList.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using test::PrintTo;

constexpr int kLineHeight = 19;

// A line added with the next corner ref, or an earlier corner's line relabelled.
struct Step {
    int relabelRef;  // -1: an addition
    QString line;
};

// Many equal lines, relabels onto lines already listed, case, full-width letters and surrogate pairs, whose
// UTF-16 order is not their code point order.
std::vector<Step> Steps(int count) {
    const QStringList lines = {u"a"_s, u"B"_s,     u"a (x)"_s,      u"b"_s,      u""_s,        u"\uFF41"_s,
                               u"A"_s, u"a (y)"_s, u"\U0001F600"_s, u"\u00E9"_s, u"a\u0000"_s, u"a (x) "_s};
    std::mt19937 random(12);
    std::vector<Step> steps;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const QString line = lines[qsizetype(random() % size_t(lines.size()))];
        if (added > 0 && random() % 3 == 0) {
            steps.push_back({int(random() % size_t(added)), line});
        } else {
            steps.push_back({-1, line});
            ++added;
        }
    }
    return steps;
}

using Rows = std::vector<std::pair<QString, int>>;

Rows RowsOf(const QAbstractItemModel& list) {
    Rows rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row, 0);
        rows.emplace_back(index.data().toString(), index.data(Qt::UserRole).toInt());
    }
    return rows;
}

// The corner ref of the n-th line added: a search numbers its corners 0, 1, 2, ...; other callers may not.
struct RefNumbering {
    int first;
    int stride;
    int operator()(int added) const { return first + added * stride; }
};

// Qt's control, each line placed as it comes; a relabelled line taken out and placed again.
Rows PlacedOneByOne(const std::vector<Step>& steps, RefNumbering refOf) {
    QListWidget list;
    list.setSortingEnabled(true);
    int nextRef = 0;
    for (const Step& step : steps) {
        if (step.relabelRef < 0) {
            auto* item = new QListWidgetItem(step.line);
            item->setData(Qt::UserRole, refOf(nextRef++));
            list.addItem(item);
            continue;
        }
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->data(Qt::UserRole).toInt() == refOf(step.relabelRef)) {
                QListWidgetItem* item = list.takeItem(row);
                item->setText(step.line);
                list.addItem(item);
                break;
            }
        }
    }
    return RowsOf(*list.model());
}

struct FillCase {
    const char* name;
    int stepsBeforeTheBatch;  // placed one at a time before a batch takes the rest; -1: no batch
    RefNumbering refOf = {0, 1};
};

class CornerListFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(CornerListFill, EndsAsTheSortedControlFilledLineByLine) {
    const std::vector<Step> steps = Steps(3000);
    CornerList corners(kLineHeight);
    QListView view;  // shown lines are what a view is told about, not only what the list holds
    view.setModel(&corners);
    corners.Add(u"left over from the last search"_s, 99999);
    corners.Clear();

    const auto stepsBeforeTheBatch =
        size_t(GetParam().stepsBeforeTheBatch < 0 ? steps.size() : size_t(GetParam().stepsBeforeTheBatch));
    std::optional<CornerList::Batch> batch;
    int nextRef = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i == stepsBeforeTheBatch) {
            batch.emplace(corners);
        }
        if (steps[i].relabelRef < 0) {
            corners.Add(steps[i].line, GetParam().refOf(nextRef++));
        } else {
            corners.Relabel(GetParam().refOf(steps[i].relabelRef), steps[i].line);
        }
        ASSERT_EQ(corners.Count(), nextRef);
    }
    batch.reset();

    const Rows expected = PlacedOneByOne(steps, GetParam().refOf);
    EXPECT_EQ(RowsOf(corners), expected);
    ASSERT_EQ(view.model()->rowCount(), int(expected.size()));
    ASSERT_GT(corners.rowCount(), 0);
    const int last = corners.rowCount() - 1;
    EXPECT_EQ(corners.index(last).data(Qt::SizeHintRole).toSize(), QSize(-1, kLineHeight));
    EXPECT_EQ(corners.RefAt(last), expected.back().second);
    EXPECT_EQ(corners.RefAt(last + 1), -1);
    EXPECT_EQ(corners.RefAt(-1), -1);
}

INSTANTIATE_TEST_SUITE_P(Fills, CornerListFill,
                         ::testing::Values(FillCase{"OneLineAtATime", -1}, FillCase{"AllInOneBatch", 0},
                                           FillCase{"ABatchAfterLinesAlreadyListed", 1000},
                                           // Far apart, negative ones first: a ref table would be huge.
                                           FillCase{"RefsFarApart", 0, {-3'000'000, 2'003}},
                                           FillCase{"RefsCountingDown", 0, {5'000, -1}}),
                         test::CaseName{});

TEST(CornerList, ALineAddedAfterABatchTakesItsPlaceInTheOrder) {
    CornerList corners(kLineHeight);
    {
        const CornerList::Batch batch(corners);
        corners.Add(u"c"_s, 0);
        corners.Add(u"a"_s, 1);
        EXPECT_EQ(corners.rowCount(), 0) << "a line was shown before the batch ended";
        EXPECT_EQ(corners.Count(), 2);
    }
    corners.Add(u"b"_s, 2);
    corners.Relabel(1, u"d"_s);
    EXPECT_EQ(RowsOf(corners), (Rows{{u"b"_s, 2}, {u"c"_s, 0}, {u"d"_s, 1}}));
}

}  // namespace
}  // namespace kanorive
