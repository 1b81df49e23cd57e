#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace kanorive {

// Text from the catalogue made harmless for a terminal: control characters (which could move the cursor or
// change colours) become U+FFFD.
QString PrintableText(const QString& text);

// What the recorder prints while recordings run. On a terminal, one live line per running recording, redrawn
// in place, and the result lines at the end; otherwise each result line as soon as it is known. Quiet prints
// failures only: no live lines, no warnings. Safe to use from several threads.
class ProgressBoard {
public:
    ProgressBoard(bool live, bool quiet);

    // A running recording's line; answers its slot.
    int Start(const QString& title);
    // One line of ffmpeg's -progress output for the recording in `slot`, whose programme lasts `seconds`.
    void Feed(int slot, const QByteArray& line, int seconds);
    // How much of the recording in `slot` is done, from 0 to 1, when ffmpeg is not the one to say.
    void Show(int slot, double fraction);
    void Finish(int slot);

    void Result(const QString& line, bool failure);
    // "failed    <what>: <reason>", and below it the reason in plain words when there is `advice`.
    void Failed(const QString& what, const QString& reason, const QString& advice);
    void Warn(const QString& text);
    // On a terminal: the live lines cleared and every result line printed.
    void Close();

private:
    struct Line {
        bool active = false;
        QString title;
        double fraction = 0;
        QString speed;
    };
    void Draw(bool force);
    void Clear();

    const bool live_;
    const bool quiet_;
    std::mutex mutex_;
    std::vector<Line> lines_;
    int drawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_;
    QStringList results_;
};

// The output time of one line of ffmpeg's -progress output ("out_time_us=..."), in microseconds.
std::optional<qint64> ProgressMicros(const QByteArray& line);

// A JSON array on standard output, indented.
void PrintJson(const QJsonArray& array);

// One line of tab-separated fields on standard output, each made printable.
void PrintLines(const QStringList& fields);

// Writes UTF-8 text to a stream at once.
void PrintText(std::FILE* stream, const QString& text);

}  // namespace kanorive
