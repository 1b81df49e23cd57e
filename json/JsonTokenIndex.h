#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "json/JsonTokenizer.h"

namespace kanorive::json {

// A text's tokens as far as the iterators over it have asked, and the values read back from the text. A fault
// ends the tokens; it is raised only when an iterator steps onto the place past the last token.
class TokenIndex {
public:
    explicit TokenIndex(QByteArray text);
    ~TokenIndex();
    TokenIndex(const TokenIndex&) = delete;
    TokenIndex& operator=(const TokenIndex&) = delete;

    const QByteArray& Text() const { return text_; }

    // Reads on until token `index` exists or the text has ended; false if it does not exist.
    bool Ensure(uint32_t index) { return index < tokens_.Size() || ReadOn(index); }
    // Whether token `index` has been read already, without reading on.
    bool Holds(uint32_t index) const { return index < tokens_.Size(); }
    TJsonToken Kind(uint32_t token) const { return tokens_.Kind(token); }
    bool IsPlain(uint32_t token) const { return tokens_.IsPlain(token); }
    bool FaultMet() const { return faultIndex_ != kNoToken; }
    [[noreturn]] void RaiseFault() const;
    // The index of the token that closes the container opened by `start`, reading on to it; raises the fault
    // when the text ends or breaks inside the container.
    uint32_t ClosingOf(uint32_t start);

    // A string's or a member name's characters as the text writes them, escapes and all.
    std::string_view RawString(uint32_t token) const {
        // Only white space, separators and brackets lie between the previous token and the opening quote.
        const char* opening = text_.constData() + (token > 0 ? tokens_.End(token - 1) : 0);
        while (*opening != '"') {
            ++opening;
        }
        const char* const first = opening + 1;
        return {first,
                size_t(text_.constData() + tokens_.End(token) - 1 - first)};  // up to the closing quote
    }
    QString DecodeString(uint32_t token) const;
    // An integer, cut to its low 32 bits.
    int32_t IntegerValue(uint32_t token) const;
    // The value's text as written, at most `maxLength` UTF-16 units of it.
    QString Literal(uint32_t token, qsizetype maxLength) const;

private:
    bool ReadOn(uint32_t index);
    void RecordFault(const Tokenizer::Fault& fault);
    QString DescribeCharAt(size_t offset) const;
    QString PathAtFault(const std::vector<uint32_t>& open) const;
    // Where token `token` begins: only white space, separators and brackets lie between tokens.
    uint32_t StartOf(uint32_t token, bool (*isFirst)(char)) const;

    QByteArray text_;
    QByteArray masked_;  // the text as the tokenizer reads it, when it differs (see MaskLoneHighSurrogates)
    TokenArray tokens_;
    std::unique_ptr<Tokenizer> tokenizer_;
    uint32_t faultIndex_ = kNoToken;  // tokens_.Size() once a fault has ended them
    QString faultMessage_;
};

}  // namespace kanorive::json
