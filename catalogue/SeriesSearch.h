#pragma once

#include <vector>

#include <QString>

#include "catalogue/CatalogueRecords.h"
#include "json/JsonText.h"

namespace kanorive {

// The series a series search, a genre or a kana row lists (`{"series": [...]}`), as corner records: site and
// corner id, title, station, corner name, thumbnail. Members are read by key and every one may be missing.
// Throws Error naming `what` when the text holds no "series" list; a record whose text member holds a number
// or a container is passed over and told to `onSkipped` (without it, ConversionError).
std::vector<CornerRecord> ReadSeriesList(const JsonText& text, const QString& what,
                                         const SkippedRecordFn& onSkipped = {});

// The genres of `series/genres`. Throws Error naming `what` when the text holds no "genres" list.
std::vector<GenreRecord> ReadGenreList(const JsonText& text, const QString& what,
                                       const SkippedRecordFn& onSkipped = {});

// The corners broadcast on one day (`corners?onair_date=`), read as the new arrivals are. Throws Error naming
// `what` when the text holds no "corners" list.
std::vector<CornerRecord> ReadCornersOnDate(const JsonText& text, const QString& what,
                                            const SkippedRecordFn& onSkipped = {});

// The letter of the 五十音 row that `kana` names, for `series?kana=`: any kana of a row, in hiragana or
// katakana, voiced or small ("き", "ギ", "ゃ"), or the letter itself ("k", "K"), gives the row's letter
// ("a", "k", "s", "t", "n", "h", "m", "y", "r", "w"; "ん" and "を" are of the w row). Empty for anything
// else.
QString KanaRowLetter(const QString& kana);

}  // namespace kanorive
