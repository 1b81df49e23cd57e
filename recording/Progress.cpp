/*
 * Draws one line for each running job as a block on the terminal, rewritten in place, and prints
 * results, warnings and listings. Start hands out a slot, Feed or Show updates it, and Finish
 * gives it up. With a live board, results wait in `results_` until Close, which must therefore
 * come last. The public methods take the mutex; Clear and Draw expect it to be held already.
 */
#include "recording/Progress.h"

#include <unistd.h>

#include <QJsonDocument>

#include "core/Translation.h"

namespace kanorive {

namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(200);

// A fraction above 1 shows as 100%. Long titles are cut to 50 characters, ellipsis included,
// because Draw counts one terminal row for each line.
QString LiveLine(const QString& title, double fraction, const QString& speed) {
    const int percent = int(std::min(fraction, 1.0) * 100);
    QString shown = PrintableText(title);
    if (shown.size() > 50) {
        shown = shown.left(49) + u'…';
    }
    return QStringLiteral("%1%  %2%3")
        .arg(percent, 3)
        .arg(shown, speed.isEmpty() ? QString() : u"  " + speed);
}

}  // namespace

// Control characters and line separators in a title could move the cursor or break the block. Each
// becomes one replacement character, so the length stays the same.
QString PrintableText(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            c = QChar(0xFFFD);
        }
    }
    return shown;
}

// The prefix is 12 characters long. A value that is no number, or is negative, gives none, and
// Feed then keeps the last fraction.
std::optional<qint64> ProgressMicros(const QByteArray& line) {
    if (!line.startsWith("out_time_us=")) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 micros = line.mid(12).toLongLong(&ok);
    return ok && micros >= 0 ? std::optional<qint64>(micros) : std::nullopt;
}

void PrintText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

ProgressBoard::ProgressBoard(bool live, bool quiet) : live_(live), quiet_(quiet) {}

// Takes the lowest free slot, so a number is the caller's only until Finish; after that another
// job may get it.
int ProgressBoard::Start(const QString& title) {
    std::lock_guard lock(mutex_);
    int slot = 0;
    while (slot < int(lines_.size()) && lines_[size_t(slot)].active) {
        ++slot;
    }
    if (slot == int(lines_.size())) {
        lines_.emplace_back();
    }
    lines_[size_t(slot)] = Line{true, title, 0, QString()};
    Draw(true);
    return slot;
}

void ProgressBoard::Feed(int slot, const QByteArray& line, int seconds) {
    if (!live_ || quiet_) {
        return;
    }
    std::lock_guard lock(mutex_);
    Line& entry = lines_.at(size_t(slot));
    // With 1800 seconds, "out_time_us=90000000" is 90 seconds, a fraction of 0.05.
    if (const std::optional<qint64> micros = ProgressMicros(line)) {
        entry.fraction = seconds > 0 ? double(*micros) / 1e6 / seconds : 0;
    } else if (line.startsWith("speed=")) {
        entry.speed = QString::fromLatin1(line.mid(6)).trimmed();
    } else if (line.startsWith("progress=")) {
        // ffmpeg ends each group of progress values with this key, so the redraw shows them
        // together.
        Draw(false);
    }
}

void ProgressBoard::Show(int slot, double fraction) {
    if (!live_ || quiet_) {
        return;
    }
    std::lock_guard lock(mutex_);
    lines_.at(size_t(slot)).fraction = fraction;
    Draw(false);
}

void ProgressBoard::Finish(int slot) {
    std::lock_guard lock(mutex_);
    // The entry stays in the list, since removing it would shift the slots other jobs hold.
    lines_.at(size_t(slot)).active = false;
    Draw(true);
}

void ProgressBoard::Result(const QString& line, bool failure) {
    if (quiet_ && !failure) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Printed now, the line would land inside the block and upset the row count.
    if (live_) {
        results_ << line;
    } else {
        PrintText(stdout, line + u'\n');
    }
}

void ProgressBoard::Failed(const QString& what, const QString& reason, const QString& advice) {
    Result(Text::tr("failed    %1: %2").arg(PrintableText(what), PrintableText(reason)), true);
    if (!advice.isEmpty()) {
        Result(QStringLiteral("          ") + PrintableText(advice), true);
    }
}

void ProgressBoard::Warn(const QString& text) {
    if (quiet_) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The block is wiped first so that the warning does not run into it, then redrawn below.
    // `text` is printed as given: titles need PrintableText beforehand.
    Clear();
    PrintText(stderr, QStringLiteral("kanorive-rec: ") + text + u'\n');
    Draw(true);
}

void ProgressBoard::Close() {
    std::lock_guard lock(mutex_);
    Clear();
    for (const QString& line : results_) {
        PrintText(stdout, line + u'\n');
    }
    results_.clear();
}

void ProgressBoard::Clear() {
    if (live_ && drawn_ > 0) {
        // The cursor rests just below the block, so going up `drawn_` rows reaches its first line,
        // and the rest of the screen is erased.
        PrintText(stdout, QStringLiteral("\x1b[%1A\r\x1b[J").arg(drawn_));
        drawn_ = 0;
    }
}

void ProgressBoard::Draw(bool force) {
    if (!live_ || quiet_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kDrawInterval) {
        return;
    }
    lastDraw_ = now;
    QString text;
    // Skipped at 0, because terminals take a move of 0 rows as 1.
    if (drawn_ > 0) {
        text += QStringLiteral("\x1b[%1A").arg(drawn_);
    }
    int count = 0;
    for (const Line& line : lines_) {
        if (line.active) {
            text += u"\r\x1b[2K" + LiveLine(line.title, line.fraction, line.speed) + u'\n';
            ++count;
        }
    }
    // Erases rows left over when the block shrinks, as from three jobs to two.
    text += QStringLiteral("\r\x1b[J");
    drawn_ = count;
    PrintText(stdout, text);
}

void PrintJson(const QJsonArray& array) {
    PrintText(stdout, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
}

// PrintableText also replaces tabs and newlines, so a field cannot add a column or a row.
void PrintLines(const QStringList& fields) {
    QStringList shown;
    for (const QString& field : fields) {
        shown << PrintableText(field);
    }
    PrintText(stdout, shown.join(u'\t') + u'\n');
}

}  // namespace kanorive
