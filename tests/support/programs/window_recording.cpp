// The program's window, run through the program's entry, recording one episode: the stream at the address
// in KANORIVE_TEST_STREAM, titled by KANORIVE_TEST_TITLE. Messages go to standard error instead of a box
// that nobody would close. Tests end it with signals; with KANORIVE_TEST_CLOSE set, the window is closed as
// soon as the recording has started.
#include <cstdio>

#include <QApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/Entry.h"
#include "app/Messages.h"
#include "app/Unit1.h"

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    kanorive::SetMessageHandler([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    // Once the entry has shown the window: the user picks "Record" and double-clicks the episode.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<kanorive::TForm1*>(widget);
            if (form == nullptr) {
                continue;
            }
            const QString title = qEnvironmentVariable("KANORIVE_TEST_TITLE");
            kanorive::State().EpisodeTitles = {title};
            kanorive::State().EpisodeStreamURLs = {qEnvironmentVariable("KANORIVE_TEST_STREAM")};
            form->AddEpisode(title, 0);
            form->RadioButton3->click();
            const QPoint cell = form->ListBox1->visualItemRect(form->ListBox1->item(0)).center();
            QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(form->ListBox1->viewport(), Qt::LeftButton, {}, cell);
            std::printf("recording\n");
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("KANORIVE_TEST_CLOSE")) {
                form->close();
            }
        }
    });
    return kanorive::RunKanorive();
}
