#include "catalogue/CornerLines.h"

namespace kanorive {
namespace {

QString LineWithName(const QString& title, const QString& cornerName) {
    return cornerName.isEmpty() ? title : title + u" (" + cornerName + u')';
}

}  // namespace

QString CornerLines::Add(int cornerRef, const QString& title, const QString& cornerName,
                         const Relabel& relabel) {
    std::vector<std::pair<int, QString>>& sameTitle = listed_[title];
    sameTitle.emplace_back(cornerRef, cornerName);
    if (sameTitle.size() == 1) {
        return title;
    }
    if (sameTitle.size() == 2 && !sameTitle.front().second.isEmpty()) {
        relabel(sameTitle.front().first, LineWithName(title, sameTitle.front().second));
    }
    return LineWithName(title, cornerName);
}

}  // namespace kanorive
