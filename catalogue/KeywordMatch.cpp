#include "catalogue/KeywordMatch.h"

// Both code unit widths: titles are matched as the text holds them, UTF-8, and as UTF-16 where they had to be
// decoded.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <array>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

struct Code16Free {
    void operator()(pcre2_code_16* code) const { pcre2_code_free_16(code); }
};
struct MatchData16Free {
    void operator()(pcre2_match_data_16* data) const { pcre2_match_data_free_16(data); }
};
struct CompileContext16Free {
    void operator()(pcre2_compile_context_16* context) const { pcre2_compile_context_free_16(context); }
};
struct Code8Free {
    void operator()(pcre2_code_8* code) const { pcre2_code_free_8(code); }
};
struct MatchData8Free {
    void operator()(pcre2_match_data_8* data) const { pcre2_match_data_free_8(data); }
};
struct CompileContext8Free {
    void operator()(pcre2_compile_context_8* context) const { pcre2_compile_context_free_8(context); }
};

// Options of every compile: any line-end sequence counts as one, as the keyword's users expect from PCRE on
// Windows text; titles come from outside and may hold a lone surrogate, which must not stop the search.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
// NOTEMPTY makes the search move on past empty matches, so "a*" finds the "a" further in and "^" finds
// nothing.
constexpr uint32_t kMatchOptions = PCRE2_NOTEMPTY;

PCRE2_SPTR16 AsPcre(QStringView text) {
    return reinterpret_cast<PCRE2_SPTR16>(text.utf16());
}

QString PcreMessage(int errorCode) {
    std::array<PCRE2_UCHAR16, 256> buffer{};
    const int length = pcre2_get_error_message_16(errorCode, buffer.data(), buffer.size());
    if (length < 0) {
        return Text::tr("error %1").arg(errorCode);
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

}  // namespace

struct KeywordMatcher::Compiled {
    QString keyword;
    std::unique_ptr<pcre2_code_16, Code16Free> code;
    std::unique_ptr<pcre2_match_data_16, MatchData16Free> data;
    // The same keyword for UTF-8 titles; none where it would not answer alike (\C matches one code unit,
    // which differs between the widths).
    std::unique_ptr<pcre2_code_8, Code8Free> code8;
    std::unique_ptr<pcre2_match_data_8, MatchData8Free> data8;
};

KeywordMatcher::KeywordMatcher() = default;
KeywordMatcher::~KeywordMatcher() = default;

void KeywordMatcher::Compile(const QString& keyword) {
    if (keyword.isEmpty()) {
        throw RegexError(Text::tr("No regular expression given: the keyword is empty"));
    }
    // The window hands over the same shared text each time; a compare of the characters is only needed for
    // another one.
    if (compiled_ && ((compiled_->keyword.constData() == keyword.constData() &&
                       compiled_->keyword.size() == keyword.size()) ||
                      compiled_->keyword == keyword)) {
        return;
    }
    compiled_.reset();
    auto compiled = std::make_unique<Compiled>();
    std::unique_ptr<pcre2_compile_context_16, CompileContext16Free> context(
        pcre2_compile_context_create_16(nullptr));
    if (!context) {
        throw RegexError(Text::tr("Cannot compile the keyword: out of memory"));
    }
    pcre2_set_newline_16(context.get(), PCRE2_NEWLINE_ANY);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->code.reset(pcre2_compile_16(AsPcre(keyword), static_cast<PCRE2_SIZE>(keyword.size()),
                                          kCompileOptions, &errorCode, &errorOffset, context.get()));
    if (!compiled->code) {
        throw RegexError(Text::tr("Error in the regular expression \"%1\" at offset %2: %3")
                             .arg(keyword)
                             .arg(errorOffset)
                             .arg(PcreMessage(errorCode)));
    }
    compiled->data.reset(pcre2_match_data_create_from_pattern_16(compiled->code.get(), nullptr));
    if (!compiled->data) {
        throw RegexError(Text::tr("Cannot match the keyword: out of memory"));
    }
    // Machine code where the platform allows it; the interpreter gives the same answers, only slower.
    (void)pcre2_jit_compile_16(compiled->code.get(), PCRE2_JIT_COMPLETE);

    if (!keyword.contains(QStringLiteral("\\C"))) {
        const QByteArray utf8 = keyword.toUtf8();
        std::unique_ptr<pcre2_compile_context_8, CompileContext8Free> context8(
            pcre2_compile_context_create_8(nullptr));
        if (context8) {
            pcre2_set_newline_8(context8.get(), PCRE2_NEWLINE_ANY);
            compiled->code8.reset(pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(utf8.constData()),
                                                  static_cast<PCRE2_SIZE>(utf8.size()), kCompileOptions,
                                                  &errorCode, &errorOffset, context8.get()));
        }
        if (compiled->code8) {
            compiled->data8.reset(pcre2_match_data_create_from_pattern_8(compiled->code8.get(), nullptr));
            (void)pcre2_jit_compile_8(compiled->code8.get(), PCRE2_JIT_COMPLETE);
        }
        if (!compiled->data8) {
            compiled->code8.reset();
        }
    }
    compiled->keyword = keyword;
    compiled_ = std::move(compiled);
}

bool KeywordMatcher::Answer(int rc, const QString& keyword) {
    if (rc >= 0) {
        return true;
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
        return false;
    }
    throw RegexError(
        Text::tr("Matching the regular expression \"%1\" failed: %2").arg(keyword, PcreMessage(rc)));
}

bool KeywordMatcher::Matches(QStringView title, const QString& keyword) {
    Compile(keyword);
    const auto length = static_cast<PCRE2_SIZE>(title.size());
    int rc = pcre2_match_16(compiled_->code.get(), AsPcre(title), length, 0, kMatchOptions,
                            compiled_->data.get(), nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The machine code's small stack ran out where the interpreter's larger limits may still hold.
        rc = pcre2_match_16(compiled_->code.get(), AsPcre(title), length, 0, kMatchOptions | PCRE2_NO_JIT,
                            compiled_->data.get(), nullptr);
    }
    return Answer(rc, keyword);
}

bool KeywordMatcher::Matches(std::string_view utf8Title, const QString& keyword) {
    Compile(keyword);
    if (!compiled_->code8) {
        return Matches(QString::fromUtf8(utf8Title.data(), qsizetype(utf8Title.size())), keyword);
    }
    const auto* subject = reinterpret_cast<PCRE2_SPTR8>(utf8Title.data());
    int rc = pcre2_match_8(compiled_->code8.get(), subject, utf8Title.size(), 0, kMatchOptions,
                           compiled_->data8.get(), nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        rc = pcre2_match_8(compiled_->code8.get(), subject, utf8Title.size(), 0, kMatchOptions | PCRE2_NO_JIT,
                           compiled_->data8.get(), nullptr);
    }
    return Answer(rc, keyword);
}

bool KeywordMatches(QStringView title, const QString& keyword) {
    KeywordMatcher matcher;
    return matcher.Matches(title, keyword);
}

}  // namespace kanorive
