#pragma once

#include <functional>

#include <QHash>
#include <QString>

#include "json/JsonIterator.h"

namespace kanorive {

// The corner list's lines during one search. When two or more listed corners share a title, each one's line
// shows its corner name too, as "まいにちフランス語 (入門編)"; a title listed once, or a corner without a
// name, shows the title alone.
class CornerLines {
public:
    using Relabel = std::function<void(int cornerRef, const QString& line)>;

    // `expectedTitles`: how many titles the search will likely list, so that the table is not grown step by
    // step.
    explicit CornerLines(qsizetype expectedTitles = 0);

    // The line for a corner being listed, whose name `cornerName` refers to in the text `it` reads; the name
    // is read only if the title turns out to be shared. `relabel` is told about the earlier corner whose line
    // changes now that its title is no longer unique.
    QString Add(int cornerRef, const QString& title, const JsonIterator& it, JsonValueRef cornerName,
                const Relabel& relabel);

private:
    // Of each title, the first corner listed under it: only its line can change later.
    struct FirstListed {
        int cornerRef = -1;  // none: the title is new
        JsonValueRef cornerName;
        bool shared = false;  // another corner with this title has been listed since
    };
    QHash<QString, FirstListed> listed_;
};

}  // namespace kanorive
