#include "commands/FollowOperands.h"

#include "catalogue/Addresses.h"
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

FollowList LoadedFollowList() {
    FollowList list(DefaultFollowListPath());
    list.Load();
    for (const FollowProblem& problem : list.Problems()) {
        WarnOnStderr(QStringLiteral("%1:%2: %3").arg(list.Path()).arg(problem.line).arg(problem.why));
    }
    return list;
}

}  // namespace kanorive
