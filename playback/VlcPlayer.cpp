/*
 * Plays a stream through libvlc, which is loaded at run time instead of being linked. The state
 * lives in the caller's VlcPlayer record: opening fills it with library handles, function pointers
 * and libvlc objects, each made from the one before, and playing and stopping work from what it
 * finds there. Null is the only sign of a failed step, so later steps test for it rather than for
 * an error code. The order is open, play, stop, and a record can be opened again after a stop.
 */
#include "playback/VlcPlayer.h"

#include <dlfcn.h>

#include <cstdio>

#include <QLoggingCategory>

#include "core/LibraryFunction.h"
#include "playback/VlcInstallDir.h"

namespace kanorive {
namespace {

// Fn is deduced from the field passed as `entry`, so the pointer type asked for always matches the
// field it is stored in.
template <typename Fn>
void LookUp(void* library, const char* name, const char* failureText, Fn& entry, const MessageFn& message) {
    entry = LibraryFunction<Fn>(library, name);
    if (entry == nullptr && message) {
        message(QString::fromLatin1(failureText));
    }
}

// QtInfoMsg leaves debug messages disabled by default, which is what the isDebugEnabled() tests
// below depend on.
Q_LOGGING_CATEGORY(VlcLogCategory, "kanorive.vlc", QtInfoMsg)

// libvlc's log callback, on libvlc's threads: each message, formatted, to kanorive.vlc.
extern "C" void ForwardVlcLog(void* /*data*/, int /*level*/, const vlc::LogContext* /*context*/,
                              const char* format, va_list args) {
    // Tested for each message, so that text nobody will see is not formatted.
    if (!VlcLogCategory().isDebugEnabled() || format == nullptr) {
        return;
    }
    // vsnprintf ends the text within this size: a message of 2000 bytes keeps its first 1023 and
    // the terminating null.
    char text[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(text, sizeof text, format, args);
#pragma GCC diagnostic pop
    // The text goes in as an argument, since a percent sign left in it would be read as a
    // conversion if it were the format.
    qCDebug(VlcLogCategory, "%s", text);
}

}  // namespace

void LoadVlc(VlcPlayer& player, const MessageFn& message) {
    // The slash makes dlopen take the name as a path and not search for it: "/usr/lib" gives
    // "/usr/lib/libvlc.so.5". An empty directory gives "/libvlc.so.5", so the linker's own search
    // does not find a VLC that was reported as not installed.
    const std::string dir = ReadVlcInstallDir() + "/";
    const std::string vlcPath = dir + kVlcLibraryName;
    const std::string corePath = dir + kVlcCoreLibraryName;

    // libvlc needs the core library; loading it first makes the failure of either one show on its own.
    player.CoreLib = dlopen(corePath.c_str(), RTLD_NOW);
    // RTLD_NOW resolves the library's undefined symbols here, so an unresolved one shows as a null
    // handle instead of ending the program at a later call.
    player.VlcLib = dlopen(vlcPath.c_str(), RTLD_NOW);
    if (player.VlcLib == nullptr && message) {
        message(QStringLiteral("libvlc.so.5 loading error"));
    }
    if (player.CoreLib == nullptr && message) {
        message(QStringLiteral("libvlccore.so.9 loading error"));
    }

    // Fixed texts: the failure messages read as users know them, spelling included.
    void* lib = player.VlcLib;
    LookUp(lib, "libvlc_new", "getting libvlc_new is failed", player.libvlc_new, message);
    LookUp(lib, "libvlc_media_new_location", "getting libvlc_media_new_location is failed",
           player.libvlc_media_new_location, message);
    LookUp(lib, "libvlc_media_player_new_from_media", "getting libvlc_player_new_from_media is failed",
           player.libvlc_media_player_new_from_media, message);
    LookUp(lib, "libvlc_media_release", "getting libvlc_media_release is failed", player.libvlc_media_release,
           message);
    LookUp(lib, "libvlc_video_set_scale", "getting libvlc_video_set_scale is failed",
           player.libvlc_video_set_scale, message);
    LookUp(lib, "libvlc_media_player_play", "getting libvlc_media_player_play is failed",
           player.libvlc_media_player_play, message);
    LookUp(lib, "libvlc_media_add_option", "getting libvlc_media_add_option is failed",
           player.libvlc_media_add_option, message);
    LookUp(lib, "libvlc_media_player_is_playing", "getting libvlc_media_player_is_playing is failed",
           player.libvlc_media_player_is_playing, message);
    LookUp(lib, "libvlc_media_player_set_hwnd", "getting libvlc_media_player_set_hwnd is failed",
           player.libvlc_media_player_set_hwnd, message);
    LookUp(lib, "libvlc_media_player_stop", "getting libvlc_media_player_stop is failed",
           player.libvlc_media_player_stop, message);
    LookUp(lib, "libvlc_media_player_release", "getting libvlc_media_player_release is failed",
           player.libvlc_media_player_release, message);
    LookUp(lib, "libvlc_release", "getting libvlc_release is failed", player.libvlc_release, message);
    // Looked up without LookUp, so that its absence is not reported: playback works without it.
    player.libvlc_log_set = LibraryFunction<vlc::LogSetFn>(lib, "libvlc_log_set");
}

// Expects a record without live objects: Instance and MediaPlayer are overwritten without being
// released, so StopVlcMedia comes before a second open.
void OpenVlcMedia(VlcPlayer& player, const std::string& url, const MessageFn& message) {
    LoadVlc(player, message);
    if (player.libvlc_new != nullptr) {
        // Unless its log is asked for, libvlc starts quiet, so that nothing of it reaches the terminal before
        // its log is taken over either.
        const char* const quiet[] = {"--quiet"};
        // The count must match the array: 1 for the single entry in `quiet`, 0 when no options are
        // passed.
        player.Instance =
            VlcLogCategory().isDebugEnabled() ? player.libvlc_new(0, nullptr) : player.libvlc_new(1, quiet);
        if (player.Instance != nullptr && player.libvlc_log_set != nullptr) {
            // Set before the media and the player are made, so that messages from those steps are
            // forwarded too.
            player.libvlc_log_set(player.Instance, &ForwardVlcLog, nullptr);
        }
    }
    if (player.libvlc_media_new_location != nullptr && player.Instance != nullptr) {
        player.Media = player.libvlc_media_new_location(player.Instance, url.c_str());
    }
    if (player.libvlc_media_player_new_from_media != nullptr && player.Media != nullptr) {
        player.MediaPlayer = player.libvlc_media_player_new_from_media(player.Media);
    }
    // The player keeps its own reference; ours is not needed any more.
    if (player.libvlc_media_release != nullptr && player.Media != nullptr) {
        // Also reached when no player could be made, so the media is released on that path as
        // well.
        player.libvlc_media_release(player.Media);
        player.Media = nullptr;
    }
}

void PlayVlcMedia(VlcPlayer& player) {
    if (player.libvlc_media_player_play != nullptr && player.MediaPlayer != nullptr) {
        player.libvlc_media_player_play(player.MediaPlayer);
    }
}

void StopVlcMedia(VlcPlayer& player) {
    // The player goes before the instance it was made from, and is stopped before it is released.
    if (player.MediaPlayer != nullptr) {
        if (player.libvlc_media_player_stop != nullptr) {
            player.libvlc_media_player_stop(player.MediaPlayer);
        }
        if (player.libvlc_media_player_release != nullptr) {
            player.libvlc_media_player_release(player.MediaPlayer);
        }
        // Cleared even if an entry was missing, so that a later stop or play skips it.
        player.MediaPlayer = nullptr;
    }
    // Also when no player could be made from it, the instance is ours to release.
    if (player.Instance != nullptr) {
        if (player.libvlc_release != nullptr) {
            player.libvlc_release(player.Instance);
        }
        player.Instance = nullptr;
    }
}

}  // namespace kanorive
