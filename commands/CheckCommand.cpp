#include "commands/Check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include <QByteArray>
#include <QRegularExpression>

#include "catalogue/Addresses.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/ContentsId.h"
#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "cli/CommandLine.h"
#include "commands/CheckReport.h"
#include "commands/Commands.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "hls/StreamSurvey.h"
#include "json/JsonIterator.h"
#include "playback/StreamAddress.h"
#include "recording/Progress.h"
#include "recording/Service.h"
#include "recording/UsageError.h"

namespace kanorive {

namespace {

using check::kQuotedLength;
using check::Member;
using check::Members;
using check::Quoted;
using check::ReadMembers;
using check::Report;

// Enough of a playlist to see its first line; the rest, and every segment, is left unread.
constexpr qsizetype kPlaylistPeekBytes = 1024;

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

}  // namespace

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
