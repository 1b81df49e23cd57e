// The translations: every text the sources mark for translation has one in each language kept, and the
// programs speak the language of the user's locale, and only that one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include "app/Unit1.h"
#include "core/Translation.h"
#include "support/CaseName.h"
#include "support/ShellFixture.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

// One message element of a .ts file. Two messages count as the same text when context and source
// both match, and translated stays false unless the file holds a finished, non-empty translation.
struct Message {
    QString context;
    QString source;
    bool translated = false;
};

// Reads the file in one forward pass and so leans on element order: a context's name comes before
// its messages, and a message's source and translation come inside it. Failures are recorded with
// EXPECT, so the caller still gets whatever was read, possibly an empty vector.
std::vector<Message> ReadTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.push_back({context, {}, false});
        } else if (xml.name() == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.empty()) {
            // lupdate writes a type attribute such as "unfinished" on translations that do not
            // count yet; a finished one has none. The attribute must be read before
            // readElementText, which moves the reader past this start tag.
            const bool finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            messages.back().translated = finished && !xml.readElementText().isEmpty();
        }
    }
    // atEnd() is also true after a parse error, so a cut-off or malformed file leaves the loop
    // like a complete one and is told apart here.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// Compares in one direction: what lupdate finds in the sources now must be translated in each kept
// file. A text that a kept file still holds but the sources have dropped goes unreported.
TEST(Translations, EverySourceTextHasOneInEachLanguageKept) {
    const QString lupdate = QStandardPaths::findExecutable(u"lupdate"_s, {u"/usr/lib/qt6/bin"_s});
    ASSERT_FALSE(lupdate.isEmpty()) << "lupdate is not installed (qt6-l10n-tools)";
    const QDir translations(QStringLiteral(KANORIVE_SOURCE_DIR "/translations"));
    const QStringList kept = translations.entryList({u"kanorive_*.ts"_s}, QDir::Files);
    // Without a kept file the loop at the end would have nothing to compare and the test would
    // pass.
    ASSERT_FALSE(kept.isEmpty());

    // What the sources hold now, read afresh.
    QTemporaryDir work;
    // lupdate merges into a file that exists, so a new path in a temporary folder gives the
    // present texts alone and leaves the kept translations untouched.
    const QString fresh = work.filePath(u"fresh.ts"_s);
    QProcess update;
    update.setWorkingDirectory(QStringLiteral(KANORIVE_SOURCE_DIR));
    update.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{u"-silent"_s, u"-locations"_s,  u"none"_s, u"-I"_s,
                          u"."_s,       u"-extensions"_s, u"cpp,h"_s};
    QFile folders(QStringLiteral(KANORIVE_SOURCE_DIR "/scripts/folders"));
    ASSERT_TRUE(folders.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString& line : QString::fromUtf8(folders.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'#')) {
            arguments << line.trimmed();
        }
    }
    // Seven arguments are fixed above, so more than 15 means at least nine folders were read. This
    // catches a folder list that came out empty or short, which would let texts go unnoticed.
    ASSERT_GT(arguments.size(), 15);
    update.start(lupdate, arguments + QStringList{u"-ts"_s, fresh});
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
    // The context is part of the key: the same words in two contexts need two translations, while
    // repeats within one context collapse into one.
    std::set<std::pair<QString, QString>> sources;
    for (const Message& message : ReadTs(fresh)) {
        sources.insert({message.context, message.source});
    }
    ASSERT_FALSE(sources.empty());

    for (const QString& name : kept) {
        std::set<std::pair<QString, QString>> translated;
        for (const Message& message : ReadTs(translations.filePath(name))) {
            if (message.translated) {
                translated.insert({message.context, message.source});
            }
        }
        QStringList missing;
        for (const auto& source : sources) {
            if (translated.count(source) == 0) {
                missing << source.first + u": " + source.second;
            }
        }
        EXPECT_TRUE(missing.isEmpty())
            << name.toStdString() << " lacks (run scripts/update-translations, then "
            << "translate):\n"
            << missing.join(u'\n').toStdString();
    }
}

struct LocaleCase {
    const char* name;
    const char* program;
    QStringList arguments;
    QStringList environment;  // NAME=value
    int status;
    bool onStandardOutput;
    std::vector<const char*> says;
};

const char* const kRecorder = KANORIVE_REC_EXECUTABLE;
const char* const kWindow = KANORIVE_EXECUTABLE;

class CommandLineLanguage : public ::testing::TestWithParam<LocaleCase> {};

// Runs the built program as a child process, so that the locale can be set through its environment
// without touching this process.
TEST_P(CommandLineLanguage, IsTheLocalesWhereOneIsKeptElseAsWritten) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Locale settings of the machine running the tests would otherwise decide the outcome, above
    // all in the case that sets none. With both display variables gone too, the window program's
    // help cases have to succeed without them.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(QString::fromLatin1(variable));
    }
    for (const QString& setting : GetParam().environment) {
        // Splits at the first equals sign only: "A=b=c" would set A to "b=c".
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QString::fromUtf8(GetParam().program), GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), GetParam().status);
    // The streams are kept apart, so a case also fails when its text goes to the wrong one: the
    // cases expect errors on standard error and help on standard output.
    const QString text = QString::fromUtf8(GetParam().onStandardOutput ? program.readAllStandardOutput()
                                                                       : program.readAllStandardError());
    for (const char* part : GetParam().says) {
        EXPECT_THAT(text.toStdString(), HasSubstr(part));
    }
}

const QStringList kJapanese{u"LANG=ja_JP.UTF-8"_s};
const QStringList kC{u"LANG=C.UTF-8"_s};
const QStringList kJobsZero{u"record"_s, u"x"_s, u"--jobs"_s, u"0"_s};
const QStringList kHelp{u"--help"_s};

// The locale cases follow the POSIX precedence: LC_ALL beats LC_MESSAGES, which beats LANG. So
// LANG=C.UTF-8 with LC_MESSAGES=ja_JP.UTF-8 must speak Japanese, and LANG=ja_JP.UTF-8 with
// LC_ALL=C.UTF-8 must not. English expects the same text as C, since the source texts are English.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineLanguage,
    ::testing::Values(
        LocaleCase{"Japanese",
                   kRecorder,
                   {u"no-such-command"_s},
                   kJapanese,
                   2,
                   false,
                   {"というコマンドはありません"}},
        LocaleCase{"JapaneseForMessagesOnly",
                   kRecorder,
                   {u"no-such-command"_s},
                   {u"LANG=C.UTF-8"_s, u"LC_MESSAGES=ja_JP.UTF-8"_s},
                   2,
                   false,
                   {"というコマンドはありません"}},
        LocaleCase{"TheCLocale",
                   kRecorder,
                   {u"no-such-command"_s},
                   {u"LANG=ja_JP.UTF-8"_s, u"LC_ALL=C.UTF-8"_s},
                   2,
                   false,
                   {"Unknown command"}},
        LocaleCase{"English",
                   kRecorder,
                   {u"no-such-command"_s},
                   {u"LANG=en_US.UTF-8"_s},
                   2,
                   false,
                   {"Unknown command"}},
        LocaleCase{"NoLocaleAtAll", kRecorder, {u"no-such-command"_s}, {}, 2, false, {"Unknown command"}},
        LocaleCase{"AUsageErrorInJapanese",
                   kRecorder,
                   kJobsZero,
                   kJapanese,
                   2,
                   false,
                   {"kanorive-rec: --jobs には 1 から 16 までの整数を指定してください（「0」は使えません）"}},
        LocaleCase{"AUsageErrorAsWritten",
                   kRecorder,
                   kJobsZero,
                   kC,
                   2,
                   false,
                   {"kanorive-rec: --jobs takes a whole number from 1 to 16, not \"0\""}},
        LocaleCase{"TheRecordersHelpInJapanese",
                   kRecorder,
                   kHelp,
                   kJapanese,
                   0,
                   true,
                   {"使い方:\n  kanorive-rec search REGEX [--json]\n",
                    "  --dry-run               録音するものを表示するだけで、録音しません\n"}},
        LocaleCase{"TheRecordersHelpAsWritten",
                   kRecorder,
                   kHelp,
                   kC,
                   0,
                   true,
                   {"Usage:\n  kanorive-rec search REGEX [--json]\n",
                    "  --dry-run               print what would be recorded; record nothing\n"}},
        LocaleCase{
            "TheWindowsHelpInJapanese",
            kWindow,
            kHelp,
            kJapanese,
            0,
            true,
            {"使い方: kanorive [--help | --version]\n", "  -h, --help   このヘルプを表示して終了します\n"}},
        LocaleCase{"TheWindowsHelpAsWritten",
                   kWindow,
                   kHelp,
                   kC,
                   0,
                   true,
                   {"Usage: kanorive [--help | --version]\n", "  -h, --help   print this help and exit\n"}}),
    test::CaseName());

// The locale and the translation it picks, for one test in this process; the C locale and no translation
// after.
class ScopedLanguage {
public:
    // InstallTranslation takes no locale, so the default must be set before the call.
    explicit ScopedLanguage(const QLocale& locale) {
        QLocale::setDefault(locale);
        InstallTranslation();
    }
    // findChildren returns a list of its own, so translators can be deleted while looping over it.
    // This takes every QTranslator below the application object, not just those added here, and
    // sets the C locale rather than the earlier default.
    ~ScopedLanguage() {
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::c());
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

struct WindowLanguageCase {
    const char* name;
    QLocale locale;
    const char* button;
    const char* message;  // part of the box shown for an episode without a stream address
};

class WindowLanguage : public ::testing::TestWithParam<WindowLanguageCase> {};

// The order of the locals matters: the language is in force before the form builds its texts, and
// as locals die in reverse order the form is gone before the translators are removed.
TEST_P(WindowLanguage, IsTheLocalesWhereOneIsKeptElseAsWritten) {
    const test::ScopedWorkingDir dir;
    const test::MessageCapture messages;
    const ScopedLanguage language(GetParam().locale);
    ResetState();
    TForm1 form;
    EXPECT_EQ(form.Filter->text(), QString::fromUtf8(GetParam().button));

    State().EpisodeTitles = {u"ニュースで英語術"_s};
    State().EpisodeStreamURLs = {QString()};
    form.AddEpisode(u"ニュースで英語術"_s, 0);
    // Emitting the signal directly sends no mouse event, so nothing else would make the row
    // current.
    form.ListBox1->setCurrentRow(0);
    Q_EMIT form.ListBox1->itemDoubleClicked(form.ListBox1->item(0));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_THAT(messages.messages().first().toStdString(), HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLanguage,
    ::testing::Values(WindowLanguageCase{"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), "検索",
                                         "再生できるストリームのアドレスがありません"},
                      WindowLanguageCase{"TheCLocale", QLocale::c(), "Search",
                                         "has no playable stream address"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
