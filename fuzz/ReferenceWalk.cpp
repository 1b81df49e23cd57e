/*
 * Predicts, as lines of text, what a walk over the "corners" array of a JSON text gives. Reader
 * turns the text into a flat list of tokens and stops at the first fault; Walk then goes through
 * that list and adds a line per member and a "done" line per record. A fault counts only when the
 * walk needs a token that is not there, so the lines before it stand and "fault" follows them.
 * ReadDocument must run before Walk, which refers to the reader's tokens without copying them.
 */
#include "fuzz/ReferenceWalk.h"

#include <cstdint>
#include <optional>

#include "json/JsonIterator.h"

namespace kanorive::fuzz {
namespace {

// No token has this index, so it marks a bracket whose end was not read.
constexpr size_t kUnclosed = SIZE_MAX;

struct Token {
    TJsonToken kind;
    QString text;         // a string's or a name's decoded text
    int32_t integer = 0;  // an integer's low 32 bits
    size_t closing = 0;   // an opening bracket's closing token, kUnclosed until met
};

// A strict reader that appends the text's tokens and stops at the first fault.
class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {}

    std::vector<Token> tokens;
    bool faulted = false;
    // Number() clears this for an integer part of 300 or more digits or an exponent of three or
    // more significant digits; reading goes on all the same.
    bool decided = true;

    void ReadDocument() {
        SkipBlanks();
        if (AtEnd()) {
            return;  // no document and no fault
        }
        if (!Value()) {
            faulted = true;
            return;
        }
        SkipBlanks();
        // Anything left after the one value is a fault, but the tokens stay: [] x leaves two
        // tokens and faulted set.
        faulted = !AtEnd();
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    // The end of the text reads as zero, which no grammar rule accepts, so callers need no bounds
    // check of their own. A NUL inside the text reads the same; only AtEnd() tells them apart.
    char16_t Peek() const { return AtEnd() ? u'\0' : text_.at(at_).unicode(); }
    void SkipBlanks() {
        while (Peek() == u' ' || Peek() == u'\t' || Peek() == u'\n' || Peek() == u'\r') {
            ++at_;
        }
    }
    // Checks the word alone, not what follows it: truex still gives a Boolean token, and the x is
    // then the caller's fault to find.
    bool Literal(const char16_t* word) {
        for (; *word != u'\0'; ++word, ++at_) {
            if (Peek() != *word) {
                return false;
            }
        }
        return true;
    }

    // Expects to stand on the value's first character, with blanks already skipped. On false, the
    // tokens pushed so far remain, and the walk depends on them.
    bool Value() {
        switch (Peek()) {
            case u'{':
                return Container(TJsonToken::StartObject, u'}', TJsonToken::EndObject);
            case u'[':
                return Container(TJsonToken::StartArray, u']', TJsonToken::EndArray);
            case u'"': {
                QString s;
                if (!String(&s)) {
                    return false;
                }
                tokens.push_back({TJsonToken::String, s});
                return true;
            }
            case u't':
                if (!Literal(u"true")) {
                    return false;
                }
                tokens.push_back({TJsonToken::Boolean, {}});
                return true;
            case u'f':
                if (!Literal(u"false")) {
                    return false;
                }
                tokens.push_back({TJsonToken::Boolean, {}});
                return true;
            case u'n':
                if (!Literal(u"null")) {
                    return false;
                }
                tokens.push_back({TJsonToken::Null, {}});
                return true;
            default:
                // Any other character, and the end of the text, lands here; Number() refuses all
                // but a minus sign or a digit.
                return Number();
        }
    }

    bool Container(TJsonToken open, char16_t close, TJsonToken end) {
        // Kept as an index, since the vector may move its tokens while the members are read.
        const size_t start = tokens.size();
        tokens.push_back({open, {}, 0, kUnclosed});
        ++at_;
        SkipBlanks();
        if (Peek() != close) {
            for (;;) {
                if (open == TJsonToken::StartObject) {
                    QString name;
                    if (Peek() != u'"' || !String(&name)) {
                        return false;
                    }
                    tokens.push_back({TJsonToken::PropertyName, name});
                    SkipBlanks();
                    if (Peek() != u':') {
                        return false;
                    }
                    ++at_;
                    SkipBlanks();
                }
                if (!Value()) {
                    return false;
                }
                SkipBlanks();
                if (Peek() == u',') {
                    ++at_;
                    SkipBlanks();
                    // Goes back to expecting a member, so a comma before the bracket is a fault:
                    // [1,] fails when Value() meets the bracket.
                    continue;
                }
                if (Peek() == close) {
                    break;
                }
                return false;
            }
        }
        ++at_;
        // The end token is pushed next, so its index is the present size: in [1,2] token 0 gets
        // closing 3.
        tokens[start].closing = tokens.size();
        tokens.push_back({end, {}});
        return true;
    }

    static int HexValue(char16_t c) {
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        // Setting bit 0x20 folds capitals onto small letters: B is 0x42, becomes 0x62 and gives
        // 11.
        if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f') {
            return (c | 0x20) - u'a' + 10;
        }
        return -1;
    }
    std::optional<char16_t> Unit() {
        int unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = HexValue(Peek());
            if (v < 0) {
                return std::nullopt;
            }
            unit = unit * 16 + v;
            ++at_;
        }
        return char16_t(unit);
    }

    // Starts on the opening quote and ends just past the closing one. After a fault the partial
    // text is dropped by the callers, so a broken string leaves no token.
    bool String(QString* out) {
        ++at_;
        for (;;) {
            if (AtEnd()) {
                return false;
            }
            const char16_t c = Peek();
            ++at_;
            if (c == u'"') {
                return true;
            }
            // JSON allows control characters in a string only as escapes.
            if (c < 0x20) {
                return false;
            }
            if (c != u'\\') {
                out->append(QChar(c));
                continue;
            }
            const char16_t e = Peek();
            // At the end of the text this steps beyond it, which AtEnd() allows for; e is then
            // zero and falls to the default case.
            ++at_;
            switch (e) {
                case u'"':
                case u'\\':
                case u'/':
                    out->append(QChar(e));
                    break;
                case u'b':
                    out->append(QChar(u'\b'));
                    break;
                case u'f':
                    out->append(QChar(u'\f'));
                    break;
                case u'n':
                    out->append(QChar(u'\n'));
                    break;
                case u'r':
                    out->append(QChar(u'\r'));
                    break;
                case u't':
                    out->append(QChar(u'\t'));
                    break;
                case u'u': {
                    const std::optional<char16_t> unit = Unit();
                    if (!unit) {
                        return false;
                    }
                    out->append(QChar(*unit));
                    // A pair's two escapes give its two units; a lone surrogate, high or low, is that unit.
                    break;
                }
                default:
                    return false;
            }
        }
    }

    static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // Tells Integer from Float without working out a Float's value. A fraction, an exponent, or an
    // integer above 2^64 - 1 (below -2^63 with a minus sign) makes it a Float.
    bool Number() {
        const bool negative = Peek() == u'-';
        if (negative) {
            ++at_;
        }
        if (!IsDigit(Peek())) {
            return false;
        }
        uint64_t value = 0;  // modulo 2^64
        bool fits = true;
        int digits = 0;
        // A leading zero is the whole integer part: 01 gives an Integer token for 0, and the 1
        // left over is a fault for the caller.
        if (Peek() == u'0') {
            ++at_;
            digits = 1;
        } else {
            while (IsDigit(Peek())) {
                const uint64_t digit = Peek() - u'0';
                const uint64_t limit = negative ? uint64_t(1) << 63 : UINT64_MAX;
                // Asks whether value * 10 + digit would pass the limit, without overflowing. With
                // a minus sign and value 922337203685477580, digit 8 gives (2^63 - 8) / 10 =
                // 922337203685477580 and fits; digit 9 gives one less and does not.
                if (value > (limit - digit) / 10) {
                    fits = false;
                }
                value = value * 10 + digit;
                ++digits;
                ++at_;
            }
        }
        bool fraction = false;
        if (Peek() == u'.') {
            fraction = true;
            ++at_;
            if (!IsDigit(Peek())) {
                return false;
            }
            while (IsDigit(Peek())) {
                ++at_;
            }
        }
        if (Peek() == u'e' || Peek() == u'E') {
            fraction = true;
            ++at_;
            if (Peek() == u'+' || Peek() == u'-') {
                ++at_;
            }
            if (!IsDigit(Peek())) {
                return false;
            }
            int exponentDigits = 0;
            bool significant = false;
            while (IsDigit(Peek())) {
                // Leading zeros do not count: 1e005 has one significant digit, 1e100 has three.
                significant = significant || Peek() != u'0';
                exponentDigits += significant ? 1 : 0;
                ++at_;
            }
            if (exponentDigits >= 3) {
                decided = false;
            }
        }
        if (digits >= 300) {
            decided = false;
        }
        if (fraction || !fits) {
            tokens.push_back({TJsonToken::Float, {}});
            return true;
        }
        if (negative) {
            // Negates modulo 2^64, so the low 32 bits are right for either sign: -1 becomes 2^64 -
            // 1 and is stored as -1, while 4294967297 is stored as 1.
            value = 0 - value;
        }
        tokens.push_back({TJsonToken::Integer, {}, static_cast<int32_t>(static_cast<uint32_t>(value))});
        return true;
    }

    // Held by reference, so the text must outlive the reader.
    const QString& text_;
    qsizetype at_ = 0;
};

// Carries no data; it only unwinds from any depth of Walk to ReferenceWalk.
struct FaultMet {};

// The corner search's walk over the tokens, raising FaultMet where a missing token is needed.
class Walk {
public:
    Walk(const std::vector<Token>& tokens, bool faulted) : tokens_(tokens), faulted_(faulted) {}

    void Run(std::vector<std::string>& lines) {
        for (int record = 0;; ++record) {
            // Each record is searched for from the top again. For {"corners":[{"a":1},5 the walk
            // reports record 0 and its member, then "done 1", and meets the fault when it looks
            // for record 2.
            const std::optional<size_t> element = Find(size_t(record));
            if (!element) {
                return;
            }
            const Token& value = tokens_[*element];
            if (IsContainer(value.kind)) {
                for (size_t at = *element + 1;;) {
                    Need(at);
                    if (IsEnd(tokens_[at].kind)) {
                        break;
                    }
                    QString key;
                    // Only an object's members have names; the values of an array element are
                    // reported under an empty key.
                    if (value.kind == TJsonToken::StartObject) {
                        key = tokens_[at].text;
                        ++at;
                        Need(at);
                    }
                    lines.push_back(Line(record, key, tokens_[at]));
                    // Comes after the line is added, so a nested container that was cut short is
                    // still reported before its fault is met.
                    at = PassOver(at);
                }
            }
            // An element that is not a container has no members and adds this line alone.
            lines.push_back("done " + std::to_string(record));
        }
    }

private:
    static bool IsContainer(TJsonToken kind) {
        return kind == TJsonToken::StartObject || kind == TJsonToken::StartArray;
    }
    static bool IsEnd(TJsonToken kind) {
        return kind == TJsonToken::EndObject || kind == TJsonToken::EndArray;
    }

    // A token the walk needs: present, or the fault is met. A text without a fault has them all.
    void Need(size_t at) const {
        if (at >= tokens_.size()) {
            throw FaultMet();
        }
    }
    size_t PassOver(size_t at) const {
        if (!IsContainer(tokens_[at].kind)) {
            return at + 1;
        }
        // The fault lies inside a container without an end, so going past it means meeting the
        // fault.
        if (tokens_[at].closing == kUnclosed) {
            throw FaultMet();
        }
        return tokens_[at].closing + 1;
    }

    // The element `index` of the array under the top-level member named "corners" (any case).
    std::optional<size_t> Find(size_t index) const {
        if (tokens_.empty()) {
            // An empty or blank text has no tokens and no fault, hence no corners; a text that
            // fails before its first token raises.
            if (faulted_) {
                throw FaultMet();
            }
            return std::nullopt;
        }
        const Token& top = tokens_[0];
        if (!IsContainer(top.kind)) {
            // 5 x is a fault, while a plain 5 merely has no corners.
            if (faulted_ && tokens_.size() == 1) {
                throw FaultMet();
            }
            return std::nullopt;
        }
        std::optional<size_t> member;
        for (size_t at = 1;;) {
            Need(at);
            if (IsEnd(tokens_[at].kind)) {
                return std::nullopt;
            }
            // The values of a top-level array are passed over without a match, but a fault among
            // them is still met.
            if (top.kind == TJsonToken::StartObject) {
                const bool named = QString::compare(tokens_[at].text, u"corners", Qt::CaseInsensitive) == 0;
                ++at;
                Need(at);
                if (named) {
                    // The first member of that name decides: a later one is not looked at, even
                    // when this one is not an array.
                    member = at;
                    break;
                }
            }
            at = PassOver(at);
        }
        if (tokens_[*member].kind != TJsonToken::StartArray) {
            return std::nullopt;
        }
        size_t element = *member + 1;
        for (size_t reached = 0;; ++reached) {
            Need(element);
            // The search ends with the array itself, so a fault behind it goes unmet:
            // {"corners":[] gives no lines at all.
            if (IsEnd(tokens_[element].kind)) {
                return std::nullopt;
            }
            if (reached == index) {
                return element;
            }
            element = PassOver(element);
        }
    }

    // An exclamation mark fills the field the value's kind does not supply; null and containers
    // show an empty text and 0 instead.
    static std::string Line(int record, const QString& key, const Token& value) {
        switch (value.kind) {
            case TJsonToken::String:
                return MemberLine(record, key, int(value.kind), value.text.toStdString(), "!");
            case TJsonToken::Integer:
                return MemberLine(record, key, int(value.kind), "!", std::to_string(value.integer));
            case TJsonToken::Float:
            case TJsonToken::Boolean:
                return MemberLine(record, key, int(value.kind), "!", "!");
            default:
                return MemberLine(record, key, int(value.kind), "", "0");
        }
    }

    const std::vector<Token>& tokens_;
    bool faulted_;
};

}  // namespace

// Record 0, key a, kind 7, text x and integer ! give "0 a 7 [x] !".
std::string MemberLine(int record, const QString& key, int kind, const std::string& text,
                       const std::string& integer) {
    return std::to_string(record) + ' ' + key.toStdString() + ' ' + std::to_string(kind) + " [" + text +
           "] " + integer;
}

ReferenceOutcome ReferenceWalk(const QString& text) {
    Reader reader(text);
    reader.ReadDocument();
    ReferenceOutcome outcome;
    outcome.decided = reader.decided;
    try {
        // Run() appends straight to the outcome, so the lines added before a throw are kept.
        Walk(reader.tokens, reader.faulted).Run(outcome.lines);
    } catch (const FaultMet&) {
        outcome.lines.push_back("fault");
    }
    return outcome;
}

}  // namespace kanorive::fuzz
