#include "commands/FollowOperands.h"

#include <algorithm>

#include "catalogue/Addresses.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/Service.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

QString ListedForm(const QString& operand) {
    const QString text = operand.trimmed();
    if (const std::optional<FollowId> id = ReadFollowId(text); id && id->kind == FollowId::Kind::Series) {
        return id->Text();
    }
    try {
        const CornerRef corner = ReadCornerRef(text);
        if (const std::optional<FollowId> id = ReadFollowId(CornerRefText(corner))) {
            return id->Text();
        }
    } catch (const CornerFormError&) {
    }
    throw UsageError(Text::tr("\"%1\" is neither a corner (SITE/CORNER, such as PMMJ59J6N2/01, or its "
                              "page's address) nor a 10-character series id")
                         .arg(PrintableText(operand)));
}

}  // namespace

void TakeFollowOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given,
                        const QString& usage) {
    if (operands.isEmpty() || given.recordOnly || given.count > 0) {
        throw UsageError(usage);
    }
    for (const QString& operand : operands) {
        options.followIds << ListedForm(operand);
    }
}

void TakeFollowed(RecorderOptions& options) {
    if (!options.followed) {
        return;
    }
    std::vector<FollowEntry> entries;
    try {
        entries = LoadedFollowList().Entries();
    } catch (const Error& e) {
        throw UsageError(Text::tr("Cannot use the follow list: %1").arg(e.Message()));
    }
    for (const FollowEntry& entry : entries) {
        if (!options.followedSeries.contains(entry.id.siteId)) {
            options.followedSeries << entry.id.siteId;
        }
        if (entry.id.kind != FollowId::Kind::Corner) {
            continue;
        }
        const bool named =
            std::any_of(options.seriesList.begin(), options.seriesList.end(), [&](const CornerRef& ref) {
                return ref.SiteId == entry.id.siteId && ref.CornerSiteId == entry.id.cornerSiteId;
            });
        if (!named) {
            options.seriesList.push_back({entry.id.siteId, entry.id.cornerSiteId});
        }
    }
}

FollowList LoadedFollowList() {
    FollowList list(DefaultFollowListPath());
    list.Load();
    for (const FollowProblem& problem : list.Problems()) {
        WarnOnStderr(QStringLiteral("%1:%2: %3").arg(list.Path()).arg(problem.line).arg(problem.why));
    }
    return list;
}

}  // namespace kanorive
