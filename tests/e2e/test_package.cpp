// The .deb that CPack makes from this build tree, unpacked into a scratch root: the files a desktop looks
// for, the control fields apt reads, and the packaged program starting up on an X server.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <memory>

#include "support/VirtualDisplay.h"

namespace {

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    run.started = process.waitForStarted();
    if (!run.started) {
        run.errors = process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("timed out");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString Describe(const QString& program, const ToolRun& run) {
    return QStringLiteral("%1 (started %2, exit %3): %4%5")
        .arg(program, run.started ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(run.exitCode)
        .arg(run.output, run.errors);
}

// "Name: value" fields of a control file; continuation lines are kept in the value.
std::map<QString, QString> ParseControlFields(const QString& text) {
    std::map<QString, QString> fields;
    QString current;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(u' ') && !current.isEmpty()) {
            fields[current] += u'\n' + line.mid(1);
        } else if (const qsizetype colon = line.indexOf(u':'); colon > 0) {
            current = line.left(colon);
            fields[current] = line.mid(colon + 1).trimmed();
        }
    }
    return fields;
}

// The package names of a relation field such as Depends, alternatives included, versions dropped.
QSet<QString> RelationNames(const QString& field) {
    QSet<QString> names;
    for (const QString& alternatives : field.split(u',', Qt::SkipEmptyParts)) {
        for (const QString& relation : alternatives.split(u'|', Qt::SkipEmptyParts)) {
            names.insert(relation.trimmed().section(u' ', 0, 0).section(u':', 0, 0));
        }
    }
    return names;
}

// The package made once per test program: cpack into a scratch directory, then dpkg -x into a scratch root.
struct BuiltPackage {
    QTemporaryDir scratch;
    QString deb;
    QString root;
    std::map<QString, QString> fields;
    QString error;
};

std::unique_ptr<BuiltPackage> BuildPackage() {
    auto package = std::make_unique<BuiltPackage>();
    if (!package->scratch.isValid()) {
        package->error = QStringLiteral("no scratch directory");
        return package;
    }
    const QString cpack = QStringLiteral(KANORIVE_CPACK_COMMAND);
    const QString output = package->scratch.filePath(QStringLiteral("out"));
    const ToolRun packed =
        RunTool(cpack, {QStringLiteral("--config"), QStringLiteral(KANORIVE_BINARY_DIR "/CPackConfig.cmake"),
                        QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), output});
    if (packed.exitCode != 0) {
        package->error = Describe(cpack, packed);
        return package;
    }
    const QStringList debs = QDir(output).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (debs.size() != 1) {
        package->error = QStringLiteral("expected one .deb, found: ") + debs.join(u' ');
        return package;
    }
    package->deb = QDir(output).filePath(debs.first());
    package->root = package->scratch.filePath(QStringLiteral("root"));
    const ToolRun extracted =
        RunTool(QStringLiteral("dpkg"), {QStringLiteral("-x"), package->deb, package->root});
    const ToolRun control = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package->deb});
    if (extracted.exitCode != 0 || control.exitCode != 0) {
        package->error =
            Describe(QStringLiteral("dpkg -x"), extracted) + Describe(QStringLiteral("dpkg-deb"), control);
        return package;
    }
    package->fields = ParseControlFields(control.output);
    return package;
}

class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { package_ = BuildPackage(); }
    static void TearDownTestSuite() { package_.reset(); }

    void SetUp() override { ASSERT_TRUE(package_->error.isEmpty()) << package_->error.toStdString(); }

    static QString Installed(const QString& relative) { return QDir(package_->root).filePath(relative); }
    static QString Field(const QString& name) {
        const auto found = package_->fields.find(name);
        return found == package_->fields.end() ? QString() : found->second;
    }

    static inline std::unique_ptr<BuiltPackage> package_;
};

TEST_F(PackageTest, InstallsTheProgramItsDesktopEntryAndIconsWhereDesktopsLookForThem) {
    const QStringList expected = {
        QStringLiteral("usr/bin/kanorive"),
        QStringLiteral("usr/bin/kanorive-rec"),
        QStringLiteral("usr/lib/systemd/user/kanorive-live.service"),
        QStringLiteral("usr/lib/systemd/user/kanorive-rec.service"),
        QStringLiteral("usr/lib/systemd/user/kanorive-rec.timer"),
        QStringLiteral("usr/lib/systemd/user/kanorive-serve.service"),
        QStringLiteral("usr/lib/" KANORIVE_LIBRARY_ARCHITECTURE "/kanorive/libkanorive-http.so"),
        QStringLiteral("usr/share/applications/kanorive.desktop"),
        QStringLiteral("usr/share/bash-completion/completions/kanorive-rec"),
        QStringLiteral("usr/share/doc/kanorive/changelog.gz"),
        QStringLiteral("usr/share/doc/kanorive/copyright"),
        QStringLiteral("usr/share/icons/hicolor/128x128/apps/kanorive.png"),
        QStringLiteral("usr/share/icons/hicolor/256x256/apps/kanorive.png"),
        QStringLiteral("usr/share/icons/hicolor/48x48/apps/kanorive.png"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/kanorive.svg"),
        QStringLiteral("usr/share/man/ja/man1/kanorive-rec.1.gz"),
        QStringLiteral("usr/share/man/ja/man1/kanorive.1.gz"),
        QStringLiteral("usr/share/man/man1/kanorive-rec.1.gz"),
        QStringLiteral("usr/share/man/man1/kanorive.1.gz"),
    };
    const ToolRun listing =
        RunTool(QStringLiteral("find"), {package_->root, QStringLiteral("-type"), QStringLiteral("f"),
                                         QStringLiteral("-printf"), QStringLiteral("%P\\n")});
    ASSERT_EQ(listing.exitCode, 0) << Describe(QStringLiteral("find"), listing).toStdString();
    // Exactly these: nothing of the build or the tests slips into the package.
    QStringList found = listing.output.split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    EXPECT_EQ(found, expected);

    // The program: an executable ELF for this machine, not a script or a stray build artefact.
    const QString program = Installed(QStringLiteral("usr/bin/kanorive"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    const ToolRun kind = RunTool(QStringLiteral("file"), {QStringLiteral("-b"), program});
    EXPECT_TRUE(kind.output.startsWith(QStringLiteral("ELF 64-bit")) && kind.output.contains(u"executable"))
        << kind.output.toStdString();

    // Bitmaps of the size their directory promises, and an SVG document.
    for (const int size : {48, 128, 256}) {
        const QImage icon(
            Installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/kanorive.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }
    QFile svg(Installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/kanorive.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.name(), QStringLiteral("svg"));
    while (!reader.atEnd()) {
        reader.readNext();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

TEST_F(PackageTest, DesktopEntryIsValidAndLaunchesTheInstalledProgramWithItsIcon) {
    const QString entryPath = Installed(QStringLiteral("usr/share/applications/kanorive.desktop"));
    const ToolRun validated = RunTool(QStringLiteral("desktop-file-validate"), {entryPath});
    EXPECT_TRUE(validated.exitCode == 0 && validated.output.isEmpty() && validated.errors.isEmpty())
        << Describe(QStringLiteral("desktop-file-validate"), validated).toStdString();

    QFile entryFile(entryPath);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QString, QString> entry;
    for (const QString& line : QString::fromUtf8(entryFile.readAll()).split(u'\n')) {
        if (const qsizetype equals = line.indexOf(u'='); equals > 0) {
            entry[line.left(equals)] = line.mid(equals + 1);
        }
    }
    EXPECT_EQ(entry[QStringLiteral("Type")], QStringLiteral("Application"));
    EXPECT_EQ(entry[QStringLiteral("Name")], QStringLiteral("Kanorive"));
    EXPECT_EQ(entry[QStringLiteral("Terminal")], QStringLiteral("false"));
    EXPECT_EQ(entry[QStringLiteral("Categories")], QStringLiteral("AudioVideo;Audio;Player;Recorder;"));
    // Exec names the program by the name it has on PATH once installed; Icon by the theme's name.
    const QString exec = entry[QStringLiteral("Exec")];
    EXPECT_EQ(exec, QStringLiteral("kanorive"));
    EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("usr/bin/") + exec)).isExecutable());
    const QString icon = entry[QStringLiteral("Icon")];
    EXPECT_TRUE(
        QFileInfo::exists(Installed(QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png").arg(icon))))
        << icon.toStdString();
    EXPECT_TRUE(QFileInfo::exists(
        Installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(icon))))
        << icon.toStdString();
}

// The libraries an ELF file names as NEEDED, by soname.
QStringList NeededLibraries(const QString& file) {
    const ToolRun dynamic = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    QStringList needed;
    for (auto match = neededLine.globalMatch(dynamic.output); match.hasNext();) {
        needed << match.next().captured(1);
    }
    return needed;
}

// The Debian packages that hold the given library files, looked up by the paths the dynamic linker resolved.
// With merged /usr, dpkg may know a file under /lib that the linker reached under /usr/lib, or the reverse,
// and by its real name rather than the soname link: all of these are asked in one dpkg call.
std::map<QString, QString> OwningPackages(const QStringList& libraryPaths) {
    std::map<QString, QString> aliasOf;
    for (const QString& path : libraryPaths) {
        for (const QString& name : {path, QFileInfo(path).canonicalFilePath()}) {
            aliasOf[name] = path;
            aliasOf[name.startsWith(QStringLiteral("/usr/")) ? name.mid(4) : QStringLiteral("/usr") + name] =
                path;
        }
    }
    QStringList arguments = {QStringLiteral("-S")};
    for (const auto& [alias, path] : aliasOf) {
        arguments << alias;
    }
    // Exits 1 when some alias is unknown, which is expected; the lines found are what counts.
    const ToolRun owners = RunTool(QStringLiteral("dpkg"), arguments);
    std::map<QString, QString> packages;
    const QRegularExpression ownerLine(QStringLiteral("^([^:,\\s]+)(?::[^:\\s]+)?: (\\S+)$"),
                                       QRegularExpression::MultilineOption);
    for (auto match = ownerLine.globalMatch(owners.output); match.hasNext();) {
        const QRegularExpressionMatch line = match.next();
        if (const auto alias = aliasOf.find(line.captured(2)); alias != aliasOf.end()) {
            packages[alias->second] = line.captured(1);
        }
    }
    return packages;
}

TEST_F(PackageTest, ControlFieldsDescribeThePackageAndNameEveryRuntimeDependency) {
    EXPECT_EQ(Field(QStringLiteral("Package")), QStringLiteral("kanorive"));
    EXPECT_EQ(Field(QStringLiteral("Version")), QStringLiteral(KANORIVE_VERSION));
    EXPECT_EQ(Field(QStringLiteral("Architecture")),
              RunTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).output.trimmed());
    EXPECT_EQ(Field(QStringLiteral("Section")), QStringLiteral("sound"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^<>]+ <[^<>@\\s]+@[^<>@\\s]+>$"))
                    .match(Field(QStringLiteral("Maintainer")))
                    .hasMatch())
        << Field(QStringLiteral("Maintainer")).toStdString();
    const QStringList description = Field(QStringLiteral("Description")).split(u'\n');
    EXPECT_GE(description.size(), 2) << "a synopsis and a longer text";
    EXPECT_FALSE(description.first().isEmpty());
    EXPECT_TRUE(
        RelationNames(Field(QStringLiteral("Recommends"))).contains(QStringLiteral("fonts-ipafont-gothic")))
        << Field(QStringLiteral("Recommends")).toStdString();

    const QSet<QString> depends = RelationNames(Field(QStringLiteral("Depends")));
    // libvlc is opened at run time and ffmpeg and ffplay are started as programs, which no linker sees.
    for (const char* name :
         {"libvlc5", "vlc-plugin-base", "ffmpeg", "libqt6widgets6", "libcurl4", "libpcre2-16-0"}) {
        EXPECT_TRUE(depends.contains(QLatin1String(name)))
            << name << " missing from: " << Field(QStringLiteral("Depends")).toStdString();
    }

    // Every library the packaged programs link, and the HTTP library's libcurl, must come from a package it
    // depends on.
    for (const char* file : {"usr/bin/kanorive", "usr/bin/kanorive-rec",
                             "usr/lib/" KANORIVE_LIBRARY_ARCHITECTURE "/kanorive/libkanorive-http.so"}) {
        const QString binary = Installed(QLatin1String(file));
        const ToolRun resolved = RunTool(QStringLiteral("ldd"), {binary});
        ASSERT_EQ(resolved.exitCode, 0) << Describe(QStringLiteral("ldd"), resolved).toStdString();
        std::map<QString, QString> paths;
        const QRegularExpression lddLine(QStringLiteral("^\\s*(\\S+) => (\\S+)"),
                                         QRegularExpression::MultilineOption);
        for (auto match = lddLine.globalMatch(resolved.output); match.hasNext();) {
            const QRegularExpressionMatch line = match.next();
            paths[line.captured(1)] = line.captured(2);
        }
        const QStringList needed = NeededLibraries(binary);
        QStringList neededPaths;
        for (const QString& soname : needed) {
            // The dynamic linker itself is not listed by ldd with an arrow; it is libc6's, like libc.so.6.
            if (!soname.startsWith(QStringLiteral("ld-linux"))) {
                ASSERT_TRUE(paths.contains(soname)) << soname.toStdString() << " not resolved by ldd";
                neededPaths << paths[soname];
            }
        }
        const std::map<QString, QString> owners = OwningPackages(neededPaths);
        for (const QString& path : neededPaths) {
            const auto owner = owners.find(path);
            ASSERT_NE(owner, owners.end()) << path.toStdString() << " belongs to no package";
            EXPECT_TRUE(depends.contains(owner->second))
                << file << ": " << path.toStdString() << " comes from " << owner->second.toStdString()
                << ", which Depends lacks";
        }
        EXPECT_GE(needed.size(), 4) << file;
    }
}

// The names scripts/install-deps prints with `options` (--list and more), one a line.
QSet<QString> ListedPackages(const QStringList& options) {
    const QString script = QStringLiteral(KANORIVE_SOURCE_DIR "/scripts/install-deps");
    const ToolRun listed = RunTool(script, options);
    EXPECT_EQ(listed.exitCode, 0) << Describe(script, listed).toStdString();
    const QStringList lines = listed.output.split(u'\n', Qt::SkipEmptyParts);
    return {lines.begin(), lines.end()};
}

// A listener's install (scripts/run) brings everything the package depends on and recommends, and none of the
// developer's tools; the default install, for the tests, brings those too.
TEST_F(PackageTest, TheRuntimeInstallNamesEveryPackageDependencyAndNoneOfTheTestsTools) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "a sanitized build's package depends on the sanitizers' run-time libraries, which no user's does";
#endif
    const QSet<QString> runtime = ListedPackages({QStringLiteral("--list"), QStringLiteral("--runtime")});
    const QSet<QString> everything = ListedPackages({QStringLiteral("--list")});
    const QSet<QString> needed =
        RelationNames(Field(QStringLiteral("Depends"))) + RelationNames(Field(QStringLiteral("Recommends")));
    ASSERT_GE(needed.size(), 10);
    for (const QString& name : needed) {
        EXPECT_TRUE(runtime.contains(name)) << name.toStdString() << " is missing from --list --runtime";
    }
    for (const char* tool : {"chromium", "clang-tidy", "clang-format", "lintian", "npm", "nginx-light",
                             "libgtest-dev", "xvfb"}) {
        EXPECT_FALSE(runtime.contains(QLatin1String(tool))) << tool << " is in --list --runtime";
        EXPECT_TRUE(everything.contains(QLatin1String(tool))) << tool << " is missing from --list";
    }
    EXPECT_TRUE(everything.contains(runtime));
    for (const QString& name : runtime) {
        EXPECT_FALSE(name.startsWith(QStringLiteral("nginx"))) << name.toStdString();
    }
}

// Starting either program loads no libcurl: only the HTTP library links it, and it exports its one factory.
// The packaged recorder, run where the package was unpacked, finds that library beside it and gets as far as
// a refused connection.
TEST_F(PackageTest, OnlyThePrivateHttpLibraryLinksLibcurlAndTheProgramsFindIt) {
    for (const char* program : {"usr/bin/kanorive", "usr/bin/kanorive-rec"}) {
        const QStringList needed = NeededLibraries(Installed(QLatin1String(program)));
        EXPECT_FALSE(needed.isEmpty()) << program;
        for (const QString& soname : needed) {
            EXPECT_FALSE(soname.startsWith(QStringLiteral("libcurl"))) << program;
        }
    }
    const QString library =
        Installed(QStringLiteral("usr/lib/" KANORIVE_LIBRARY_ARCHITECTURE "/kanorive/libkanorive-http.so"));
    EXPECT_TRUE(NeededLibraries(library).contains(QStringLiteral("libcurl.so.4")));
    const ToolRun exported =
        RunTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                       QStringLiteral("--format=just-symbols"), library});
    EXPECT_EQ(exported.output.split(u'\n', Qt::SkipEmptyParts),
              QStringList{QStringLiteral("KanoriveMakeHttpSessionV2")})
        << Describe(QStringLiteral("nm"), exported).toStdString();

    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KANORIVE_API_HOST"), QStringLiteral("127.0.0.1:1"));
    recorder.setProcessEnvironment(environment);
    recorder.start(
        Installed(QStringLiteral("usr/bin/kanorive-rec")),
        {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--retries"), QStringLiteral("0")});
    ASSERT_TRUE(recorder.waitForFinished(60000)) << recorder.errorString().toStdString();
    const QString errors = QString::fromUtf8(recorder.readAllStandardError());
    EXPECT_EQ(recorder.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("CURLE_COULDNT_CONNECT"))) << errors.toStdString();
}

// Nothing a packager would fix: no error and no warning (the informational tags stay).
TEST_F(PackageTest, LintianFindsNoErrorsOrWarnings) {
    const ToolRun lint =
        RunTool(QStringLiteral("lintian"),
                {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), package_->deb}, 300000);
    ASSERT_TRUE(lint.started) << Describe(QStringLiteral("lintian"), lint).toStdString();
    QStringList errors;
    for (const QString& line : lint.output.split(u'\n')) {
        if (line.startsWith(u"E: ") || line.startsWith(u"W: ")) {
            errors << line;
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Its exit status says whether it ran at all: 0 or 2 (tags were found), never a failure of its own.
    EXPECT_TRUE(lint.exitCode == 0 || lint.exitCode == 2)
        << Describe(QStringLiteral("lintian"), lint).toStdString();
}

TEST_F(PackageTest, PackagedRecorderRunsAndTheDailyServiceStartsIt) {
    const ToolRun version =
        RunTool(Installed(QStringLiteral("usr/bin/kanorive-rec")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.errors.toStdString();
    EXPECT_EQ(version.output, QStringLiteral("kanorive-rec " KANORIVE_VERSION "\n"));
    // systemd looks the service's bare program name up in /usr/bin, where the package puts it.
    QFile service(Installed(QStringLiteral("usr/lib/systemd/user/kanorive-rec.service")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(service.readAll().contains("\nExecStart=kanorive-rec record "));
}

// What a user types to learn about the window, where no display is: on a server, over ssh.
TEST_F(PackageTest, PackagedWindowAnswersHelpAndVersionWithoutADisplay) {
    const struct {
        const char* option;
        const char* firstLine;
    } cases[] = {
        {"--version", "kanorive " KANORIVE_VERSION},
        {"--help", "Usage: kanorive [--help | --version]"},
        {"-h", "Usage: kanorive [--help | --version]"},
    };
    for (const auto& c : cases) {
        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QLatin1String(name));
        }
        window.setProcessEnvironment(environment);
        window.start(Installed(QStringLiteral("usr/bin/kanorive")), {QLatin1String(c.option)});
        ASSERT_TRUE(window.waitForFinished(30000)) << c.option;
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(window.exitCode(), 0) << c.option;
        EXPECT_EQ(QString::fromUtf8(window.readAllStandardOutput()).section(u'\n', 0, 0),
                  QLatin1String(c.firstLine));
        EXPECT_TRUE(window.readAllStandardError().isEmpty()) << c.option;
    }
}

// A man page's SEE ALSO leads to pages that are there: the package's own or those of the packages it depends
// on.
TEST_F(PackageTest, EveryManPageItsSeeAlsoNamesExists) {
    const QString manDir = Installed(QStringLiteral("usr/share/man/man1"));
    const QStringList pages = QDir(manDir).entryList({QStringLiteral("*.1.gz")}, QDir::Files);
    ASSERT_EQ(pages.size(), 2);
    const QRegularExpression reference(QStringLiteral("^\\.BR ([A-Za-z0-9_.\\\\-]+) \\(([1-8])\\)"),
                                       QRegularExpression::MultilineOption);
    for (const QString& page : pages) {
        const ToolRun text = RunTool(QStringLiteral("zcat"), {QDir(manDir).filePath(page)});
        const QString seeAlso = text.output.section(QStringLiteral(".SH SEE ALSO"), 1);
        EXPECT_FALSE(seeAlso.isEmpty()) << page.toStdString();
        for (auto match = reference.globalMatch(seeAlso); match.hasNext();) {
            const QRegularExpressionMatch named = match.next();
            const QString file = QStringLiteral("usr/share/man/man%1/%2.%1.gz")
                                     .arg(named.captured(2), named.captured(1).remove(u'\\'));
            EXPECT_TRUE(QFileInfo::exists(Installed(file)) || QFileInfo::exists(u'/' + file))
                << page.toStdString() << " names " << file.toStdString();
        }
    }
}

TEST_F(PackageTest, PackagedProgramStartsAndShowsItsWindow) {
    const kanorive::test::VirtualDisplay display;
    const QString displayName = QString::fromStdString(display.Name());
    ASSERT_FALSE(displayName.isEmpty()) << "Xvfb did not start: " << display.Error();
    // A working directory without keys.txt or ffmpegdir.txt, and the system's VLC, so that no message box
    // waits.
    QTemporaryDir workingDirectory;
    ASSERT_TRUE(workingDirectory.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("KANORIVE_VLC_DIR"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess kanorive;
    kanorive.setProcessEnvironment(environment);
    kanorive.setWorkingDirectory(workingDirectory.path());
    kanorive.setProcessChannelMode(QProcess::MergedChannels);
    kanorive.start(Installed(QStringLiteral("usr/bin/kanorive")), {});
    ASSERT_TRUE(kanorive.waitForStarted()) << kanorive.errorString().toStdString();

    // Asks the server for a window of that title until one is mapped, the program ends, or time runs out.
    QString windowInfo;
    const QDeadlineTimer deadline(30000);
    bool shown = false;
    while (!shown && kanorive.state() == QProcess::Running && !deadline.hasExpired()) {
        const ToolRun info = RunTool(
            QStringLiteral("xwininfo"),
            {QStringLiteral("-display"), displayName, QStringLiteral("-name"), QStringLiteral("Kanorive")});
        windowInfo = info.output + info.errors;
        shown = info.exitCode == 0 && windowInfo.contains(QStringLiteral("Map State: IsViewable"));
        if (!shown) {
            kanorive.waitForFinished(100);  // returns at once should the program end
        }
    }
    const bool stillRunning = kanorive.state() == QProcess::Running;
    kanorive.kill();
    kanorive.waitForFinished();
    EXPECT_TRUE(shown) << windowInfo.toStdString() << "\nprogram output:\n"
                       << kanorive.readAll().toStdString();
    EXPECT_TRUE(stillRunning) << "the program ended by itself";
}

}  // namespace
