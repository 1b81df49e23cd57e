// Plays the address given through the real libvlc for a second and a half, then stops: what a test of
// libvlc's own output runs, so that the output is this process's alone.
#include <chrono>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "playback/VlcPlayer.h"

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);  // reads QT_LOGGING_RULES
    if (argc != 2) {
        return 2;
    }
    kanorive::VlcPlayer player;
    kanorive::OpenVlcMedia(player, argv[1], {});
    if (player.MediaPlayer == nullptr) {
        return 1;
    }
    kanorive::PlayVlcMedia(player);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kanorive::StopVlcMedia(player);
    return 0;
}
