/*
 * Turns a template such as "{series}/{date}" into a relative path, one folder or file name for
 * each part between slashes. CheckNameTemplate and ExpandNameTemplate both send the parts through
 * FillPart, the check with no values, so a template that passed the check raises no error when it
 * is expanded. FillStartFields supplies the values that depend on the start time. Errors leave as
 * UsageError.
 */
#include "recording/NameTemplate.h"

#include <QStringList>

#include "archive/SchoolYear.h"
#include "core/Translation.h"
#include "playback/Commands.h"
#include "recording/UsageError.h"

namespace kanorive {

namespace {

const QString kExtension = QStringLiteral(".m4a");

// Answers a pointer so that an unknown name, null, stays distinct from a known field whose value
// is empty. It points into `fields`.
const QString* FieldValue(const NameFields& fields, QStringView name) {
    if (name == u"series") {
        return &fields.series;
    }
    if (name == u"corner") {
        return &fields.corner;
    }
    if (name == u"title") {
        return &fields.title;
    }
    if (name == u"date") {
        return &fields.date;
    }
    if (name == u"time") {
        return &fields.time;
    }
    if (name == u"id") {
        return &fields.id;
    }
    if (name == u"site") {
        return &fields.site;
    }
    if (name == u"corner_id") {
        return &fields.cornerId;
    }
    if (name == u"fiscal_year") {
        return &fields.fiscalYear;
    }
    if (name == u"weekday") {
        return &fields.weekday;
    }
    return nullptr;
}

// One folder or file part with its fields filled in; `fields` null only checks it.
QString FillPart(const QString& nameTemplate, QStringView part, const NameFields* fields) {
    static const NameFields kNoValues;
    QString text;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c == u'}') {
            throw UsageError(
                Text::tr("The name template \"%1\" has a \"}\" without its \"{\"").arg(nameTemplate));
        }
        if (c != u'{') {
            text += c;
            continue;
        }
        // For "{date}" at 0 the close is 5 and the name is the 4 characters between. A second "{"
        // before the close becomes part of the name, which is then unknown.
        const qsizetype close = part.indexOf(u'}', i);
        if (close < 0) {
            throw UsageError(Text::tr("The name template \"%1\" leaves a \"{\" open").arg(nameTemplate));
        }
        const QStringView name = part.mid(i + 1, close - i - 1);
        const QString* value = FieldValue(fields ? *fields : kNoValues, name);
        if (!value) {
            throw UsageError(
                Text::tr("The name template \"%1\" names no known field: {%2} (known: {series} {corner} "
                         "{title} {date} {time} {id} {site} {corner_id} {fiscal_year} {weekday})")
                    .arg(nameTemplate, name.toString()));
        }
        // A value is one name: the safe-name rules turn its "/" into "_", so it never makes a folder.
        if (!value->isEmpty()) {
            text += SafeFileName(*value);
        }
        // The loop's own step then passes the "}"; landing on it would report it as unmatched.
        i = close;
    }
    return text;
}

}  // namespace

void FillStartFields(NameFields& fields, const LocalTime& start) {
    const QDate day = JapanDay(start.instantMs);
    fields.date = start.Date();
    fields.time = start.HourMinute();
    fields.fiscalYear = QString::number(FiscalYear(day));
    fields.weekday = JapaneseWeekday(day);
}

void CheckNameTemplate(const QString& nameTemplate) {
    if (nameTemplate.isEmpty()) {
        throw UsageError(Text::tr("The name template is empty"));
    }
    if (nameTemplate.startsWith(u'/')) {
        throw UsageError(
            Text::tr("The name template \"%1\" is absolute; it names a path under the output folder")
                .arg(nameTemplate));
    }
    // The split comes first, so a "/" inside braces leaves the "{" open, and "a/" fails for its
    // empty last part. Only the template's text is judged here, not what the values make of it.
    for (const QString& part : nameTemplate.split(u'/')) {
        FillPart(nameTemplate, part, nullptr);
        if (part.isEmpty() || part == u"." || part == u"..") {
            throw UsageError(
                Text::tr("The name template \"%1\" has an empty, \".\" or \"..\" folder").arg(nameTemplate));
        }
    }
}

QString ExpandNameTemplate(const QString& nameTemplate, const NameFields& fields, const QString& suffix) {
    const QStringList parts = nameTemplate.split(u'/');
    QStringList path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString filled = FillPart(nameTemplate, parts[i], &fields);
        if (i + 1 < parts.size()) {
            // The safe-name rules run on the whole part again, since FillPart adds the template's
            // literal text unchanged.
            path << SafeFileName(filled);
            continue;
        }
        // The extension comes off before the suffix goes on: "Talk.M4A" with the suffix " (x1)"
        // has the base "Talk" and the tail " (x1).m4a".
        const QString base =
            filled.endsWith(kExtension, Qt::CaseInsensitive) ? filled.chopped(kExtension.size()) : filled;
        // A suffix on its own never begins with "-" or ".", so the rules leave it as long as it was.
        const QString tail = suffix.isEmpty() ? kExtension : SafeFileName(suffix, kExtension);
        path << SafeFileName(base, tail);
    }
    return path.join(u'/');
}

}  // namespace kanorive
