/*
 * Turns the program's arguments, and the configuration file's lines where the command reads them,
 * into RecorderOptions, and builds the --help text. ParseCommandLine reads the arguments once to
 * learn the command and whether the file applies, then reads the file's lines and the arguments
 * again as one list, so that what was typed comes last. ArgumentReader hands out the words,
 * ReadOption stores each option, and TakeOperands makes the checks that need the whole picture
 * before the command's own `take` gets its operands. Mistakes leave as UsageError; those in the
 * file carry its path and line.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "archive/Archive.h"
#include "cli/Command.h"
#include "core/Errors.h"
#include "core/LocalFiles.h"
#include "core/Translation.h"
#include "recording/NameTemplate.h"
#include "recording/UsageError.h"

namespace kanorive {

namespace {

constexpr int kMaxRetries = 100;

// Both limits are allowed values. An empty text, trailing letters and a number too large for int
// all leave `ok` false and end in the same message.
int ReadCount(const QString& option, const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        // The user's text is filled in last, so a "%2" typed in it is not taken for a place still
        // to be filled.
        throw UsageError(Text::tr("%1 takes a whole number from %2 to %3, not \"%4\"")
                             .arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    }
    return value;
}

QDate ReadDay(const QString& option, const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The length check keeps out text after the day, such as a time, which Qt's ISO reading can
    // accept.
    if (text.size() != 10 || !day.isValid()) {
        throw UsageError(Text::tr("%1 takes a day as YYYY-MM-DD, not \"%2\"").arg(option, text));
    }
    return day;
}

// Walks the arguments, splitting "--option=value" and handing out option values.
class ArgumentReader {
public:
    // Keeps a reference, not a copy: the list must outlive the reader, so do not pass a temporary.
    explicit ArgumentReader(const QStringList& arguments) : arguments_(arguments) {}

    // A value split off its option and not yet handed out counts as something left; ConfigLine
    // relies on this to catch "--help=x".
    bool AtEnd() const { return index_ >= arguments_.size() && !pendingValue_; }

    // The next argument; for "--name=value" the name, keeping the value for Value().
    QString Take() {
        QString argument = arguments_.at(index_++);
        pendingValue_.reset();
        const qsizetype equals = argument.indexOf(u'=');
        // Only long options are split, at their first "=": "--name=a=b" gives "--name" and the
        // value "a=b", while "-j=3" stays whole and ends as an unknown option. `equals > 2`
        // demands at least one letter between the dashes and the sign. "--area=" keeps an empty
        // value, which is not the same as none.
        if (argument.startsWith(QStringLiteral("--")) && equals > 2) {
            pendingValue_ = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        return argument;
    }

    // The value after "=" comes first, else the next word is used up, even one that starts with a
    // dash: "--name -x" gives "-x".
    QString Value(const QString& option) {
        if (pendingValue_) {
            QString value = *pendingValue_;
            pendingValue_.reset();
            return value;
        }
        if (index_ >= arguments_.size()) {
            throw UsageError(Text::tr("%1 needs a value").arg(option));
        }
        return arguments_.at(index_++);
    }

    // To be called for an option that takes no value, before the next Take, which forgets the
    // pending value.
    void RefuseValue(const QString& option) {
        if (pendingValue_) {
            throw UsageError(Text::tr("%1 takes no value").arg(option));
        }
    }

private:
    const QStringList& arguments_;
    qsizetype index_ = 0;
    std::optional<QString> pendingValue_;
};

}  // namespace

namespace {

// The first words of the table's commands, each once, in its order: "search, series, ...".
QString CommandNames(const CommandTable& commands) {
    // A name with several actions has several entries in the table, hence the check for repeats.
    QStringList names;
    for (const Command* command : commands) {
        if (!names.contains(command->name)) {
            names << command->name;
        }
    }
    return names.join(QStringLiteral(", "));
}

// Checks the first word only. The action is settled later by Chosen, once all the operands are
// known, since options may stand between the name and the action.
void TakeCommandName(const QString& name, const CommandTable& commands, RecorderOptions& options) {
    if (std::none_of(commands.begin(), commands.end(),
                     [&](const Command* command) { return command->name == name; })) {
        throw UsageError(Text::tr("Unknown command \"%1\"; the commands are %2 (see --help)")
                             .arg(name, CommandNames(commands)));
    }
    options.command = RecorderCommand::Named;
    options.commandName = name;
}

// Reads one option that takes a value into `options`; false when `option` is none of those.
bool ReadValueOption(const QString& option, ArgumentReader& in, RecorderOptions& options) {
    if (option == u"--series") {
        const QString value = in.Value(option);
        try {
            // Corners add up over repeated --series, those of the configuration file included. The
            // other options here hold one value, and the last one read wins.
            options.seriesList.push_back(ReadCornerRef(value));
        } catch (const CornerFormError& e) {
            // A site id alone is a likely slip, so it gets a message of its own: "J8792PY43V" is
            // answered with "J8792PY43V/01" as the form to follow.
            if (IsWellFormedCatalogueId(value)) {
                throw UsageError(
                    Text::tr("--series \"%1\" lacks the corner id: give SITE_ID/CORNER_ID, such as %2/01")
                        .arg(value, value));
            }
            throw UsageError(QStringLiteral("--series: ") + e.Message());
        }
    } else if (option == u"--area") {
        options.area = in.Value(option);
    } else if (option == u"--programme") {
        options.programme = in.Value(option);
        // An empty regular expression would match every programme.
        if (options.programme.isEmpty()) {
            throw UsageError(Text::tr("--programme needs a regular expression"));
        }
    } else if (option == u"--for") {
        options.forSeconds = ReadDuration(option, in.Value(option));
    } else if (option == u"--delay") {
        options.delaySeconds = ReadCount(option, in.Value(option), 0, 600);
    } else if (option == u"--margin") {
        options.marginSeconds = ReadCount(option, in.Value(option), 0, 600);
    } else if (option == u"--listen") {
        options.listen = in.Value(option);
    } else if (option == u"--feed-items") {
        // The lowest value is 1 because TakeOperands reads feedItems above 0 as "the option was
        // given"; --newest below starts at 1 for the same reason.
        options.feedItems = ReadCount(option, in.Value(option), 1, kMaxFeedItems);
    } else if (option == u"--keywords-file") {
        options.keywordsFile = in.Value(option);
    } else if (option == u"-o" || option == u"--output-dir") {
        options.outputDir = in.Value(option);
        if (options.outputDir.isEmpty()) {
            throw UsageError(Text::tr("%1 needs a folder").arg(option));
        }
    } else if (option == u"--name") {
        options.nameTemplate = in.Value(option);
    } else if (option == u"--archive") {
        options.archivePath = in.Value(option);
        // An empty path would look to TakeOperands like an --archive that was not given.
        if (options.archivePath.isEmpty()) {
            throw UsageError(Text::tr("--archive needs a file; --no-archive keeps none"));
        }
    } else if (option == u"-j" || option == u"--jobs") {
        options.jobs = ReadCount(option, in.Value(option), 1, kMaxJobs);
    } else if (option == u"--retries") {
        options.retries = ReadCount(option, in.Value(option), 0, kMaxRetries);
    } else if (option == u"--segments-at-once") {
        // Unlike --jobs this may be 0, which leaves the fetching to ffmpeg.
        options.segmentsAtOnce = ReadCount(option, in.Value(option), 0, kMaxSegmentsAtOnce);
    } else if (option == u"--newest") {
        options.newest = ReadCount(option, in.Value(option), 1, kMaxNewest);
    } else if (option == u"--since") {
        options.since = ReadDay(option, in.Value(option));
    } else if (option == u"--genre") {
        options.genre = in.Value(option);
    } else if (option == u"--kana") {
        options.kana = in.Value(option);
    } else if (option == u"--date") {
        options.onairDate = ReadDay(option, in.Value(option));
    } else {
        // Nothing has been taken from the reader yet, so ReadSwitch can still see and refuse a
        // value joined with "=".
        return false;
    }
    return true;
}

// Sets the switch `option`, which takes no value; throws UsageError for an option there is not.
void ReadSwitch(const QString& option, ArgumentReader& in, RecorderOptions& options) {
    {
        // Short and long names point to the same member. The array's size is written out and must
        // grow with each new entry.
        const std::array<std::pair<QStringView, bool RecorderOptions::*>, 15> switches{{
            {u"--json", &RecorderOptions::json},
            {u"--no-archive", &RecorderOptions::noArchive},
            {u"--dry-run", &RecorderOptions::dryRun},
            {u"--no-wait", &RecorderOptions::noWait},
            {u"--quiet", &RecorderOptions::quiet},
            {u"-q", &RecorderOptions::quiet},
            {u"--verbose", &RecorderOptions::verbose},
            {u"-v", &RecorderOptions::verbose},
            {u"--until-end", &RecorderOptions::untilEnd},
            {u"--ignore-config", &RecorderOptions::ignoreConfig},
            {u"--skip-reruns", &RecorderOptions::skipReruns},
            {u"--keep-partial", &RecorderOptions::keepPartial},
            {u"--genres", &RecorderOptions::genres},
            {u"--followed", &RecorderOptions::followed},
            {u"--prefer-catchup", &RecorderOptions::preferCatchup},
        }};
        const auto found = std::find_if(switches.begin(), switches.end(),
                                        [&](const auto& entry) { return entry.first == option; });
        if (found == switches.end()) {
            throw UsageError(Text::tr("Unknown option \"%1\" (see --help)").arg(option));
        }
        // Comes after the search, so that "--nosuch=1" is told as unknown and not as an option
        // that takes no value.
        in.RefuseValue(option);
        // A switch can only be turned on, and no later word turns it off. WithoutOverridden
        // therefore has to drop a configured --quiet before --verbose from the command line can
        // take its place.
        options.*(found->second) = true;
    }
}

// Reads one option (and its value) into `options`; false for --help and --version, which end the reading.
bool ReadOption(const QString& option, ArgumentReader& in, RecorderOptions& options) {
    // Reading stops here: mistakes in the words before --help are still reported, those after it
    // are not looked at.
    if (option == u"-h" || option == u"--help") {
        options.command = RecorderCommand::Help;
        return false;
    }
    if (option == u"--version") {
        options.command = RecorderCommand::Version;
        return false;
    }
    // The options with values are tried first; ReadSwitch is the last resort and the one that
    // throws for an unknown option.
    if (!ReadValueOption(option, in, options)) {
        ReadSwitch(option, in, options);
    }
    return true;
}

// The command of the table that the name and the first operand name, and the operands left for it: a
// command with an action ("live play") when the first operand is its action, else the command itself.
std::pair<const Command*, QStringList> Chosen(const RecorderOptions& options, const QStringList& positional,
                                              const CommandTable& commands) {
    // The entry without an action is only remembered, as an entry whose action matches may still
    // follow and goes before it wherever it stands in the table.
    const Command* itself = nullptr;
    for (const Command* command : commands) {
        if (command->name != options.commandName) {
            continue;
        }
        if (command->action.isEmpty()) {
            itself = command;
        } else if (!positional.isEmpty() && positional.first() == command->action) {
            // The action is cut from the operands: "live play R1" gives the entry of "live play"
            // and the operands {"R1"}.
            return {command, positional.mid(1)};
        }
    }
    // "live" alone, or with a first operand that is no action, comes here with its operands whole.
    // The table must therefore hold an entry without an action for each name, since TakeOperands
    // uses the result without a null check.
    return {itself, positional};
}

// Checks that the command was given what it takes, and takes its operands.
void TakeOperands(RecorderOptions& options, const QStringList& positional, int optionsGiven,
                  const CommandTable& commands) {
    // These three checks need only the command's name and come before the check for a missing
    // command, so "--listen" with its value and no command is answered with the message about
    // --listen.
    if (!options.listen.isEmpty() && options.commandName != u"serve") {
        throw UsageError(Text::tr("--listen is an option of serve"));
    }
    if (options.feedItems > 0 && options.commandName != u"serve") {
        throw UsageError(Text::tr("--feed-items is an option of serve"));
    }
    if (options.skipReruns && options.commandName != u"record") {
        throw UsageError(Text::tr("--skip-reruns is an option of record"));
    }
    GivenOptions given;
    // Counts the configuration file's options too when they were read in, and an option given
    // twice counts twice.
    given.count = optionsGiven;
    // Judged by values that differ from the defaults, not by the words typed: "-o ." is counted in
    // `count` but leaves recordOnly false. An option added for record alone needs its own term
    // here.
    given.recordOnly = !options.seriesList.empty() || !options.keywordsFile.isEmpty() ||
                       options.outputDir != u"." || !options.archivePath.isEmpty() || options.noArchive ||
                       options.dryRun || options.noWait ||
                       options.nameTemplate != QString::fromUtf8(kDefaultNameTemplate) ||
                       options.newest > 0 || options.since.isValid();
    if (options.command != RecorderCommand::Named) {
        throw UsageError(
            Text::tr("No command given; the commands are %1 (see --help)").arg(CommandNames(commands)));
    }
    const auto [command, operands] = Chosen(options, positional, commands);
    // Points at the table's own entry, so the table's commands must outlive the options.
    options.chosen = command;
    // Goes by the chosen entry: "watch" counts only as the first operand after "live". The next
    // two checks need this and so wait until the command is chosen.
    const bool watch = options.commandName == u"live" && command->action == u"watch";
    if (options.followed && !watch && options.commandName != u"record") {
        throw UsageError(Text::tr("--followed is an option of record and live watch"));
    }
    if (options.preferCatchup && !watch) {
        throw UsageError(Text::tr("--prefer-catchup is an option of live watch"));
    }
    // The units name their keywords file whether or not the user made one: one who only follows series has
    // none, and that is no error.
    if (options.followed && !options.keywordsFile.isEmpty() && !QFileInfo::exists(options.keywordsFile)) {
        // recordOnly was worked out above and still counts the option. Without --followed the name
        // of a missing file is kept.
        options.keywordsFile.clear();
    }
    // Comes last, so the command sees options that have passed the checks above and operands
    // without its action.
    command->take(options, operands, given);
}

// One line of the configuration file as the arguments it stands for: an option and, after blanks, its value,
// which may be quoted and may start with ~/. The option must be one that record takes.
QStringList ConfigLine(const QString& line) {
    // The first blank ends the option, so a value with blanks in it has to follow a blank and not
    // "=".
    const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString option = blank < 0 ? line : line.left(blank);
    QString value = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    // "-" and "--" are refused because the lines are read ahead of the command line: "-" would be
    // taken for the command's name, and "--" would turn every word after it into an operand.
    if (!option.startsWith(u'-') || option == u"-" || option == u"--") {
        throw UsageError(Text::tr("\"%1\" is not an option; the file holds one option a line, such as "
                                  "--jobs 3")
                             .arg(option));
    }
    // ReadAll would stop at such a line and never reach the command typed.
    if (option == u"-h" || option == u"--help" || option == u"--version") {
        throw UsageError(Text::tr("%1 is for the command line").arg(option));
    }
    // One matching pair of quotes is removed, which allows an empty value or blanks at its ends.
    // The size check keeps a lone quote from counting as its own pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    // No shell has read the file, so the home folder is filled in here, for quoted values too.
    // "~name" stays as it is, and so does a "~/" joined to its option with "=".
    if (value == u"~" || value.startsWith(QStringLiteral("~/"))) {
        value = QDir::homePath() + value.mid(1);
    }
    QStringList arguments{option};
    // Tests for the blank and not for an empty value, so that --area "" still passes on its empty
    // value.
    if (blank >= 0) {
        arguments << value;
    }
    // What the option makes of them, so that a mistake is told with its line.
    RecorderOptions scratch;
    ArgumentReader in(arguments);
    ReadOption(in.Take(), in, scratch);
    // Something is left over when a switch is followed by a value ("--quiet yes"), when a joined
    // value is followed by another ("--jobs=3 4"), or for "--help=x", which gets past the
    // comparison above.
    if (!in.AtEnd()) {
        throw UsageError(Text::tr("%1 takes no value").arg(option));
    }
    // The words go back unread, as `scratch` served only to check them; ReadAll reads them again
    // together with the command line.
    return arguments;
}

// The options and operands of `arguments`; false when --help or --version ended the reading.
struct ReadArguments {
    RecorderOptions options;
    // The words after the command's name, with its action still among them.
    QStringList positional;
    QStringList optionNames;  // as given, without "=value"
    bool complete = true;
};

// Knows nothing of where the words come from, so ParseCommandLine can call it for the arguments
// alone and again with the configuration in front. Each call starts from fresh options.
ReadArguments ReadAll(const QStringList& arguments, const CommandTable& commands) {
    ReadArguments read;
    // TakeOperands compares with this same default to tell whether --name was given.
    read.options.nameTemplate = QString::fromUtf8(kDefaultNameTemplate);
    ArgumentReader in(arguments);
    bool command = false;
    bool onlyPositional = false;
    while (!in.AtEnd()) {
        const QString argument = in.Take();
        // A lone "-" is a word, not an option. The first word names the command and the later ones
        // are its operands; options may stand before, between or after them.
        if (onlyPositional || argument == u"-" || !argument.startsWith(u'-')) {
            if (command) {
                read.positional << argument;
            } else {
                TakeCommandName(argument, commands, read.options);
                command = true;
            }
        } else if (argument == u"--") {
            // From here on a word that starts with a dash is an operand too, or the command's name
            // if none has come yet.
            onlyPositional = true;
        } else {
            // Recorded before it is read, without any "=value"; WithoutOverridden compares these
            // names and TakeOperands gets their number.
            read.optionNames << argument;
            if (!ReadOption(argument, in, read.options)) {
                read.complete = false;
                return read;
            }
        }
    }
    return read;
}

// The configuration's lines less those that an option of the command line rules out: one of --quiet and
// --verbose, one of --archive and --no-archive.
QStringList WithoutOverridden(const std::vector<QStringList>& config, const QStringList& given) {
    // Only options that a later word cannot undo need a group: the switches stay on once set, and
    // an archive path stays set beside --no-archive. With "--quiet" in the file and "-v" typed,
    // the file's line goes.
    const std::array<QStringList, 2> exclusive{
        QStringList{QStringLiteral("-q"), QStringLiteral("--quiet"), QStringLiteral("-v"),
                    QStringLiteral("--verbose")},
        QStringList{QStringLiteral("--archive"), QStringLiteral("--no-archive")}};
    QStringList kept;
    for (const QStringList& line : config) {
        const bool overridden =
            std::any_of(exclusive.begin(), exclusive.end(), [&](const QStringList& group) {
                // A line of the file may hold "--archive=FILE" as one word, so it is cut at the
                // "=" before it is looked up; the names in `given` are already cut.
                return group.contains(line.first().section(u'=', 0, 0)) &&
                       std::any_of(given.begin(), given.end(),
                                   [&](const QString& name) { return group.contains(name); });
            });
        if (!overridden) {
            // Appends the line's one or two words, which flattens the lines into a single list of
            // arguments.
            kept << line;
        }
    }
    return kept;
}

}  // namespace

// The help text in UsageText spells out this path, so the two have to change together.
QString DefaultConfigPath() {
    return XdgBaseDir("XDG_CONFIG_HOME", QStringLiteral(".config")) +
           QStringLiteral("/kanorive/kanorive-rec.conf");
}

// A file that does not exist gives no arguments and is no error; one that exists but cannot be
// read is a usage error.
std::vector<QStringList> ConfigArguments(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QStringList lines;
    try {
        lines = ReadKeywordFile(path);
    } catch (const Error& e) {
        throw UsageError(Text::tr("Cannot read the configuration file: %1").arg(e.Message()));
    }
    std::vector<QStringList> arguments;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        try {
            arguments.push_back(ConfigLine(line));
        } catch (const UsageError& e) {
            // `i` runs over blank lines and comments as well, so the number counts them too,
            // starting at 1.
            throw UsageError(QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(e.Message()));
        }
    }
    return arguments;
}

namespace {

// The configuration's lines for `serve` (its own settings) or for `record` (the rest).
std::vector<QStringList> ForCommand(std::vector<QStringList> config, bool serve) {
    // With `serve` true only the --feed-items lines stay, with false all but those. TakeOperands
    // would refuse --feed-items for record. Both "--feed-items 50" and "--feed-items=50" are
    // recognised, the first by its own word and the second by the part before "=".
    std::erase_if(config, [&](const QStringList& line) {
        return (line.first().section(u'=', 0, 0) == u"--feed-items") != serve;
    });
    return config;
}

}  // namespace

RecorderOptions ParseCommandLine(const QStringList& arguments, const CommandTable& commands,
                                 const QString& configPath) {
    ReadArguments read = ReadAll(arguments, commands);
    // --help and --version return before the configuration is opened, so a mistake in the file
    // cannot keep them from working.
    if (!read.complete) {
        return read.options;
    }
    // Null when no command was named; TakeOperands below then reports it.
    const Command* named = read.options.command == RecorderCommand::Named
                               ? Chosen(read.options, read.positional, commands).first
                               : nullptr;
    // ignoreConfig comes from the command line alone at this point, so an --ignore-config line
    // inside the file is too late to have an effect.
    if (named != nullptr && named->readsConfig && !read.options.ignoreConfig && !configPath.isEmpty()) {
        // ConfigArguments checks the whole file before ForCommand sorts its lines, so a mistake in
        // a line meant for record also stops serve.
        const QStringList config = WithoutOverridden(
            ForCommand(ConfigArguments(configPath), named->name == u"serve"), read.optionNames);
        if (!config.isEmpty()) {
            // The file goes first so that the command line replaces its values: "--jobs 3" in the
            // file and "-j 5" typed give 5. The first reading is thrown away whole, which keeps
            // --series from being added twice.
            read = ReadAll(config + arguments, commands);
        }
    }
    TakeOperands(read.options, read.positional, int(read.optionNames.size()), commands);
    return read.options;
}

// The usage lines stay as typed in every language; the words around them are translated.
namespace {

// The usage lines, as they are typed: never translated.
QString UsageLines(const CommandTable& commands) {
    QString lines;
    for (const Command* command : commands) {
        // The texts are joined with nothing between them, so each command's usage has to end with
        // its own line break.
        lines += command->usage;
    }
    return lines + QStringLiteral("  kanorive-rec --help | --version\n");
}

// Descriptions start after 14 columns and their further lines are indented as much; "live record"
// just fits. The text is written by hand, so a command added to the table needs its description
// added here or in FollowingText.
QString CommandsText() {
    return Text::tr(
        "  search      corners of the new arrivals whose title or corner name matches REGEX (PCRE, "
        "case-sensitive)\n"
        "  episodes    the episodes of one corner: start, length, title, when it leaves the "
        "catalogue\n"
        "  record      every episode of every matching corner that the archive does not hold, those "
        "leaving\n"
        "              the catalogue soonest first\n"
        "  check       whether the catalogue still has the shape kanorive-rec reads: one line per "
        "check,\n"
        "              ok or what differs; run it when recordings start failing\n"
        "  live        the live stations of an area and what each has on air now and next\n"
        "  live play   plays a live station (R1, R2, FM) in ffplay\n"
        "  live record records a live station now, for a time or to the end of what is on air, or the "
        "next\n"
        "              programme of today whose name or series name matches\n"
        "  live watch  runs until stopped, recording every programme of the area whose name or series "
        "name\n"
        "              matches, as it airs; never the same broadcast twice\n"
        "  serve       serves the recordings the archive lists under DIR to browsers and podcast "
        "apps: a "
        "page\n"
        "              with a study player, podcast feeds, QR codes; until stopped (Ctrl-C)\n");
}

// Descriptions start after 26 columns. The defaults named here are plain text, not taken from the
// constants, and have to be changed along with them.
QString OptionsText() {
    return Text::tr(
        "  --json                  print a JSON array instead of lines (record: one JSON object a "
        "line as\n"
        "                          each episode ends)\n"
        "  --area AREA             live radio area, e.g. osaka (default: KANORIVE_AREA, else tokyo)\n"
        "  --for DURATION          live record: this long, e.g. 90s, 30m, 1h30m\n"
        "  --until-end             live record: to the end of the programme on air, plus the delay "
        "and "
        "margin\n"
        "  --keep-partial          live: keep what a recording stopped by Ctrl-C or SIGTERM recorded, "
        "its\n"
        "                          name ending \" (partial)\"; without it a stopped recording is not "
        "kept\n"
        "  --programme REGEX       live record: the next programme today whose name or series name "
        "matches\n"
        "  --delay S, --margin S   live: how far the stream runs behind the broadcast (40), extra "
        "kept (25)\n"
        "  --series SITE/CORNER    a corner, e.g. J8792PY43V/13, SITE_CORNER or its page's address\n"
        "  --keywords-file FILE    one REGEX per line (UTF-8)\n"
        "  -o, --output-dir DIR    where recordings go (default: the working directory)\n"
        "  --name TEMPLATE         file name under DIR (default: {series}/{date} {title}.m4a); "
        "fields:\n"
        "                          {series} {corner} {title} {date} {time} {id} {site} {corner_id}\n"
        "                          {fiscal_year} (April to March) {weekday} (月 to 日)\n"
        "  --skip-reruns           record: not an episode whose title the archive holds for its "
        "series\n"
        "                          in the same half-year (April-September, October-March)\n"
        "  --archive FILE          recordings made so far (default: "
        "$XDG_STATE_HOME/kanorive/recorded.tsv)\n"
        "  --no-archive            neither read nor write an archive\n"
        "  --listen ADDR:PORT      serve: where (default 127.0.0.1:8123); 0.0.0.0:8123 serves the "
        "home\n"
        "                          network, with a secret token in every address\n"
        "  --feed-items N          serve: the newest N recordings in the feed of everything (default "
        "300)\n"
        "  -j, --jobs N            recordings at once (default 2)\n"
        "  --retries N             tries again after a failure (default 3)\n"
        "  --segments-at-once N    stream segments fetched at once (default 8; 0: ffmpeg fetches "
        "them)\n"
        "  --dry-run               print what would be recorded; record nothing\n"
        "  --no-wait               when another run is recording, exit with 75 instead of waiting\n"
        "  -q, --quiet             print failures only\n"
        "  -v, --verbose           print the addresses fetched, ffmpeg's command lines and its "
        "warnings too\n"
        "  --newest N              only the N newest episodes of each corner\n"
        "  --since YYYY-MM-DD      only episodes broadcast on or after that day\n"
        "  --ignore-config         do not read the configuration file\n");
}

}  // namespace

namespace {

// What the commands of following a series do, and their options.
QString FollowingText() {
    // The limits given for --followed and --prefer-catchup repeat what TakeOperands enforces, so
    // both change together.
    return Text::tr(
        "Following a series:\n"
        "  series      every series of the catch-up that KEYWORD finds, or by --genres, --genre ID,\n"
        "              --kana KANA (a 五十音 row) or --date YYYY-MM-DD: SITE/CORNER, title, station, corner\n"
        "  follow      adds corners (SITE/CORNER) and series on air (SERIES_ID) to the follow list\n"
        "              (~/.config/kanorive/follow.txt); unfollow removes them, following lists them\n"
        "  --followed          record: the followed corners too; live watch: the followed series too\n"
        "  --prefer-catchup    live watch: not a broadcast the guide says the catch-up will carry\n");
}

}  // namespace

// Only the usage lines come from the table. Each block ends with its own line break, and the one
// added between them makes the blank line.
QString UsageText(const CommandTable& commands) {
    return Text::tr("Usage:") + u'\n' + UsageLines(commands) + u'\n' +
           Text::tr(
               "Finds programme corners in NHK radio's catch-up catalogue and records their episodes into "
               "tagged "
               ".m4a\n"
               "files with cover art, never the same episode twice.\n") +
           u'\n' + CommandsText() + u'\n' + OptionsText() + u'\n' + FollowingText() + u'\n' +
           Text::tr(
               "Settings: KANORIVE_API_HOST (web API host), KANORIVE_CA_FILE (trusted roots, PEM), "
               "KANORIVE_AREA.\n"
               "record reads default options, one a line as typed, from "
               "$XDG_CONFIG_HOME/kanorive/kanorive-rec.conf\n"
               "(~/.config/kanorive/kanorive-rec.conf); serve reads its --feed-items line.\n"
               "Exit status: 0 all recorded or skipped (check: all ok), 1 some failed, 2 usage or settings "
               "error,\n"
               "75 another run is recording (with --no-wait), 130/143 stopped by SIGINT/SIGTERM.\n");
}

int ReadDuration(const QString& option, const QString& text) {
    // The units are optional but their order is fixed, and a number without a unit at the end is
    // seconds: "90" is 90 and "1h30" is 3630. An empty text matches as well.
    static const QRegularExpression kDuration(
        QStringLiteral("^(?:(\\d{1,3})h)?(?:(\\d{1,4})m)?(?:(\\d{1,6})s?)?$"));
    const QRegularExpressionMatch match = kDuration.match(text);
    // "1h30m" gives 3600 + 30 * 60 = 5400. The digit limits in the pattern keep the sum below 5.2
    // million, well within int.
    const int seconds = match.hasMatch() ? match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                                               match.captured(3).toInt()
                                         : 0;
    // Zero stands for no match, for an empty text and for "0s" alike, and all are refused. A full
    // day, "24h", is still accepted; "24h1s" is not.
    if (seconds <= 0 || seconds > 24 * 3600) {
        throw UsageError(Text::tr("%1 takes a length such as 90s, 30m or 1h30m, up to a day, not \"%2\"")
                             .arg(option, text));
    }
    return seconds;
}

}  // namespace kanorive
