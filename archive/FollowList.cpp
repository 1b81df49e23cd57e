/*
 * Keeps the follow list as its raw lines and derives entries and problems from them. Load, Add and
 * Remove change lines_ and then call Parse, which rebuilds both lists from nothing, so line
 * numbers and duplicates fit the changed lines. The file stays as it was until Save writes the
 * lines back, comments and problem lines included.
 */
#include "archive/FollowList.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/Errors.h"
#include "core/LocalFiles.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

// The id and the rest of a line, split at the first blank.
std::pair<QString, QString> SplitLine(const QString& line) {
    const QString trimmed = line.trimmed();
    // Any whitespace ends the id: "ab/01  News" gives "ab/01" and "News", the extra blank trimmed
    // away.
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (blank < 0) {
        return {trimmed, {}};
    }
    return {trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}

// A line break left in a title would start a second line in the file, which the next Load would
// read as an entry or a problem.
QString OneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f') {
            c = u' ';
        }
    }
    return line.trimmed();
}

}  // namespace

QString DefaultFollowListPath() {
    return XdgBaseDir("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/kanorive/follow.txt");
}

QString FollowId::Text() const {
    return kind == Kind::Series ? siteId : siteId + u'/' + cornerSiteId;
}

std::optional<FollowId> ReadFollowId(const QString& text) {
    // The slash decides: "ab/01" is a corner, "ABCDE12345" a series, and "ABCDE1234", one
    // character short, is neither.
    static const QRegularExpression kCorner(QStringLiteral("^([A-Za-z0-9_-]{1,32})/([A-Za-z0-9_-]{1,32})$"));
    static const QRegularExpression kSeries(QStringLiteral("^[A-Za-z0-9]{10}$"));
    if (const QRegularExpressionMatch corner = kCorner.match(text); corner.hasMatch()) {
        return FollowId{FollowId::Kind::Corner, corner.captured(1), corner.captured(2)};
    }
    if (kSeries.match(text).hasMatch()) {
        return FollowId{FollowId::Kind::Series, text, {}};
    }
    return std::nullopt;
}

FollowList::FollowList(QString path) : path_(std::move(path)) {}

void FollowList::Load() {
    lines_.clear();
    if (QFileInfo(path_).exists()) {
        lines_ = ReadKeywordFile(path_);
    }
    Parse();
}

// References to elements of Entries() and Problems() do not survive this: the elements are made
// anew.
void FollowList::Parse() {
    entries_.clear();
    problems_.clear();
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString& line = lines_.at(i);
        const int number = int(i + 1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) {
            continue;
        }
        const auto [text, title] = SplitLine(line);
        const std::optional<FollowId> id = ReadFollowId(text);
        if (!id) {
            problems_.push_back(
                {number, line,
                 Text::tr("\"%1\" is neither SITE/CORNER nor a 10-character series id").arg(text)});
            continue;
        }
        // The first line of an id becomes the entry and later ones are problems, so before->line
        // is the number of that first line.
        const auto before = std::find_if(entries_.begin(), entries_.end(),
                                         [&](const FollowEntry& entry) { return entry.id == *id; });
        if (before != entries_.end()) {
            problems_.push_back(
                {number, line,
                 Text::tr("%1 is followed on line %2 already").arg(id->Text()).arg(before->line)});
            continue;
        }
        entries_.push_back({*id, title, number});
    }
}

bool FollowList::Contains(const FollowId& id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const FollowEntry& entry) { return entry.id == id; });
}

bool FollowList::Add(const FollowId& id, const QString& title) {
    if (Contains(id)) {
        return false;
    }
    const QString name = OneLine(title);
    // Written as Parse reads it back: the id, one blank, the title; an empty title leaves no blank
    // behind.
    lines_ << (name.isEmpty() ? id.Text() : id.Text() + u' ' + name);
    Parse();
    return true;
}

bool FollowList::Remove(const FollowId& id) {
    const qsizetype before = lines_.size();
    // A line without a readable id gives an empty optional, which equals no id, so comments and
    // problem lines of that sort stay. Repeated lines of the id go too; otherwise the next one
    // would become the entry.
    lines_.removeIf([&](const QString& line) { return ReadFollowId(SplitLine(line).first) == id; });
    Parse();
    return lines_.size() != before;
}

void FollowList::Save() const {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw Error(Text::tr("Cannot make the folder of the follow list \"%1\"").arg(folder));
    }
    QString text;
    for (const QString& line : lines_) {
        text += line + u'\n';
    }
    QSaveFile file(path_);
    // Unbuffered: a buffered write that fails only when flushed (a full disk) is not seen by commit(), which
    // would then put the cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw Error(Text::tr("Cannot write the follow list \"%1\": %2").arg(path_, file.errorString()));
    }
    const QByteArray bytes = text.toUtf8();
    // commit is reached only when all bytes were written without an error; otherwise the temporary
    // file is dropped with the QSaveFile and the old list stays.
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError || !file.commit()) {
        throw Error(Text::tr("Cannot write the follow list \"%1\": %2").arg(path_, file.errorString()));
    }
}

}  // namespace kanorive
