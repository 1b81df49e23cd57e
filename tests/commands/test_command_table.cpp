// The table of commands against what is written elsewhere about it: the bash completion offers each
// command's options and no other, and the man pages' synopses name every option the command takes and no
// other.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QFile>
#include <QRegularExpression>

#include "cli/Command.h"
#include "commands/Commands.h"

namespace kanorive {
namespace {

using namespace Qt::StringLiterals;
using OptionSets = std::map<QString, std::set<QString>>;

// KANORIVE_SOURCE_DIR has to be a string literal, as it is joined to the slash before compiling. A
// file that does not open fails the test without stopping it, and the caller goes on with empty
// text.
QString SourceFile(const QString& path) {
    QFile file(QStringLiteral(KANORIVE_SOURCE_DIR "/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The options of the table by command, "live play" and the like apart, or with `byName` by first word.
OptionSets TableOptions(bool byName) {
    OptionSets sets;
    for (const Command* command : AllCommands()) {
        // The action "play" of "live" gets the key "live play", or just "live" with `byName`. A
        // command without an action has its name as the key either way.
        const QString key =
            byName || command->action.isEmpty() ? command->name : command->name + u' ' + command->action;
        // Commands that share a key have their options merged. A command without options still
        // gets an empty set here, which the tests need when they compare the number of entries.
        sets[key].insert(command->options.begin(), command->options.end());
    }
    return sets;
}

// The completion's `[command]="options"` lines.
OptionSets CompletionOptions() {
    // The quoted part may run over several lines, since only a quote ends it; hence the split at
    // any white space below.
    static const QRegularExpression kEntry(u"\\[([a-z]+)\\]=\"([^\"]*)\""_s);
    OptionSets sets;
    const QString script = SourceFile(u"data/completion/kanorive-rec"_s);
    for (auto match = kEntry.globalMatch(script); match.hasNext();) {
        const QRegularExpressionMatch entry = match.next();
        const QStringList words = entry.captured(2).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        sets[entry.captured(1)] = std::set<QString>(words.begin(), words.end());
    }
    return sets;
}

// The options each synopsis line of a man page names, by the command it starts with.
OptionSets SynopsisOptions(const QString& page) {
    const QString text = SourceFile(page);
    // The synopsis is the second section, after the name.
    const qsizetype start = text.indexOf(u"\n.SH "_s, text.indexOf(u"\n.SH "_s) + 1);
    // Both positions are those of the newline before a heading. Adding 1 moves the search past the
    // heading just found, which would otherwise be found again.
    const qsizetype end = text.indexOf(u"\n.SH "_s, start + 1);
    // One or two words in lower case, so that the capture has the form of the keys of
    // TableOptions(false). A block without such a line is passed over.
    static const QRegularExpression kCommand(u"^\\.B kanorive-rec ([a-z]+(?: [a-z]+)?)\\s*$"_s,
                                             QRegularExpression::MultilineOption);
    // The lookbehind keeps a hyphen within a word from starting an option: "--dry-run" is taken
    // whole, and "dry-run" gives nothing.
    static const QRegularExpression kOption(u"(?<![\\w-])(--?[a-z][a-z-]*)"_s);
    OptionSets sets;
    for (const QString& block : text.mid(start, end - start).split(u"\n.br\n"_s)) {
        const QRegularExpressionMatch command = kCommand.match(block);
        if (!command.hasMatch()) {
            continue;
        }
        // Several synopsis blocks of one command add to the same set, and a command shown without
        // options still counts as named.
        std::set<QString>& options = sets[command.captured(1)];
        // The man page's source writes a hyphen as "\-", so "\-\-dry\-run" must become "--dry-run"
        // before kOption can match it.
        const QString plain = block.mid(command.capturedEnd()).replace(u"\\-"_s, u"-"_s);
        for (auto match = kOption.globalMatch(plain); match.hasNext();) {
            options.insert(match.next().captured(1));
        }
    }
    return sets;
}

// A set is in sorted order, so equal sets give equal text, and a failed comparison prints both
// lists whole.
QString Joined(const std::set<QString>& words) {
    return QStringList(words.begin(), words.end()).join(u' ');
}

TEST(CommandTable, TheCompletionOffersEachCommandTheOptionsOfItsTable) {
    const OptionSets table = TableOptions(true);
    const OptionSets completion = CompletionOptions();
    // With equal sizes and every name of the table found below, the completion can have no entry
    // for a command the table lacks.
    ASSERT_EQ(completion.size(), table.size());
    for (const auto& [name, options] : table) {
        ASSERT_TRUE(completion.count(name)) << name.toStdString();
        EXPECT_EQ(Joined(completion.at(name)), Joined(options)) << name.toStdString();
    }
}

TEST(CommandTable, TheManPagesSynopsesNameEveryCommandWithEveryOptionItTakesAndNoOther) {
    const OptionSets table = TableOptions(false);
    for (const QString& page : {u"recorder/kanorive-rec.1"_s, u"recorder/kanorive-rec.ja.1"_s}) {
        const OptionSets synopsis = SynopsisOptions(page);
        for (const auto& [command, options] : table) {
            // This has to stop the test, since at() below throws for a command that the synopsis
            // does not name.
            ASSERT_TRUE(synopsis.count(command)) << page.toStdString() << ": " << command.toStdString();
            for (const QString& option : synopsis.at(command)) {
                EXPECT_TRUE(options.count(option)) << page.toStdString() << ": " << command.toStdString()
                                                   << " takes no " << option.toStdString();
            }
            for (const QString& option : options) {
                EXPECT_TRUE(synopsis.at(command).count(option))
                    << page.toStdString() << ": the synopsis of " << command.toStdString() << " lacks "
                    << option.toStdString();
            }
        }
        EXPECT_EQ(synopsis.size(), table.size()) << page.toStdString();
    }
}

TEST(CommandTable, EachCommandHasItsUsageLinesAndARun) {
    std::set<QString> seen;
    for (const Command* command : AllCommands()) {
        // The name and action together must be unique: the insertion below reports false for a
        // second command with the same pair.
        const QString key = command->name + u' ' + command->action;
        EXPECT_TRUE(seen.insert(key).second) << key.toStdString();
        EXPECT_TRUE(command->usage.startsWith(u"  kanorive-rec "_s + command->name)) << key.toStdString();
        EXPECT_TRUE(command->usage.endsWith(u'\n')) << key.toStdString();
        EXPECT_NE(command->take, nullptr) << key.toStdString();
        // Adding the two comparisons gives 0 only when neither function is set; one or both will
        // do.
        EXPECT_NE((command->run != nullptr) + (command->runAlone != nullptr), 0) << key.toStdString();
    }
}

}  // namespace
}  // namespace kanorive
