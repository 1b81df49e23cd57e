#pragma once

#include <string>
#include <vector>

#include <QString>

namespace kanorive::fuzz {

// What the corner search's walk (the records of "corners", their own members only) delivers from a text, one
// line per member or finished record and "fault" where the text's fault is met, worked out by a plain
// recursive reader that knows nothing of the iterator. `decided` is false for a text whose numbers come near
// the reader's range limit, where the two readers' exact limits are not worth modelling.
struct ReferenceOutcome {
    std::vector<std::string> lines;
    bool decided = true;
};

ReferenceOutcome ReferenceWalk(const QString& text);

// The same line for a delivered member: record, name, kind, its text or "!", its integer or "!".
std::string MemberLine(int record, const QString& key, int kind, const std::string& text,
                       const std::string& integer);

}  // namespace kanorive::fuzz
