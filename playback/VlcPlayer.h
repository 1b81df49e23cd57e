#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include <QString>

#include "core/MessageFn.h"

namespace kanorive {

// libvlc's version 3 interface, as much of it as the player uses. Declared here because nothing of VLC is
// needed to build: the library is found and loaded when a playback starts.
namespace vlc {
struct Instance;
struct Media;
struct MediaPlayer;
struct LogContext;

using NewFn = Instance* (*)(int argc, const char* const* argv);
using MediaNewLocationFn = Media* (*)(Instance* instance, const char* location);
using MediaPlayerNewFromMediaFn = MediaPlayer* (*)(Media* media);
using MediaReleaseFn = void (*)(Media* media);
using MediaPlayerPlayFn = int (*)(MediaPlayer* player);
using MediaPlayerSetHwndFn = void (*)(MediaPlayer* player, void* window);
using VideoSetScaleFn = void (*)(MediaPlayer* player, float factor);
using MediaAddOptionFn = void (*)(Media* media, const char* option);
using MediaPlayerIsPlayingFn = int (*)(MediaPlayer* player);
using MediaPlayerStopFn = void (*)(MediaPlayer* player);
using MediaPlayerReleaseFn = void (*)(MediaPlayer* player);
using ReleaseFn = void (*)(Instance* instance);
using LogFn = void (*)(void* data, int level, const LogContext* context, const char* format, va_list args);
using LogSetFn = void (*)(Instance* instance, LogFn log, void* data);
}  // namespace vlc

// One VLC playback: the library handles, the entry points found in libvlc and the libvlc objects. A new
// record holds nothing; LoadVlc fills the handles and entries, OpenVlcMedia the objects.
struct VlcPlayer {
    void* CoreLib = nullptr;
    void* VlcLib = nullptr;
    vlc::NewFn libvlc_new = nullptr;
    vlc::MediaNewLocationFn libvlc_media_new_location = nullptr;
    vlc::MediaPlayerNewFromMediaFn libvlc_media_player_new_from_media = nullptr;
    vlc::MediaReleaseFn libvlc_media_release = nullptr;
    vlc::MediaPlayerPlayFn libvlc_media_player_play = nullptr;
    vlc::MediaPlayerSetHwndFn libvlc_media_player_set_hwnd = nullptr;      // looked up, never called
    vlc::VideoSetScaleFn libvlc_video_set_scale = nullptr;                 // looked up, never called
    vlc::MediaAddOptionFn libvlc_media_add_option = nullptr;               // looked up, never called
    vlc::MediaPlayerIsPlayingFn libvlc_media_player_is_playing = nullptr;  // looked up, never called
    vlc::MediaPlayerStopFn libvlc_media_player_stop = nullptr;
    vlc::MediaPlayerReleaseFn libvlc_media_player_release = nullptr;
    vlc::ReleaseFn libvlc_release = nullptr;
    vlc::LogSetFn libvlc_log_set = nullptr;  // optional: libvlc's log goes to kanorive.vlc through it
    vlc::MediaPlayer* MediaPlayer = nullptr;
    vlc::Instance* Instance = nullptr;
    vlc::Media* Media = nullptr;  // released as soon as the player holds it
};

// The library files looked for in VLC's directory, in the order they are loaded.
inline constexpr const char* kVlcCoreLibraryName = "libvlccore.so.9";
inline constexpr const char* kVlcLibraryName = "libvlc.so.5";

// Loads both libraries from ReadVlcInstallDir() and looks up the entry points. Every library that does not
// load and every entry that is missing is told through `message`, one at a time, and the work goes on. The
// handles are never closed.
void LoadVlc(VlcPlayer& player, const MessageFn& message);

// LoadVlc, then the instance, the media for `url` and its media player. libvlc's own log goes to the logging
// category kanorive.vlc at debug level, off unless QT_LOGGING_RULES turns it on (kanorive.vlc.debug=true). A
// step whose entry or object is missing is left out and leaves its result empty.
void OpenVlcMedia(VlcPlayer& player, const std::string& url, const MessageFn& message);

// Starts the media player, if there is one.
void PlayVlcMedia(VlcPlayer& player);

// Stops and releases the media player and releases the instance. A record without them is left alone, so
// stopping twice is harmless.
void StopVlcMedia(VlcPlayer& player);

}  // namespace kanorive
