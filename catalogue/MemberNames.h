#pragma once

#include <QStringView>

// The names the catalogue's documents give their lists and members, as the service spells them. Every reader
// of the documents takes them from here.
namespace kanorive::member {

// The lists: corners in the new arrivals, episodes in a series document.
inline constexpr QStringView kCorners = u"corners";
inline constexpr QStringView kEpisodes = u"episodes";
// The series search and its listings by genre and by kana row; the genres.
inline constexpr QStringView kSeries = u"series";
inline constexpr QStringView kGenres = u"genres";

// A corner record (and the head of a series document).
inline constexpr QStringView kId = u"id";
inline constexpr QStringView kTitle = u"title";
inline constexpr QStringView kStation = u"radio_broadcast";
inline constexpr QStringView kCornerName = u"corner_name";
inline constexpr QStringView kOnairDate = u"onair_date";
inline constexpr QStringView kThumbnailUrl = u"thumbnail_url";
inline constexpr QStringView kSiteId = u"series_site_id";
inline constexpr QStringView kCornerSiteId = u"corner_site_id";
inline constexpr QStringView kStartedAt = u"started_at";

// An episode record; it has an id and an on-air date too.
inline constexpr QStringView kProgramTitle = u"program_title";
inline constexpr QStringView kSubTitle = u"program_sub_title";
inline constexpr QStringView kClosedAt = u"closed_at";
inline constexpr QStringView kStreamUrl = u"stream_url";
inline constexpr QStringView kContentsId = u"aa_contents_id";

// A genre of the series listings.
inline constexpr QStringView kGenre = u"genre";
inline constexpr QStringView kName = u"name";

}  // namespace kanorive::member
