#pragma once

#include <cstdint>

#include <QString>

#include "json/JsonIterator.h"

namespace kanorive {

namespace detail {

// Stands at record `index` of the array that the records' prefix ("corners[") names, as Find(prefix + index
// + "]") would.
inline bool FindRecord(JsonIterator& it, const QString& prefix, int index) {
    if (prefix.endsWith(u'[')) {
        return it.FindElement(QStringView(prefix).chopped(1), uint64_t(index));
    }
    return it.Find(prefix + QString::number(index) + u']');
}

struct NoRecordDone {
    void operator()(JsonIterator& /*unused*/, int /*unused*/) const {}
};

}  // namespace detail

// Walks the records of the array under a top-level member: for i = 0, 1, ... Find(prefix + i + "]") until it
// answers false, Recurse into record i, and for each value Next delivers run `work(it, i)`, then enter the
// value when it is an object or an array. The record is over at the first Next that answers false, which is
// the end of the container entered last; `recordDone(it, i)` runs then. The work may read the iterator and
// call Next itself. Errors of the iterator and of the work pass through.
template <typename Work, typename RecordDone = detail::NoRecordDone>
void WalkRecords(JsonIterator& it, const QString& prefix, Work&& work, RecordDone&& recordDone = {}) {
    for (int i = 0;; ++i) {
        if (!detail::FindRecord(it, prefix, i)) {
            return;
        }
        it.Recurse();  // a record that is not a container answers false; the walk goes on regardless
        while (it.Next()) {
            work(it, i);
            const TJsonToken type = it.Type();
            if (type == TJsonToken::StartObject || type == TJsonToken::StartArray) {
                it.Recurse();
            }
        }
        recordDone(it, i);
    }
}

// The same records, but only their own members: a member whose value is an object or an array is delivered
// and passed over whole, so nothing inside it is delivered and the members after it still are. A record that
// is not an object or an array has no members. `recordDone` runs after every record.
template <typename Work, typename RecordDone = detail::NoRecordDone>
void WalkRecordsAtOwnLevel(JsonIterator& it, const QString& prefix, Work&& work,
                           RecordDone&& recordDone = {}) {
    for (int i = 0;; ++i) {
        if (!detail::FindRecord(it, prefix, i)) {
            return;
        }
        // Without Recurse, Next would deliver the array's next elements, which are the following records.
        if (it.Recurse()) {
            while (it.Next()) {
                work(it, i);
            }
        }
        recordDone(it, i);
    }
}

}  // namespace kanorive
