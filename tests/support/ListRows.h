#pragma once

#include <QAbstractItemView>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "window/CatalogueView.h"

namespace kanorive::test {

// What a list control shows, read through its model, the same for a list widget and a list view.
inline int RowCount(const QAbstractItemView& list) {
    return list.model()->rowCount();
}

inline QString RowText(const QAbstractItemView& list, int row) {
    return list.model()->index(row, 0).data().toString();
}

inline QStringList RowTexts(const QAbstractItemView& list) {
    QStringList texts;
    for (int row = 0; row < RowCount(list); ++row) {
        texts << RowText(list, row);
    }
    return texts;
}

// Where to click on a row, in the list's viewport.
inline QPoint RowCenter(const QAbstractItemView& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

// Whether the corner list places lines added from now on in order: two lines, the later one first.
inline bool PlacesNewCornersInOrder(CatalogueView& view, const QAbstractItemView& list) {
    view.AddCorner(QStringLiteral("\uFFFF"), 1'000'000);
    view.AddCorner(QStringLiteral("\u0001"), 1'000'001);
    const QStringList texts = RowTexts(list);
    return texts.size() >= 2 && texts.first() == QStringLiteral("\u0001") &&
           texts.last() == QStringLiteral("\uFFFF");
}

}  // namespace kanorive::test
