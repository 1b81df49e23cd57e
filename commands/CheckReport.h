#pragma once

// What the lines of `kanorive-rec check` share: the report they print to, how a line quotes what it found,
// and the members of a catalogue record as the reader takes them.

#include <cstdio>
#include <map>
#include <utility>

#include <QString>

#include "json/JsonIterator.h"
#include "recording/Progress.h"

namespace kanorive::check {

constexpr qsizetype kQuotedLength = 80;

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

inline QString Quoted(const QString& text) {
    return u'"' + (text.size() > kQuotedLength ? QString(text.left(kQuotedLength) + u'…') : text) + u'"';
}

struct Member {
    TJsonToken type = TJsonToken::None;
    QString text;  // a string's text or a number's digits, as the reader takes them
};

using Members = std::map<QString, Member>;

// The members from the iterator's next step to the end of their object; the last of a name wins, as it does
// for the reader.
inline Members ReadMembers(JsonIterator& it) {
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

}  // namespace kanorive::check
