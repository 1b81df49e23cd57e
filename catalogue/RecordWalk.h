#pragma once

#include <functional>

#include <QString>

#include "catalogue/JsonIterator.h"

namespace kanorive {

// The caller's work on one delivered member of record `recordIndex`. It may read the iterator and call Next
// itself.
using RecordWork = std::function<void(JsonIterator& it, int recordIndex)>;

// Walks the records of the array under a top-level member: for i = 0, 1, ... Find(prefix + i + "]") until it
// answers false, Recurse into record i, and for each value Next delivers run `work`, then enter the value
// when it is an object or an array. The record is over at the first Next that answers false, which is the end
// of the container entered last; `recordDone` (when given) runs then. Errors of the iterator and of the work
// pass through.
void WalkRecords(JsonIterator& it, const QString& prefix, const RecordWork& work,
                 const RecordWork& recordDone = {});

// The same records, but only their own members: a member whose value is an object or an array is delivered
// and passed over whole, so nothing inside it is delivered and the members after it still are. A record that
// is not an object or an array has no members. `recordDone` (when given) runs after every record.
void WalkRecordsAtOwnLevel(JsonIterator& it, const QString& prefix, const RecordWork& work,
                           const RecordWork& recordDone = {});

}  // namespace kanorive
