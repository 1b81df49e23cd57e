#include "catalogue/BroadcastKey.h"

#include <QRegularExpression>
#include <QStringList>

namespace kanorive {
namespace {

// The parts' forms: a service ("r1", "r3"), an area key ("130") and a date id of digits.
const QString kService = QStringLiteral("[a-z][a-z0-9]{0,7}");
const QString kArea = QStringLiteral("[0-9]{1,6}");
const QString kDateId = QStringLiteral("[0-9]{6,20}");

QString EventKey(const QString& id) {
    static const QRegularExpression kEventId(u'^' + kService + u'-' + kArea + u'-' + kDateId + u'$');
    return kEventId.match(id).hasMatch() ? id : QString();
}

// The last "<service>,<area>" field followed by a date id.
QString ContentKey(const QString& id) {
    static const QRegularExpression kServiceArea(u"^(" + kService + u"),(" + kArea + u")$");
    static const QRegularExpression kDate(u'^' + kDateId + u'$');
    const QStringList fields = id.split(u';');
    for (qsizetype i = fields.size() - 2; i >= 1; --i) {
        const QRegularExpressionMatch where = kServiceArea.match(fields.at(i).trimmed());
        const QString date = fields.at(i + 1).trimmed();
        if (where.hasMatch() && kDate.match(date).hasMatch()) {
            return where.captured(1) + u'-' + where.captured(2) + u'-' + date;
        }
    }
    return {};
}

}  // namespace

QString BroadcastKey(const QString& id) {
    const QString lower = id.trimmed().toLower();
    if (lower.contains(u';')) {
        return ContentKey(lower);
    }
    return EventKey(lower);
}

}  // namespace kanorive
