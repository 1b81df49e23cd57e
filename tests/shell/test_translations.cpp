// The translations: every text the sources mark for translation has one in each language kept, and the
// programs speak the language of the user's locale, and only that one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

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

// One entry of a .ts file. Context and source together identify it, as the same words may occur in
// several contexts.
struct Message {
    QString context;
    QString source;
    bool translated = false;
};

// Walks the file once, carrying the current context along. Failures to open or parse are recorded
// with EXPECT, so the caller still gets whatever was read up to then.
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
            // A context's name comes before its messages, so the value holds for each message
            // until the next name is met.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // The entry is added while still incomplete; the source and translation elements that
            // follow inside it fill in the last one.
            messages.push_back({context, {}, false});
        } else if (xml.name() == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.empty()) {
            // A finished translation carries no type attribute, while unfinished, vanished and
            // obsolete ones do. So <translation type="unfinished">検索</translation> counts as not
            // translated despite its text, and so does a finished but empty one.
            const bool finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            messages.back().translated = finished && !xml.readElementText().isEmpty();
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

TEST(Translations, EverySourceTextHasOneInEachLanguageKept) {
    // Given a list of directories, findExecutable() looks only there and leaves PATH aside.
    const QString lupdate = QStandardPaths::findExecutable(u"lupdate"_s, {u"/usr/lib/qt6/bin"_s});
    ASSERT_FALSE(lupdate.isEmpty()) << "lupdate is not installed (qt6-l10n-tools)";
    const QDir translations(QStringLiteral(KANORIVE_SOURCE_DIR "/translations"));
    const QStringList kept = translations.entryList({u"kanorive_*.ts"_s}, QDir::Files);
    // Without this check, an empty directory would let the loop over the languages pass with
    // nothing compared.
    ASSERT_FALSE(kept.isEmpty());

    // What the sources hold now, read afresh.
    QTemporaryDir work;
    // The fresh list goes to a temporary directory, so the test leaves the kept translations as
    // they are.
    const QString fresh = work.filePath(u"fresh.ts"_s);
    QProcess update;
    update.setWorkingDirectory(QStringLiteral(KANORIVE_SOURCE_DIR));
    update.setProcessChannelMode(QProcess::MergedChannels);
    // The directories are relative to the source root set above. A new source directory must be
    // added here, or its texts are not checked.
    update.start(lupdate, {u"-silent"_s, u"-locations"_s, u"none"_s, u"-I"_s, u"."_s, u"-extensions"_s,
                           u"cpp,h"_s, u"core"_s, u"json"_s, u"net"_s, u"catalogue"_s, u"playback"_s,
                           u"hls"_s, u"window"_s, u"app"_s, u"serve"_s, u"recorder"_s, u"-ts"_s, fresh});
    // False also when lupdate could not be started, not only when two minutes have passed.
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
    // Pairs in a set: a text used twice in one context is required once, but one used in two
    // contexts needs a translation in both.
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
            // Only this direction is checked; a translation whose source text is gone from the
            // code is not reported.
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
    QStringList environment;  // NAME=value
    // A part of the expected error text, in UTF-8.
    const char* says;
};

class RecorderLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(RecorderLanguage, IsTheLocalesWhereOneIsKeptElseAsWritten) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All four are cleared first, so that the locale of whoever runs the tests cannot decide the
    // result. The case without settings then really has none.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        env.remove(QString::fromLatin1(variable));
    }
    for (const QString& setting : GetParam().environment) {
        // Splits at the first equals sign: "LANG=ja_JP.UTF-8" gives the name "LANG" and the value
        // "ja_JP.UTF-8". Further equals signs would stay in the value.
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    QProcess recorder;
    recorder.setProcessEnvironment(env);
    // A process of its own takes its locale from the environment at startup. The unknown command
    // makes it print a translatable message and exit with 2.
    recorder.start(QStringLiteral(KANORIVE_REC_EXECUTABLE), {u"no-such-command"_s});
    ASSERT_TRUE(recorder.waitForFinished(30000));
    EXPECT_EQ(recorder.exitCode(), 2);
    EXPECT_THAT(QString::fromUtf8(recorder.readAllStandardError()).toStdString(), HasSubstr(GetParam().says));
}

// The cases follow the usual precedence: LC_ALL beats LC_MESSAGES, which beats LANG. Thus
// LANG=ja_JP.UTF-8 with LC_ALL=C.UTF-8 gives English, while LC_MESSAGES=ja_JP.UTF-8 over
// LANG=C.UTF-8 gives Japanese.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderLanguage,
    ::testing::Values(LocaleCase{"Japanese", {u"LANG=ja_JP.UTF-8"_s}, "というコマンドはありません"},
                      LocaleCase{"JapaneseForMessagesOnly",
                                 {u"LANG=C.UTF-8"_s, u"LC_MESSAGES=ja_JP.UTF-8"_s},
                                 "というコマンドはありません"},
                      LocaleCase{
                          "TheCLocale", {u"LANG=ja_JP.UTF-8"_s, u"LC_ALL=C.UTF-8"_s}, "Unknown command"},
                      LocaleCase{"English", {u"LANG=en_US.UTF-8"_s}, "Unknown command"},
                      LocaleCase{"NoLocaleAtAll", {}, "Unknown command"}),
    test::CaseName());

// The locale and the translation it picks, for one test in this process; the C locale and no translation
// after.
class ScopedLanguage {
public:
    // The default is set first because InstallTranslation() takes no argument; the locale can
    // reach it only that way.
    explicit ScopedLanguage(const QLocale& locale) {
        QLocale::setDefault(locale);
        InstallTranslation();
    }
    ~ScopedLanguage() {
        // Translators are found as children of the application, so this relies on their being
        // parented to it. All of them go, not just the one this object brought in. The list is a
        // copy, so deleting while looping does not disturb it.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::c());
    }
    // A copy would run the clean-up a second time, while the other object still needs its
    // language.
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

struct WindowLanguageCase {
    const char* name;
    QLocale locale;
    // The button's whole text, compared for equality, unlike the message below.
    const char* button;
    const char* message;  // part of the box shown for an episode without a stream address
};

class WindowLanguage : public ::testing::TestWithParam<WindowLanguageCase> {};

TEST_P(WindowLanguage, IsTheLocalesWhereOneIsKeptElseAsWritten) {
    const test::ScopedWorkingDir dir;
    const test::MessageCapture messages;
    // The language must be in place before the form is built, since the button's text is read
    // straight after construction.
    const ScopedLanguage language(GetParam().locale);
    ResetState();
    TForm1 form;
    EXPECT_EQ(form.Filter->text(), QString::fromUtf8(GetParam().button));

    State().EpisodeTitles = {u"ニュースで英語術"_s};
    // One title and one null address, so the episode is listed but has nothing to play.
    State().EpisodeStreamURLs = {QString()};
    form.AddEpisode(u"ニュースで英語術"_s, 0);
    form.ListBox1->setCurrentRow(0);
    // The signal is emitted directly, without a mouse event. No event loop runs before the next
    // check, so the message has to be shown before the emit returns.
    Q_EMIT form.ListBox1->itemDoubleClicked(form.ListBox1->item(0));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_THAT(messages.messages().first().toStdString(), HasSubstr(GetParam().message));
}

// The C locale case expects the texts as they are written in the sources.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLanguage,
    ::testing::Values(WindowLanguageCase{"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), "検索",
                                         "再生できるストリームのアドレスがありません"},
                      WindowLanguageCase{"TheCLocale", QLocale::c(), "Search",
                                         "has no playable stream address"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
