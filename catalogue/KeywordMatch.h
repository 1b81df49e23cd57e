#pragma once

#include <memory>
#include <string_view>

#include <QString>
#include <QStringView>

namespace kanorive {

// Whether the keyword, a Perl-compatible regular expression, finds a non-empty match anywhere in the title.
// Case-sensitive, unanchored, no options. An empty keyword or one that does not compile throws RegexError
// saying what is wrong.
bool KeywordMatches(QStringView title, const QString& keyword);

// The same test for many titles: the keyword is compiled at the first title, and again only when a later
// title comes with another keyword, so a bad keyword fails exactly where KeywordMatches would.
class KeywordMatcher {
public:
    KeywordMatcher();
    ~KeywordMatcher();
    KeywordMatcher(const KeywordMatcher&) = delete;
    KeywordMatcher& operator=(const KeywordMatcher&) = delete;

    bool Matches(QStringView title, const QString& keyword);
    // The same for a title held as UTF-8.
    bool Matches(std::string_view utf8Title, const QString& keyword);

private:
    struct Compiled;
    void Compile(const QString& keyword);
    static bool Answer(int rc, const QString& keyword);
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace kanorive
