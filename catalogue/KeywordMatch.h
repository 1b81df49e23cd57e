#pragma once

#include <QString>

namespace kanorive {

// Whether the keyword, a Perl-compatible regular expression, finds a non-empty match anywhere in the title.
// Case-sensitive, unanchored, no options; the pattern is compiled anew on every call. An empty keyword or one
// that does not compile throws RegexError saying what is wrong.
bool KeywordMatches(const QString& title, const QString& keyword);

}  // namespace kanorive
