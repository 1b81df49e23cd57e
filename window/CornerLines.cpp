/*
 * Builds the text of each corner as it is listed: the first corner under a title gets the bare
 * title, and a second one with the same title makes the first be relabelled through the callback.
 */
#include "window/CornerLines.h"

#include "core/Errors.h"

namespace kanorive {
namespace {

// The corner's name only tells apart corners that share a title: a value of another kind reads as none.
QString ReadNameOrEmpty(const JsonIterator& it, JsonValueRef name) {
    try {
        return it.AsString(name);
    } catch (const ConversionError&) {
        return {};
    }
}

QString LineWithName(const QString& title, const QString& cornerName) {
    return cornerName.isEmpty() ? title : title + u" (" + cornerName + u')';
}

}  // namespace

CornerLines::CornerLines(qsizetype expectedTitles) {
    listed_.reserve(expectedTitles);
}

QString CornerLines::Add(int cornerRef, const QString& title, const JsonIterator& it, JsonValueRef cornerName,
                         const Relabel& relabel) {
    // An unseen title is inserted here with cornerRef -1, which the next test takes as new, so
    // callers must pass references of 0 or more.
    FirstListed& first = listed_[title];
    if (first.cornerRef < 0) {
        first = FirstListed{cornerRef, cornerName, false};
        return title;
    }
    // Done once per title: a third corner finds the flag set and relabels nothing.
    if (!first.shared) {
        first.shared = true;
        const QString firstName = ReadNameOrEmpty(it, first.cornerName);
        if (!firstName.isEmpty()) {
            relabel(first.cornerRef, LineWithName(title, firstName));
        }
    }
    return LineWithName(title, ReadNameOrEmpty(it, cornerName));
}

}  // namespace kanorive
