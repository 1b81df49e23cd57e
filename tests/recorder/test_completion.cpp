// kanorive-rec's bash completion, run by a real bash as a user's Tab would run it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "support/CaseName.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;

// What the completion offers for `line`, the words typed so far (a blank at its end starts a new word).
QStringList Offered(const QString& line) {
    // Loads the completion into bash, fills in the variables that bash would set on Tab, calls the
    // completion function and reads back COMPREPLY, one offer to a line. The cases compare that
    // list, order included, with what should be offered. The last test takes the option names from
    // the program's own --help and looks for them among the offers of the listed commands.
    const QString script =
        uR"(source "$1"
read -ra COMP_WORDS <<<"$2"
[[ $2 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_kanorive_rec
printf '%s\n' "${COMPREPLY[@]}")"_s;
    QProcess bash;
    // The arguments after the script become $0, $1 and $2. Splitting drops a blank at the end, so
    // the script adds an empty word for it: "kanorive-rec live " gives three words and a
    // COMP_CWORD of 2.
    bash.start(u"bash"_s, {u"-c"_s, script, u"bash"_s,
                           QStringLiteral(KANORIVE_SOURCE_DIR "/data/completion/kanorive-rec"), line});
    EXPECT_TRUE(bash.waitForFinished(10000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // With no offers printf still prints one newline; skipping empty parts turns that into the
    // empty list.
    return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

struct CompletionCase {
    const char* name;
    QString line;
    QStringList offered;
};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, OffersWhatTheCommandTakesThere) {
    EXPECT_EQ(Offered(GetParam().line), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(
        CompletionCase{"Commands",
                       u"kanorive-rec "_s,
                       {u"search"_s, u"series"_s, u"episodes"_s, u"record"_s, u"check"_s, u"live"_s,
                        u"serve"_s, u"follow"_s, u"unfollow"_s, u"following"_s, u"--help"_s, u"--version"_s}},
        CompletionCase{"CommandAfterAnOptionAndItsValue", u"kanorive-rec -o out rec"_s, {u"record"_s}},
        CompletionCase{"OptionOfTheCommand", u"kanorive-rec record --ne"_s, {u"--newest"_s}},
        CompletionCase{"NoRecordOptionForSearch", u"kanorive-rec search --n"_s, {}},
        CompletionCase{"NothingForAValue", u"kanorive-rec record --newest "_s, {}},
        CompletionCase{"Station", u"kanorive-rec live record F"_s, {u"FM"_s}},
        CompletionCase{"WhatLiveDoes", u"kanorive-rec live "_s, {u"play"_s, u"record"_s, u"watch"_s}},
        CompletionCase{"NoStationToWatch", u"kanorive-rec live watch F"_s, {}}),
    test::CaseName());

// An option added to --help and forgotten here would never be offered.
TEST(CompletionOptions, CoverEveryOptionTheHelpNames) {
    QProcess help;
    help.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), {u"--help"_s});
    ASSERT_TRUE(help.waitForFinished(10000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    QSet<QString> named;
    // The lookbehind refuses a dash inside a word, so "kanorive-rec" does not yield an option
    // "-rec".
    static const QRegularExpression kOption(u"(?<![\\w-])(--?[a-z][a-z-]*)"_s);
    for (auto match = kOption.globalMatch(text); match.hasNext();) {
        named.insert(match.next().captured(1));
    }
    // Had the pattern found nothing, no option could be missing and the test would pass without
    // checking anything.
    ASSERT_GT(named.size(), 20);
    QSet<QString> offered;
    for (const QString& command : {u"search"_s, u"series"_s, u"episodes"_s, u"record"_s, u"check"_s,
                                   u"live"_s, u"serve"_s, u"following"_s}) {
        // The lone dash asks for options, and an option is covered if at least one command offers
        // it.
        for (const QString& option : Offered(u"kanorive-rec "_s + command + u" -"_s)) {
            offered.insert(option);
        }
    }
    const QSet<QString> missing = named - offered;
    EXPECT_TRUE(missing.isEmpty()) << QStringList(missing.begin(), missing.end()).join(u' ').toStdString();
}

}  // namespace
}  // namespace kanorive
