/*
 * Gives each corner its line in the list so that corners sharing a title can be told apart. The
 * first one shows the bare title until a second arrives; then the caller's callback relabels the
 * first.
 */
#include "catalogue/CornerLines.h"

namespace kanorive {
namespace {

QString LineWithName(const QString& title, const QString& cornerName) {
    return cornerName.isEmpty() ? title : title + u" (" + cornerName + u')';
}

}  // namespace

QString CornerLines::Add(int cornerRef, const QString& title, const QString& cornerName,
                         const Relabel& relabel) {
    FirstListed& first = listed_[title];
    if (first.cornerRef < 0) {
        first = FirstListed{cornerRef, cornerName, false};
        return title;
    }
    // The flag is set even when the first corner has no name, so a third corner does not relabel
    // it again.
    if (!first.shared) {
        first.shared = true;
        if (!first.cornerName.isEmpty()) {
            relabel(first.cornerRef, LineWithName(title, first.cornerName));
        }
    }
    return LineWithName(title, cornerName);
}

}  // namespace kanorive
