#include "commands/Check.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/Addresses.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "catalogue/SeriesSearch.h"
#include "commands/CheckReport.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "json/JsonIterator.h"

namespace kanorive {

namespace {

using check::ReadMembers;
using check::Report;

// The series search documents' lines, each beginning "series ": their shapes come from other clients' code,
// not from a capture, so each line names the members its records hold or the ones none of them holds.

// A keyword that many series titles hold (the language courses' among them), so that the search lists some.
const QString kSeriesCheckKeyword = QStringLiteral("英語");

struct ListDocument {
    QString subject;
    std::string url;
    QString what;                      // the document, as the reader's messages name it
    QStringView list;                  // its top-level list
    std::vector<QStringView> members;  // what the recorder reads of each record
    std::function<size_t(const JsonText&, const QString& what)> read;  // the records the reader takes
    QString (*counted)(size_t records);                                // "12 series"
};

// The names of `expected` that some record of `list` holds, in their order, and the rest.
std::pair<QStringList, QStringList> PresentMembers(const JsonText& text, const ListDocument& document) {
    std::set<QString> seen;
    JsonIterator it(text);
    for (uint64_t i = 0; it.FindElement(document.list.toString(), i); ++i) {
        if (it.Type() == TJsonToken::StartObject && it.Recurse()) {
            for (const auto& [name, member] : ReadMembers(it)) {
                if (member.type != TJsonToken::Null) {
                    seen.insert(name);
                }
            }
        }
    }
    QStringList present;
    QStringList absent;
    for (const QStringView name : document.members) {
        (seen.contains(name.toString()) ? present : absent) << name.toString();
    }
    return {present, absent};
}

// One line for the document: what it holds, or why it cannot be read as the recorder reads it.
void CheckListDocument(Report& report, HttpClient& http, const ListDocument& document) {
    JsonText text;
    QString failure;
    try {
        if (!FetchCatalogueText(http, document.url, text,
                                [&](const CatalogueFailure& why) { failure = why.Name(); })) {
            report.Differs(
                document.subject,
                Text::tr("cannot be fetched from %1: %2").arg(QString::fromStdString(document.url), failure));
            return;
        }
        const size_t records = document.read(text, document.what);
        if (records == 0) {
            report.Differs(document.subject, Text::tr("an empty list: no record to see its members by"));
            return;
        }
        const auto [present, absent] = PresentMembers(text, document);
        if (!absent.isEmpty()) {
            report.Differs(document.subject,
                           Text::tr("no record holds %1").arg(absent.join(QStringLiteral(", "))));
        } else {
            report.Ok(document.subject,
                      Text::tr("%1; members %2")
                          .arg(document.counted(records), present.join(QStringLiteral(", "))));
        }
    } catch (const Error& e) {
        report.Differs(document.subject, e.Message());
    }
}

// The reader's count of records; a record it passes over is not counted.
template <typename Reader>
auto Counting(Reader reader) {
    return [reader](const JsonText& text, const QString& what) {
        return reader(text, what, [](const QString&, const QString&, const QString&) {}).size();
    };
}

}  // namespace

int CheckSeriesSearches(HttpClient& http, const QString& apiHost) {
    const std::vector<QStringView> cornerMembers{member::kTitle, member::kSiteId, member::kCornerSiteId,
                                                 member::kStation, member::kCornerName};
    const QDate today = JapanDay(JapanNow().instantMs);
    const ListDocument documents[] = {
        {QStringLiteral("series search"), SeriesSearchUrl(apiHost, kSeriesCheckKeyword),
         Text::tr("the series search for \"%1\"").arg(kSeriesCheckKeyword), member::kSeries, cornerMembers,
         Counting(ReadSeriesList), [](size_t n) { return Text::tr("%1 series").arg(n); }},
        {QStringLiteral("series genres"),
         SeriesGenresUrl(apiHost),
         Text::tr("the genres"),
         member::kGenres,
         {member::kGenre, member::kName},
         Counting(ReadGenreList),
         [](size_t n) { return Text::tr("%1 genres").arg(n); }},
        {QStringLiteral("series corners of %1").arg(today.toString(Qt::ISODate)),
         CornersOnDateUrl(apiHost, today), Text::tr("the corners of %1").arg(today.toString(Qt::ISODate)),
         member::kCorners, cornerMembers, Counting(ReadCornersOnDate),
         [](size_t n) { return Text::tr("%1 corners").arg(n); }},
    };
    Report report;
    for (const ListDocument& document : documents) {
        CheckListDocument(report, http, document);
    }
    return report.ExitStatus();
}

}  // namespace kanorive
