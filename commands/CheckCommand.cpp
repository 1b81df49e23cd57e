#include "commands/Check.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>

#include <QByteArray>
#include <QRegularExpression>

#include "catalogue/Addresses.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/ContentsId.h"
#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "catalogue/SeriesSearch.h"
#include "cli/CommandLine.h"
#include "commands/Commands.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "hls/StreamSurvey.h"
#include "json/JsonIterator.h"
#include "live/LiveGuide.h"
#include "live/LiveRecording.h"
#include "playback/StreamAddress.h"
#include "recording/Progress.h"
#include "recording/Service.h"
#include "recording/UsageError.h"

namespace kanorive {

namespace {

// Enough of a playlist to see its first line; the rest, and every segment, is left unread.
constexpr qsizetype kPlaylistPeekBytes = 1024;
constexpr qsizetype kQuotedLength = 80;

// What a member must hold for the recorder to read it as it does.
enum class Form {
    Id,           // text or a number; when required, an id such as J8792PY43V
    Text,         // text; null too when optional
    Address,      // an http or https address
    Time,         // an ISO 8601 date and time
    ClosingTime,  // "2026年12月21日(月)午前6:15配信終了"
    ContentsId,   // "[radio]vod;<title>;r2,130;<id>;<start>_<end>"
};

struct MemberRule {
    QStringView name;
    Form form;
    bool required;  // the recorder cannot record without it; an optional one is checked when present
};

// A corner of the new arrivals: its ids open its series, and its title is what the keywords match.
constexpr MemberRule kCornerRules[] = {
    {member::kId, Form::Id, false},           {member::kTitle, Form::Text, true},
    {member::kCornerName, Form::Text, false}, {member::kStation, Form::Text, false},
    {member::kOnairDate, Form::Text, false},  {member::kThumbnailUrl, Form::Address, false},
    {member::kSiteId, Form::Id, true},        {member::kCornerSiteId, Form::Id, true},
    {member::kStartedAt, Form::Time, false},
};

// The head of a series: its title names the folder of a corner named only by --series.
constexpr MemberRule kSeriesRules[] = {
    {member::kTitle, Form::Text, true},
    {member::kCornerName, Form::Text, false},
    {member::kStation, Form::Text, false},
    {member::kThumbnailUrl, Form::Address, false},
};

// An episode: its content id gives the start and length a recording is checked by and is the archive's key.
constexpr MemberRule kEpisodeRules[] = {
    {member::kId, Form::Id, false},
    {member::kProgramTitle, Form::Text, true},
    {member::kSubTitle, Form::Text, false},
    {member::kOnairDate, Form::Text, false},
    {member::kClosedAt, Form::ClosingTime, false},
    {member::kStreamUrl, Form::Address, true},
    {member::kContentsId, Form::ContentsId, true},
};

struct Member {
    TJsonToken type = TJsonToken::None;
    QString text;  // a string's text or a number's digits, as the reader takes them
};

using Members = std::map<QString, Member>;

// Prints one line per check and remembers whether any differed.
class Report {
public:
    void Ok(const QString& subject, const QString& note = QString()) {
        Print(subject + QStringLiteral(": ok") + (note.isEmpty() ? QString() : QString(u" (" + note + u')')));
    }
    void Differs(const QString& subject, const QString& difference) {
        failed_ = true;
        Print(subject + QStringLiteral(": ") + difference);
    }
    int ExitStatus() const { return failed_ ? 1 : 0; }

private:
    static void Print(const QString& line) { PrintText(stdout, PrintableText(line) + u'\n'); }

    bool failed_ = false;
};

QString Quoted(const QString& text) {
    return u'"' + (text.size() > kQuotedLength ? QString(text.left(kQuotedLength) + u'…') : text) + u'"';
}

QString KindOf(TJsonToken type) {
    switch (type) {
        case TJsonToken::StartObject:
            return Text::tr("an object");
        case TJsonToken::StartArray:
            return Text::tr("an array");
        case TJsonToken::Integer:
            return Text::tr("a number");
        case TJsonToken::Float:
            return Text::tr("a number with a fraction");
        case TJsonToken::String:
            return Text::tr("text");
        case TJsonToken::Boolean:
            return Text::tr("true or false");
        case TJsonToken::Null:
            return Text::tr("null");
        default:
            return Text::tr("nothing");
    }
}

// The members from the iterator's next step to the end of their object; the last of a name wins, as it does
// for the reader.
Members ReadMembers(JsonIterator& it) {
    Members members;
    while (it.Next()) {
        Member member{it.Type(), QString()};
        if (member.type == TJsonToken::String) {
            member.text = it.AsString();
        } else if (member.type == TJsonToken::Integer) {
            member.text = QString::number(it.AsInteger());
        }
        members.insert_or_assign(it.Key(), std::move(member));
    }
    return members;
}

QString IdText(const Members& members, const QString& name) {
    const auto found = members.find(name);
    return found == members.end() ? QString() : found->second.text;
}

QString ContentsIdDifference(const QString& id) {
    // The title may hold ";", so the fields are told apart from both ends.
    static const QRegularExpression kForm(
        QStringLiteral("^\\[radio\\][a-z]+;.+;[^;,]+,[0-9]+;[^;]+;[^;_]+_[^;_]+$"));
    if (!kForm.match(id).hasMatch()) {
        return Text::tr("not of the form [radio]vod;<title>;<station>,<number>;<id>;<start>_<end>: %1")
            .arg(Quoted(id));
    }
    try {
        StartFromContentsId(id);
        if (DurationFromContentsId(id) <= 0) {
            return Text::tr("its start and end give no programme length: %1").arg(Quoted(id));
        }
    } catch (const DateTimeError& e) {
        return Text::tr("its times do not read: %1").arg(e.Message());
    }
    return QString();
}

// What differs between a member and its rule; empty when nothing does.
QString Difference(const MemberRule& rule, const Member& member) {
    const bool nullAllowed = member.type == TJsonToken::Null && !rule.required;
    if (rule.form == Form::Id) {
        if (member.type != TJsonToken::String && member.type != TJsonToken::Integer && !nullAllowed) {
            return Text::tr("%1, not text or a number").arg(KindOf(member.type));
        }
        if (rule.required && !IsWellFormedCatalogueId(member.text)) {
            return Text::tr("not an id of letters, digits, \"-\" and \"_\": %1").arg(Quoted(member.text));
        }
        return QString();
    }
    if (member.type != TJsonToken::String && !nullAllowed) {
        return Text::tr("%1, not text").arg(KindOf(member.type));
    }
    const QString& text = member.text;
    if (text.isEmpty()) {
        return rule.required ? Text::tr("empty") : QString();
    }
    switch (rule.form) {
        case Form::Address:
            return IsPlayableStreamAddress(text)
                       ? QString()
                       : Text::tr("not an http or https address: %1").arg(Quoted(text));
        case Form::Time:
            try {
                IsoInstantMilliseconds(text);
            } catch (const DateTimeError&) {
                return Text::tr("not an ISO 8601 date and time: %1").arg(Quoted(text));
            }
            return QString();
        case Form::ClosingTime:
            return ReadClosedAt(text)
                       ? QString()
                       : Text::tr("not a closing time such as 2026年12月21日(月)午前6:15配信終了: %1")
                             .arg(Quoted(text));
        case Form::ContentsId:
            return ContentsIdDifference(text);
        case Form::Id:
        case Form::Text:
            return QString();
    }
    return QString();
}

// Each rule's line; a member is named `prefix` and its name.
void CheckMembers(Report& report, const QString& prefix, std::span<const MemberRule> rules,
                  const Members& members) {
    for (const MemberRule& rule : rules) {
        const QString name = rule.name.toString();
        const QString subject = prefix + name;
        const auto found = members.find(name);
        if (found == members.end()) {
            if (rule.required) {
                report.Differs(subject, Text::tr("missing"));
            } else {
                report.Ok(subject, Text::tr("absent, which is allowed"));
            }
            continue;
        }
        const QString difference = Difference(rule, found->second);
        if (difference.isEmpty()) {
            report.Ok(subject);
        } else {
            report.Differs(subject, difference);
        }
    }
}

// Whether the top-level member `name` is an array whose first element is an object; if so the iterator
// stands on that element.
bool CheckFirstElement(Report& report, JsonIterator& it, const Members& top, const QString& name) {
    const auto found = top.find(name);
    if (found == top.end()) {
        report.Differs(name, Text::tr("missing"));
        return false;
    }
    if (found->second.type != TJsonToken::StartArray) {
        report.Differs(name, Text::tr("%1, not an array").arg(KindOf(found->second.type)));
        return false;
    }
    if (!it.FindElement(name, 0)) {
        report.Differs(name, Text::tr("empty"));
        return false;
    }
    report.Ok(name);
    if (it.Type() != TJsonToken::StartObject) {
        report.Differs(name + QStringLiteral("[0]"), Text::tr("%1, not an object").arg(KindOf(it.Type())));
        return false;
    }
    return true;
}

// The document at `url`, or none once a line says why it could not be fetched.
std::optional<JsonText> Fetch(Report& report, HttpClient& http, const QString& subject,
                              const std::string& url) {
    JsonText text;
    QString failure;
    try {
        if (FetchCatalogueText(http, url, text, [&](const CatalogueFailure& why) { failure = why.Name(); })) {
            report.Ok(subject);
            return text;
        }
    } catch (const EncodingError& e) {
        failure = e.Message();
    }
    report.Differs(subject,
                   Text::tr("cannot be fetched from %1: %2").arg(QString::fromStdString(url), failure));
    return std::nullopt;
}

// Checks the new arrivals' first corner; answers the first corner whose ids can open its series.
std::optional<CornerRef> CheckNewArrivals(Report& report, HttpClient& http, const QString& apiHost) {
    const QString subject = QStringLiteral("new arrivals");
    const std::optional<JsonText> text = Fetch(report, http, subject, NewArrivalsUrl(apiHost));
    if (!text) {
        return std::nullopt;
    }
    try {
        JsonIterator it(*text);
        const Members top = ReadMembers(it);
        const QString corners = member::kCorners.toString();
        if (CheckFirstElement(report, it, top, corners)) {
            it.Recurse();
            CheckMembers(report, QStringLiteral("corners[0]."), kCornerRules, ReadMembers(it));
        } else if (!it.FindElement(corners, 0)) {
            return std::nullopt;  // missing, not an array or empty: its line says so
        }
        for (uint64_t i = 0; it.FindElement(corners, i); ++i) {
            if (!it.Recurse()) {
                continue;
            }
            const Members corner = ReadMembers(it);
            const CornerRef ref{IdText(corner, member::kSiteId.toString()),
                                IdText(corner, member::kCornerSiteId.toString())};
            if (IsWellFormedCatalogueId(ref.SiteId) && IsWellFormedCatalogueId(ref.CornerSiteId)) {
                return ref;
            }
        }
        report.Differs(QStringLiteral("series"),
                       Text::tr("no corner has a series_site_id and corner_site_id to open it by"));
    } catch (const Error& e) {
        report.Differs(subject, Text::tr("not readable: %1").arg(e.Message()));
    }
    return std::nullopt;
}

// Checks the series' head and first episode; answers that episode's stream address when it may be fetched.
std::optional<QString> CheckSeries(Report& report, HttpClient& http, const QString& apiHost,
                                   const CornerRef& ref) {
    const QString subject = QStringLiteral("series %1/%2").arg(ref.SiteId, ref.CornerSiteId);
    const std::optional<JsonText> text = Fetch(report, http, subject, SeriesUrl(apiHost, ref));
    if (!text) {
        return std::nullopt;
    }
    try {
        JsonIterator it(*text);
        const Members top = ReadMembers(it);
        CheckMembers(report, QStringLiteral("series "), kSeriesRules, top);
        if (!CheckFirstElement(report, it, top, member::kEpisodes.toString())) {
            return std::nullopt;
        }
        it.Recurse();
        const Members episode = ReadMembers(it);
        CheckMembers(report, QStringLiteral("episodes[0]."), kEpisodeRules, episode);
        const auto stream = episode.find(member::kStreamUrl.toString());
        if (stream != episode.end() && stream->second.type == TJsonToken::String &&
            IsPlayableStreamAddress(stream->second.text)) {
            return stream->second.text;
        }
    } catch (const Error& e) {
        report.Differs(subject, Text::tr("not readable: %1").arg(e.Message()));
    }
    return std::nullopt;
}

// The playlist's first bytes only: a success that starts as an HLS playlist does. True when it is one.
bool CheckPlaylist(Report& report, HttpClient& http, const QString& url) {
    struct EnoughRead {};
    QByteArray head;
    HttpFailure failure;
    try {
        failure = http.Get(url.toStdString(), [&](QByteArrayView chunk, qint64) {
            head.append(chunk.first(std::min(chunk.size(), kPlaylistPeekBytes - head.size())));
            if (head.size() >= kPlaylistPeekBytes) {
                throw EnoughRead();
            }
        });
    } catch (const EnoughRead&) {
        // Only a success's body is passed on, so the answer was one.
    }
    const QString subject = QStringLiteral("stream playlist");
    if (failure) {
        report.Differs(subject, failure.Name());
    } else if (!head.startsWith("#EXTM3U")) {
        report.Differs(subject, head.isEmpty()
                                    ? Text::tr("an empty body, not a playlist")
                                    : Text::tr("not a playlist: the body starts with %1")
                                          .arg(Quoted(QString::fromUtf8(head.left(kQuotedLength)))));
    } else {
        report.Ok(subject);
        return true;
    }
    return false;
}

// What the recorder meets in the stream: its variants, segments and encryption, and whether it fetches the
// segments itself or would leave them to ffmpeg.
void CheckStream(Report& report, HttpClient& http, const QString& url) {
    const StreamSurvey survey = SurveyStream(http, url);
    if (survey.ok) {
        report.Ok(QStringLiteral("stream"), survey.text);
    } else {
        report.Differs(QStringLiteral("stream"), survey.text);
    }
}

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

namespace {

// The live documents' lines: "live <document>: ok (what it holds)" or what differs.

// The configuration, and the area the live commands would use; none once a line says why.
std::optional<LiveConfig> CheckLiveConfig(Report& report, Catalogue& catalogue, const LiveArea*& area) {
    const QString subject = QStringLiteral("live configuration");
    LiveConfig config;
    try {
        config = FetchLiveConfig(catalogue, 0);
        area = &ChosenArea(config, RecorderOptions{}, catalogue.settings);
    } catch (const std::exception& e) {  // Error, or the area's UsageError
        report.Differs(subject, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area->areaKey}}, catalogue.settings)
            .empty()) {
        report.Differs(subject,
                       Text::tr("no usable now-on-air address: %1").arg(Quoted(config.nowOnAirTemplate)));
        return std::nullopt;
    }
    QStringList stations;
    for (const LiveStation& station : area->stations) {
        stations << station.name;
    }
    report.Ok(subject, Text::tr("%1 areas; %2: %3; guides %4")
                           .arg(config.areas.size())
                           .arg(area->area, stations.join(QStringLiteral(", ")), config.nowOnAirTemplate));
    return config;
}

QString ShapeName(GuideShape shape) {
    return shape == GuideShape::PublicationList  ? Text::tr("publication lists")
           : shape == GuideShape::PresentObjects ? Text::tr("present/following objects")
                                                 : Text::tr("neither shape");
}

// What the guide says of one station: "R1: 20:05-20:55 name" or "R2: nothing on air".
QString OnAirNote(const LiveStation& station, const StationNow& now) {
    return station.name + u": " + (now.present ? SlotText(*now.present) : Text::tr("nothing on air"));
}

// The now-on-air guide of the area: each of its stations there, in one of the known shapes.
void CheckLiveNowOnAir(Report& report, Catalogue& catalogue, const LiveConfig& config, const LiveArea& area) {
    const QString subject = QStringLiteral("live now-on-air guide %1").arg(area.areaKey);
    const std::string url =
        GuideUrl(config.nowOnAirTemplate, {{QStringLiteral("area"), area.areaKey}}, catalogue.settings);
    std::map<QString, StationNow> guide;
    try {
        guide = ReadNowOnAir(FetchBody(catalogue, url, Text::tr("the now-on-air guide"), 0, kMaxGuideBytes),
                             JapanNow().instantMs);
    } catch (const Error& e) {
        report.Differs(subject, e.Message());
        return;
    }
    QStringList notes;
    QStringList differences;
    std::optional<GuideShape> shape;
    for (const LiveStation& station : area.stations) {
        const auto found = guide.find(station.service);
        if (found == guide.end()) {
            differences << Text::tr("no \"%1\" for %2").arg(station.service, station.name);
        } else if (found->second.shape == GuideShape::Unknown) {
            differences << Text::tr("\"%1\" holds neither a publication list nor a present object")
                               .arg(station.service);
        } else {
            shape = found->second.shape;
            notes << OnAirNote(station, found->second);
        }
    }
    if (!differences.isEmpty()) {
        report.Differs(subject, differences.join(QStringLiteral("; ")));
    } else {
        report.Ok(subject,
                  ShapeName(shape.value_or(GuideShape::Unknown)) + u"; " + notes.join(QStringLiteral("; ")));
    }
}

// Today's day guide of R1 (the one station every area has): a list of programmes with their times.
void CheckLiveDayGuide(Report& report, Catalogue& catalogue, const LiveConfig& config, const LiveArea& area) {
    const QString today = JapanNow().Date();
    const QString subject = QStringLiteral("live day guide R1 %1").arg(today);
    const auto r1 = std::find_if(area.stations.begin(), area.stations.end(),
                                 [](const LiveStation& station) { return station.name == u"R1"; });
    if (r1 == area.stations.end()) {
        report.Differs(subject, Text::tr("the configuration gives %1 no R1").arg(area.area));
        return;
    }
    const std::string url = DayGuideUrl(config, r1->service, area.areaKey, today, catalogue.settings);
    if (url.empty()) {
        report.Differs(subject, Text::tr("no usable day guide address: %1").arg(Quoted(config.dayTemplate)));
        return;
    }
    try {
        const std::vector<LiveEvent> programmes = ReadDayGuide(
            FetchBody(catalogue, url, Text::tr("the day guide"), 0, kMaxGuideBytes), r1->service);
        if (programmes.empty()) {
            report.Differs(subject, Text::tr("no programme with a start and an end"));
        } else {
            report.Ok(subject, Text::tr("%1 programmes, %2 to %3")
                                   .arg(programmes.size())
                                   .arg(programmes.front().start->DateHourMinute(),
                                        programmes.back().end->DateHourMinute()));
        }
    } catch (const Error& e) {
        report.Differs(subject, e.Message());
    }
}

}  // namespace

int CheckLiveGuides(Catalogue& catalogue) {
    Report report;
    const LiveArea* area = nullptr;
    if (const std::optional<LiveConfig> config = CheckLiveConfig(report, catalogue, area)) {
        CheckLiveNowOnAir(report, catalogue, *config, *area);
        CheckLiveDayGuide(report, catalogue, *config, *area);
    }
    return report.ExitStatus();
}

int CheckCommand(HttpClient& http, const QString& apiHost) {
    Report report;
    if (const std::optional<CornerRef> series = CheckNewArrivals(report, http, apiHost)) {
        if (const std::optional<QString> stream = CheckSeries(report, http, apiHost, *series)) {
            if (CheckPlaylist(report, http, *stream)) {
                CheckStream(report, http, *stream);
            }
        }
    }
    return report.ExitStatus();
}

namespace {

void TakeCheckOperands(RecorderOptions&, const QStringList& operands, const GivenOptions& given) {
    if (!operands.isEmpty() || given.count > 0) {
        throw UsageError(Text::tr("Usage: kanorive-rec check (it takes no arguments)"));
    }
}

int RunCheck(const RecorderOptions&, Catalogue& catalogue) {
    const int catalogueStatus = CheckCommand(*catalogue.http, catalogue.settings.apiHost);
    const int seriesStatus = CheckSeriesSearches(*catalogue.http, catalogue.settings.apiHost);
    return std::max({catalogueStatus, seriesStatus, CheckLiveGuides(catalogue)});
}

}  // namespace

const Command& CheckEntry() {
    static const Command kCommand{
        .name = QStringLiteral("check"),
        .action = {},
        .options = {},
        .usage = QStringLiteral("  kanorive-rec check\n"),
        .take = TakeCheckOperands,
        .run = RunCheck,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
