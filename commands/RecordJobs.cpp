#include "commands/RecordJobs.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "catalogue/Addresses.h"
#include "catalogue/FailureAdvice.h"
#include "core/Errors.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "recording/NameTemplate.h"
#include "recording/StopSignals.h"

namespace kanorive::record {
namespace {

// An episode id is added to a name that clashes; this much of it tells episodes apart.
constexpr qsizetype kMaxIdInName = 64;

NameFields FieldsOf(const Job& job) {
    NameFields fields;
    fields.series = job.corner.title;
    fields.corner = job.corner.cornerName;
    fields.title = job.episode.programTitle;
    if (job.episode.start) {
        FillStartFields(fields, *job.episode.start);
    }
    fields.id = job.episode.id;
    fields.site = job.corner.siteId;
    fields.cornerId = job.corner.cornerSiteId;
    return fields;
}

// The file name for a job, " (<episode id>)" added when another job of the run has the same one.
QString UniqueName(const RecorderOptions& options, const Job& job, std::set<QString>& taken) {
    const NameFields fields = FieldsOf(job);
    QString relative = ExpandNameTemplate(options.nameTemplate, fields);
    const QString id = job.episode.id.left(kMaxIdInName);
    for (int n = 1; !taken.insert(relative).second; ++n) {
        relative = ExpandNameTemplate(
            options.nameTemplate, fields,
            n == 1 ? QStringLiteral(" (%1)").arg(id) : QStringLiteral(" (%1 %2)").arg(id).arg(n));
    }
    return relative;
}

// The series of `known`, its corner filled in from what the new arrivals said; none when it failed.
std::optional<SeriesRecord> SeriesOf(const CornerRecord& known, Catalogue& catalogue, Listing& listing) {
    SeriesRecord series;
    try {
        const WarnFn warn = [&listing](const QString& text) { listing.report.Warn(text); };
        series =
            Series(catalogue, CornerRef{known.siteId, known.cornerSiteId}, listing.options.retries, warn);
    } catch (const Error& e) {
        if (!Stopping()) {
            listing.report.Fail(
                known.title.isEmpty() ? CornerRefText({known.siteId, known.cornerSiteId}) : known.title,
                e.Message(), nullptr, AdviceOf(e));
        }
        return std::nullopt;
    }
    for (QString CornerRecord::*field : {&CornerRecord::title, &CornerRecord::cornerName,
                                         &CornerRecord::station, &CornerRecord::thumbnailUrl}) {
        if (!(known.*field).isEmpty()) {
            series.corner.*field = known.*field;  // the corner's own (its thumbnail rather than the series')
        }
    }
    return series;
}

// Whether the job is to be recorded: with --skip-reruns not when it is a rerun. A job that is gets its track
// number, and its broadcast is booked.
bool BookJob(Job& job, Listing& listing) {
    if (!job.episode.start) {
        return true;
    }
    const Broadcast broadcast{AlbumOf(job.corner), job.episode.programTitle, job.episode.start->instantMs};
    if (listing.options.skipReruns) {
        if (const std::optional<Broadcast> first = listing.book.RerunOf(broadcast)) {
            listing.report.Skip(
                job.episode,
                Text::tr("a rerun of the broadcast of %1 (%2)")
                    .arg(JapanTimeText(first->startMs),
                         first->inArchive ? Text::tr("in the archive") : Text::tr("recorded in this run")),
                true);
            return false;
        }
    }
    job.track = listing.book.TrackOf(broadcast);
    listing.book.Add(broadcast);
    return true;
}

// Whether the episode's broadcast was recorded before under another id (live, by its broadcast event id);
// the report says so.
bool BroadcastRecordedBefore(const EpisodeRecord& episode, const Listing& listing) {
    if (episode.contentsId.isEmpty() || !listing.archive.ContainsBroadcast(episode.contentsId)) {
        return false;
    }
    listing.report.Skip(episode, Text::tr("its broadcast was recorded before"));
    return true;
}

// The job for one episode, or none when it is not to be recorded: listed before, in the archive, a rerun to
// skip, no longer in the catalogue, or with a file outside the output folder.
std::optional<Job> JobFor(EpisodeRecord& episode, const CornerRecord& corner, Listing& listing) {
    const QString key = episode.contentsId.isEmpty() ? episode.streamUrl : episode.contentsId;
    if (!listing.seenEpisodes.insert(key).second) {
        return std::nullopt;
    }
    if (!episode.contentsId.isEmpty() && listing.archive.Contains(episode.contentsId)) {
        listing.report.Skip(episode, Text::tr("in the archive"));
        return std::nullopt;
    }
    if (BroadcastRecordedBefore(episode, listing)) {
        return std::nullopt;
    }
    if (episode.closedAt && episode.closedAt->instantMs <= listing.now) {
        listing.report.Skip(episode,
                            Text::tr("left the catalogue %1").arg(PrintableText(ClosingText(episode))));
        return std::nullopt;
    }
    Job job{std::move(episode), corner, {}, {}, {}, 0};
    if (!BookJob(job, listing)) {
        return std::nullopt;
    }
    job.shownPath =
        QDir(listing.options.outputDir).filePath(UniqueName(listing.options, job, listing.takenNames));
    job.path = QDir::cleanPath(QFileInfo(job.shownPath).absoluteFilePath());
    if (!listing.folders.Holds(job.path)) {
        listing.report.Fail(
            job.episode.programTitle,
            Text::tr("its file \"%1\" would lie outside the output folder").arg(job.shownPath), &job.episode);
        return std::nullopt;
    }
    return job;
}

// The episodes of a series that --since and --newest leave: those broadcast on or after the day, of them the
// newest N.
std::vector<EpisodeRecord*> Chosen(std::vector<EpisodeRecord>& episodes, const RecorderOptions& options) {
    std::vector<EpisodeRecord*> chosen;
    const QString since = options.since.isValid() ? options.since.toString(Qt::ISODate) : QString();
    for (EpisodeRecord& episode : episodes) {
        if (since.isEmpty() || (episode.start && episode.start->Date() >= since)) {
            chosen.push_back(&episode);
        }
    }
    if (options.newest > 0 && chosen.size() > size_t(options.newest)) {
        // Newest first, those without a start last; then back in the catalogue's order.
        std::vector<EpisodeRecord*> byStart = chosen;
        std::stable_sort(byStart.begin(), byStart.end(), [](const EpisodeRecord* a, const EpisodeRecord* b) {
            return a->start && (!b->start || a->start->instantMs > b->start->instantMs);
        });
        byStart.resize(size_t(options.newest));
        const std::set<EpisodeRecord*> kept(byStart.begin(), byStart.end());
        std::erase_if(chosen, [&](EpisodeRecord* episode) { return !kept.contains(episode); });
    }
    return chosen;
}

}  // namespace

std::vector<CornerRecord> Corners(const RecorderOptions& options, const std::vector<Keyword>& keywords,
                                  Catalogue& catalogue, RunReport& report, std::vector<bool>& matched) {
    std::vector<CornerRecord> corners;
    std::set<std::pair<QString, QString>> seen;
    auto add = [&](const CornerRecord& corner) {
        if (seen.insert({corner.siteId, corner.cornerSiteId}).second) {
            corners.push_back(corner);
        }
    };
    matched.assign(keywords.size(), false);
    if (!keywords.empty()) {
        std::vector<KeywordMatcher> matchers(keywords.size());  // one a keyword
        try {
            const WarnFn warn = [&report](const QString& text) { report.Warn(text); };
            for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, warn)) {
                bool matches = false;
                for (size_t i = 0; i < keywords.size(); ++i) {
                    if (!(matches && matched[i]) && CornerMatches(corner, matchers[i], keywords[i].pattern)) {
                        matches = true;
                        matched[i] = true;
                    }
                }
                if (!matches) {
                    continue;
                }
                if (IsWellFormedCatalogueId(corner.siteId) && IsWellFormedCatalogueId(corner.cornerSiteId)) {
                    add(corner);
                } else {
                    report.Fail(corner.title,
                                Text::tr("its series id \"%1\" and corner id \"%2\" are not ids")
                                    .arg(corner.siteId, corner.cornerSiteId));
                }
            }
        } catch (const Error& e) {
            matched.assign(keywords.size(), true);  // unknown: the failure is what the run tells
            if (!Stopping()) {                      // a fetch a signal ended failed for no fault of its own
                report.Fail(QStringLiteral("catalogue"), e.Message(), nullptr, AdviceOf(e));
            }
        }
    }
    for (const CornerRef& ref : options.seriesList) {
        CornerRecord corner;
        corner.siteId = ref.SiteId;
        corner.cornerSiteId = ref.CornerSiteId;
        add(corner);
    }
    return corners;
}

std::vector<Job> Jobs(const std::vector<CornerRecord>& corners, Catalogue& catalogue, Listing& listing) {
    std::vector<Job> jobs;
    for (const CornerRecord& known : corners) {
        if (Stopping()) {
            break;
        }
        std::optional<SeriesRecord> series = SeriesOf(known, catalogue, listing);
        if (!series) {
            continue;
        }
        // In broadcast order: of two with one title the earlier is kept, and track numbers count earlier
        // ones.
        std::stable_sort(series->episodes.begin(), series->episodes.end(),
                         [](const EpisodeRecord& a, const EpisodeRecord& b) {
                             if (!a.start || !b.start) {
                                 return a.start.has_value() && !b.start.has_value();
                             }
                             return a.start->instantMs < b.start->instantMs;
                         });
        for (EpisodeRecord* episode : Chosen(series->episodes, listing.options)) {
            if (std::optional<Job> job = JobFor(*episode, series->corner, listing)) {
                jobs.push_back(std::move(*job));
            }
        }
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        if (!a.episode.closedAt || !b.episode.closedAt) {
            return a.episode.closedAt.has_value() && !b.episode.closedAt.has_value();
        }
        return a.episode.closedAt->instantMs < b.episode.closedAt->instantMs;
    });
    return jobs;
}

}  // namespace kanorive::record
