#include "catalogue/SeriesSearch.h"

#include <array>
#include <utility>

#include "catalogue/MemberNames.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "json/JsonIterator.h"

namespace kanorive {
namespace {

// Throws unless the document's top-level `list` is an array: an error page or another document in its place
// would otherwise read as "nothing found".
void RequireList(const JsonText& text, QStringView list, const QString& what) {
    if (!HoldsList(text, list.toString())) {
        throw Error(Text::tr("%1 is not the document it should be: it holds no \"%2\" list").arg(what, list));
    }
}

// The rows of the 五十音 in hiragana, each with its voiced and small kana.
struct KanaRow {
    char16_t letter;
    std::u16string_view kana;
};

constexpr std::array<KanaRow, 10> kKanaRows{{
    {u'a', u"あいうえおぁぃぅぇぉゔ"},
    {u'k', u"かきくけこがぎぐげごゕゖ"},
    {u's', u"さしすせそざじずぜぞ"},
    {u't', u"たちつてとだぢづでどっ"},
    {u'n', u"なにぬねの"},
    {u'h', u"はひふへほばびぶべぼぱぴぷぺぽ"},
    {u'm', u"まみむめも"},
    {u'y', u"やゆよゃゅょ"},
    {u'r', u"らりるれろ"},
    {u'w', u"わをんゎゐゑ"},
}};

// Katakana ァ (U+30A1) to ヶ (U+30F6) stand 0x60 above their hiragana.
char16_t Hiragana(char16_t c) {
    return c >= u'\u30A1' && c <= u'\u30F6' ? char16_t(c - 0x60) : c;
}

}  // namespace

std::vector<CornerRecord> ReadSeriesList(const JsonText& text, const QString& what,
                                         const SkippedRecordFn& onSkipped) {
    RequireList(text, member::kSeries, what);
    JsonIterator it(text);
    return ReadCornerList(it, member::kSeries.toString(), onSkipped);
}

std::vector<GenreRecord> ReadGenreList(const JsonText& text, const QString& what,
                                       const SkippedRecordFn& onSkipped) {
    RequireList(text, member::kGenres, what);
    JsonIterator it(text);
    return ReadGenreRecords(it, onSkipped);
}

std::vector<CornerRecord> ReadCornersOnDate(const JsonText& text, const QString& what,
                                            const SkippedRecordFn& onSkipped) {
    RequireList(text, member::kCorners, what);
    JsonIterator it(text);
    return ReadCornerRecords(it, onSkipped);
}

QString KanaRowLetter(const QString& kana) {
    const QString given = kana.trimmed();
    if (given.size() != 1) {
        return {};
    }
    const char16_t c = Hiragana(given.at(0).toLower().unicode());
    for (const KanaRow& row : kKanaRows) {
        if (c == row.letter || row.kana.find(c) != std::u16string_view::npos) {
            return QString(QChar(row.letter));
        }
    }
    return {};
}

}  // namespace kanorive
