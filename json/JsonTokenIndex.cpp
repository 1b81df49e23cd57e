#include "json/JsonTokenIndex.h"

#include <algorithm>
#include <utility>

#include <QStringView>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive::json {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Names that a path writes as ['name'] rather than .name.
bool NeedsQuotedName(QStringView name) {
    static constexpr QStringView kSpecial = u". '/\"[]()\t\n\r\f\b\\";
    return name.isEmpty() ||
           std::any_of(name.begin(), name.end(), [](QChar c) { return kSpecial.contains(c); });
}

// UTF-16 units of the UTF-8 bytes: one per character, two for one beyond U+FFFF. Messages give places as
// characters of the text, as the window's users count them.
qsizetype Utf16Length(std::string_view bytes) {
    qsizetype units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80 ? 1 : 0;
        units += b >= 0xF0 ? 1 : 0;
    }
    return units;
}

// How many bytes the UTF-8 character led by `lead` takes.
qsizetype Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

TokenIndex::TokenIndex(QByteArray text) : text_(std::move(text)) {}

TokenIndex::~TokenIndex() = default;

bool TokenIndex::ReadOn(uint32_t index) {
    if (!tokenizer_) {
        if (text_.size() > kMaxTextLength) {
            faultIndex_ = 0;
            faultMessage_ = Text::tr("The text is too large to read. Path '', line 1, position 1.");
            return false;
        }
        // Generous: the catalogue's documents have a token per 17 bytes or so, and the reserve's pages that
        // are never written are never resident, whereas growing would hold the old and the new array at once.
        tokens_.Reserve(static_cast<size_t>(text_.size() / 8 + 16));
        masked_ = MaskLoneHighSurrogates(text_);
        const QByteArray& read = masked_.isEmpty() ? text_ : masked_;
        tokenizer_ = std::make_unique<Tokenizer>(read.constData(), read.size(), tokens_);
    }
    while (index >= tokens_.Size() && !tokenizer_->Done()) {
        tokenizer_->Step();
    }
    if (index >= tokens_.Size() && tokenizer_->FaultMet() && faultIndex_ == kNoToken) {
        RecordFault(*tokenizer_->FaultMet());
    }
    return index < tokens_.Size();
}

void TokenIndex::RaiseFault() const {
    throw JsonReaderError(faultMessage_);
}

uint32_t TokenIndex::ClosingOf(uint32_t start) {
    while (tokens_.Closing(start) == kUnclosed) {
        if (!Ensure(tokens_.Size())) {
            RaiseFault();  // the text ends (or breaks) inside the container
        }
    }
    return tokens_.Closing(start);
}

void TokenIndex::RecordFault(const Tokenizer::Fault& fault) {
    faultIndex_ = tokens_.Size();
    bool showFound = false;
    QString what = FaultDescription(fault.code, &showFound);
    if (showFound) {
        what += Text::tr(" (found %1)").arg(DescribeCharAt(fault.offset));
    }
    const std::string_view text(text_.constData(), size_t(text_.size()));
    const qsizetype before = Utf16Length(text.substr(0, std::min(fault.offset, text.size())));
    const qsizetype position = fault.offset < text.size() ? before + 1 : before;
    faultMessage_ =
        Text::tr("%1. Path '%2', line 1, position %3.").arg(what, PathAtFault(fault.open)).arg(position);
}

QString TokenIndex::DescribeCharAt(size_t offset) const {
    if (qsizetype(offset) >= text_.size()) {
        return Text::tr("the end of the text");
    }
    const qsizetype length = std::min(Utf8Length(static_cast<unsigned char>(text_[qsizetype(offset)])),
                                      text_.size() - qsizetype(offset));
    const QChar c = QString::fromUtf8(text_.constData() + offset, length).at(0);
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) {
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return u'\'' + QString(c) + u'\'';
}

QString TokenIndex::PathAtFault(const std::vector<uint32_t>& open) const {
    // For each open container, the member or element read last in it, such as "corners[3].title".
    QString path;
    const auto end = tokens_.Size();
    for (size_t j = 0; j < open.size(); ++j) {
        const uint32_t container = open[j];
        const bool nestedOpen = j + 1 < open.size();
        const uint32_t limit = nestedOpen ? open[j + 1] : end;
        uint64_t elements = 0;
        uint32_t lastKey = kNoToken;
        for (uint32_t t = container + 1; t < limit;) {
            if (tokens_.Kind(t) == TJsonToken::PropertyName) {
                lastKey = t++;
                continue;
            }
            ++elements;
            t = (IsContainer(tokens_.Kind(t)) ? tokens_.Closing(t) : t) + 1;
        }
        if (nestedOpen) {
            ++elements;
        }
        if (tokens_.Kind(container) == TJsonToken::StartArray) {
            if (elements > 0) {
                path += u'[' + QString::number(elements - 1) + u']';
            }
        } else if (lastKey != kNoToken) {
            const QString name = DecodeString(lastKey);
            if (NeedsQuotedName(name)) {
                path += QStringLiteral("['") + name + QStringLiteral("']");
            } else {
                path += (path.isEmpty() ? QString() : QStringLiteral(".")) + name;
            }
        }
    }
    // A path thousands of levels deep says no more than its two ends.
    if (path.size() > 256) {
        path = path.left(96) + QStringLiteral("...") + path.right(144);
    }
    return path;
}

uint32_t TokenIndex::StartOf(uint32_t token, bool (*isFirst)(char)) const {
    const char* const text = text_.constData();
    uint32_t p = token > 0 ? tokens_.End(token - 1) : 0;
    while (!isFirst(text[p])) {
        ++p;
    }
    return p;
}

QString TokenIndex::DecodeString(uint32_t token) const {
    const std::string_view raw = RawString(token);
    if (raw.find('\\') == std::string_view::npos) {
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
    // The reader has checked every escape already.
    QString out;
    out.reserve(qsizetype(raw.size()));
    size_t i = 0;
    while (i < raw.size()) {
        const size_t escape = std::min(raw.find('\\', i), raw.size());
        out += QString::fromUtf8(raw.data() + i, qsizetype(escape - i));
        if (escape == raw.size()) {
            break;
        }
        const char e = raw[escape + 1];
        i = escape + 2;
        switch (e) {
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                // A pair of escapes for a surrogate pair gives the same two units one after the other.
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const char h = raw[i++];
                    const int value = IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10;
                    unit = static_cast<char16_t>((unit << 4) | value);
                }
                out += QChar(unit);
                break;
            }
            default:
                out += QChar(char16_t(e));  // '"', '\\' and '/'
                break;
        }
    }
    return out;
}

int32_t TokenIndex::IntegerValue(uint32_t token) const {
    const char* const text = text_.constData();
    uint32_t p = StartOf(token, [](char c) { return c == '-' || IsDigit(c); });
    const uint32_t end = tokens_.End(token);
    const bool negative = text[p] == '-';
    if (negative) {
        ++p;
    }
    uint64_t value = 0;  // modulo 2^64, which keeps the low 32 bits exact
    for (; p < end && IsDigit(text[p]); ++p) {
        value = value * 10 + uint64_t(text[p] - '0');
    }
    if (negative) {
        value = 0 - value;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

QString TokenIndex::Literal(uint32_t token, qsizetype maxLength) const {
    const uint32_t first = StartOf(
        token, [](char c) { return std::string_view(" \t\n\r,:[]{}").find(c) == std::string_view::npos; });
    QString literal = QString::fromUtf8(text_.constData() + first, qsizetype(tokens_.End(token) - first));
    if (literal.size() > maxLength) {
        literal.truncate(maxLength);
    }
    return literal;
}

}  // namespace kanorive::json
