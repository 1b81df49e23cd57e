#pragma once

// What a record run tells as it goes: one line per episode, or one JSON object with --json.

#include <atomic>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "core/Translation.h"
#include "recording/CatchUpJob.h"
#include "recording/Progress.h"
#include "recording/Service.h"

namespace kanorive::record {

// What a run reports: one line per episode (with --json one JSON object), and whether anything failed.
class RunReport {
public:
    RunReport(ProgressBoard& board, bool json) : board_(board), json_(json) {}

    // `what` failed: an episode, a corner or the catalogue; `advice` is the plain-words line below it.
    void Fail(const QString& what, const QString& reason, const EpisodeRecord* episode = nullptr,
              const QString& advice = {}) {
        anyFailed_ = true;
        if (json_) {
            Object(QStringLiteral("failed"), what, episode, QStringLiteral("reason"), reason, true, advice);
            return;
        }
        board_.Failed(what, reason, advice);
    }
    // "skipped   <title> (<reason>)", or with `said` "skipped   <title>: <reason>" for a reason that reads as
    // a sentence of its own.
    void Skip(const EpisodeRecord& episode, const QString& reason, bool said = false) {
        if (json_) {
            Object(QStringLiteral("skipped"), episode.programTitle, &episode, QStringLiteral("reason"),
                   reason);
            return;
        }
        board_.Result((said ? Text::tr("skipped   %1: %2") : Text::tr("skipped   %1 (%2)"))
                          .arg(PrintableText(episode.programTitle), reason),
                      false);
    }
    void Recorded(const Job& job) {
        if (json_) {
            Object(QStringLiteral("recorded"), job.episode.programTitle, &job.episode, QStringLiteral("path"),
                   job.path);
            return;
        }
        board_.Result(Text::tr("recorded  %1").arg(PrintableText(job.shownPath)), false);
    }
    void NotStarted(const Job& job) {
        if (json_) {
            Object(QStringLiteral("failed"), job.episode.programTitle, &job.episode, QStringLiteral("reason"),
                   QStringLiteral("not started"), true);
            return;
        }
        board_.Result(Text::tr("not started  %1").arg(PrintableText(job.episode.programTitle)), true);
    }
    void WouldRecord(const Job& job) {
        if (json_) {
            Object(QStringLiteral("would_record"), job.episode.programTitle, &job.episode,
                   QStringLiteral("path"), job.path);
            return;
        }
        const QString closing = ClosingText(job.episode);
        board_.Result(
            Text::tr("would record  %1%2")
                .arg(PrintableText(job.shownPath),
                     closing.isEmpty() ? QString()
                                       : Text::tr("  (leaves the catalogue %1)").arg(PrintableText(closing))),
            false);
    }
    void Warn(const QString& text) { board_.Warn(text); }
    bool AnyFailed() const { return anyFailed_; }
    ProgressBoard& Board() { return board_; }

private:
    // One compact JSON object on its own line; JSON's escapes keep the catalogue's text harmless.
    void Object(const QString& status, const QString& title, const EpisodeRecord* episode, const QString& key,
                const QString& value, bool failure = false, const QString& advice = {}) {
        QJsonObject object{
            {QStringLiteral("status"), status}, {QStringLiteral("title"), title}, {key, value}};
        if (!advice.isEmpty()) {
            object.insert(QStringLiteral("advice"), advice);
        }
        if (episode != nullptr) {
            object.insert(QStringLiteral("id"), episode->id);
            object.insert(QStringLiteral("contents_id"), episode->contentsId);
        }
        board_.Result(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), failure);
    }

    ProgressBoard& board_;  // safe from several threads
    const bool json_;
    std::atomic<bool> anyFailed_{false};
};

}  // namespace kanorive::record
