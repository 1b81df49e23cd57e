#include "catalogue/KeywordMatch.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <array>

#include "catalogue/Errors.h"

namespace kanorive {
namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

PCRE2_SPTR AsPcre(QStringView text) {
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

QString PcreMessage(int errorCode) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    const int length = pcre2_get_error_message(errorCode, buffer.data(), buffer.size());
    if (length < 0) {
        return QStringLiteral("error %1").arg(errorCode);
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

}  // namespace

struct KeywordMatcher::Compiled {
    QString keyword;
    std::unique_ptr<pcre2_code, CodeFree> code;
    std::unique_ptr<pcre2_match_data, MatchDataFree> data;
};

KeywordMatcher::KeywordMatcher() = default;
KeywordMatcher::~KeywordMatcher() = default;

bool KeywordMatcher::Matches(QStringView title, const QString& keyword) {
    if (keyword.isEmpty()) {
        throw RegexError(QStringLiteral("No regular expression given: the keyword is empty"));
    }
    // The window hands over the same shared text each time; a compare of the characters is only needed for
    // another one.
    const bool sameText = compiled_ && compiled_->keyword.constData() == keyword.constData() &&
                          compiled_->keyword.size() == keyword.size();
    if (!sameText && (!compiled_ || compiled_->keyword != keyword)) {
        compiled_.reset();
        auto compiled = std::make_unique<Compiled>();
        // Any line-end sequence counts as one, as the keyword's users expect from PCRE on Windows text.
        // Titles come from outside and may hold a lone surrogate, which must not stop the search.
        std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
            pcre2_compile_context_create(nullptr));
        if (!context) {
            throw RegexError(QStringLiteral("Cannot compile the keyword: out of memory"));
        }
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        compiled->code.reset(pcre2_compile(AsPcre(keyword), static_cast<PCRE2_SIZE>(keyword.size()),
                                           PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset,
                                           context.get()));
        if (!compiled->code) {
            throw RegexError(QStringLiteral("Error in the regular expression \"%1\" at offset %2: %3")
                                 .arg(keyword)
                                 .arg(errorOffset)
                                 .arg(PcreMessage(errorCode)));
        }
        compiled->data.reset(pcre2_match_data_create_from_pattern(compiled->code.get(), nullptr));
        if (!compiled->data) {
            throw RegexError(QStringLiteral("Cannot match the keyword: out of memory"));
        }
        // Machine code where the platform allows it; the interpreter gives the same answers, only slower.
        (void)pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE);
        compiled->keyword = keyword;
        compiled_ = std::move(compiled);
    }

    // NOTEMPTY makes the search move on past empty matches, so "a*" finds the "a" further in and "^" finds
    // nothing.
    const auto length = static_cast<PCRE2_SIZE>(title.size());
    int rc = pcre2_match(compiled_->code.get(), AsPcre(title), length, 0, PCRE2_NOTEMPTY,
                         compiled_->data.get(), nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The machine code's small stack ran out where the interpreter's larger limits may still hold.
        rc = pcre2_match(compiled_->code.get(), AsPcre(title), length, 0, PCRE2_NOTEMPTY | PCRE2_NO_JIT,
                         compiled_->data.get(), nullptr);
    }
    if (rc >= 0) {
        return true;
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
        return false;
    }
    throw RegexError(
        QStringLiteral("Matching the regular expression \"%1\" failed: %2").arg(keyword, PcreMessage(rc)));
}

bool KeywordMatches(QStringView title, const QString& keyword) {
    KeywordMatcher matcher;
    return matcher.Matches(title, keyword);
}

}  // namespace kanorive
