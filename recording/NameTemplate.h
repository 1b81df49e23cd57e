#pragma once

#include <QString>

#include "catalogue/CatalogueRecords.h"

namespace kanorive {

// The values a file-name template can use.
struct NameFields {
    QString series;      // the corner's title
    QString corner;      // its corner name
    QString title;       // the episode's programme title
    QString date;        // YYYY-MM-DD of its start
    QString time;        // HHMM of its start
    QString id;          // the episode id
    QString site;        // the series site id
    QString cornerId;    // the corner site id
    QString fiscalYear;  // the school year of its start in Japan, April to March: 2027-03-10 gives 2026
    QString weekday;     // the day of the week of its start in Japan: 月 火 水 木 金 土 日
};

// The fields of a recording's start: its date and time as the catalogue gives them, and its fiscal year and
// weekday in Japan.
void FillStartFields(NameFields& fields, const LocalTime& start);

inline constexpr const char* kDefaultNameTemplate = "{series}/{date} {title}.m4a";

// Throws UsageError for a template that names an unknown field, leaves a brace open, is absolute, or has an
// empty, "." or ".." folder.
void CheckNameTemplate(const QString& nameTemplate);

// The recording's path relative to the output folder: every field made file-name safe (so no value can add a
// folder or climb out), "/" of the template making folders, every part cut to fit 255 bytes, ".m4a" added
// when the template does not end with it. `suffix` (" (<episode id>)" for names that clash) goes before the
// extension under the same rules and is kept whole: the name before it is cut instead. The template must have
// passed CheckNameTemplate.
QString ExpandNameTemplate(const QString& nameTemplate, const NameFields& fields, const QString& suffix = {});

}  // namespace kanorive
