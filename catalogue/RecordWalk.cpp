#include "catalogue/RecordWalk.h"

namespace kanorive {

void WalkRecords(JsonIterator& it, const QString& prefix, const RecordWork& work,
                 const RecordWork& recordDone) {
    for (int i = 0;; ++i) {
        if (!it.Find(prefix + QString::number(i) + u']'))
            return;
        it.Recurse();  // a record that is not a container answers false; the walk goes on regardless
        while (it.Next()) {
            if (work)
                work(it, i);
            const TJsonToken type = it.Type();
            if (type == TJsonToken::StartObject || type == TJsonToken::StartArray)
                it.Recurse();
        }
        if (recordDone)
            recordDone(it, i);
    }
}

void WalkRecordsAtOwnLevel(JsonIterator& it, const QString& prefix, const RecordWork& work,
                           const RecordWork& recordDone) {
    for (int i = 0;; ++i) {
        if (!it.Find(prefix + QString::number(i) + u']')) {
            return;
        }
        // Without Recurse, Next would deliver the array's next elements, which are the following records.
        if (it.Recurse()) {
            while (it.Next()) {
                if (work) {
                    work(it, i);
                }
            }
        }
        if (recordDone) {
            recordDone(it, i);
        }
    }
}

}  // namespace kanorive
