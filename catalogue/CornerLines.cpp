#include "catalogue/CornerLines.h"

namespace kanorive {
namespace {

QString LineWithName(const QString& title, const QString& cornerName) {
    return cornerName.isEmpty() ? title : title + u" (" + cornerName + u')';
}

}  // namespace

QString CornerLines::Add(int cornerRef, const QString& title, const QString& cornerName,
                         const Relabel& relabel) {
    const auto found = listed_.find(title);
    if (found == listed_.end()) {
        listed_.insert(title, FirstListed{cornerRef, cornerName, false});
        return title;
    }
    if (!found->shared) {
        found->shared = true;
        if (!found->cornerName.isEmpty()) {
            relabel(found->cornerRef, LineWithName(title, found->cornerName));
        }
    }
    return LineWithName(title, cornerName);
}

}  // namespace kanorive
