#pragma once

#include <string>

namespace kanorive {

// Where libvlc lives: KANORIVE_VLC_DIR when it is set (an empty value means VLC is not installed), otherwise
// the first standard library directory of the dynamic linker that holds libvlc.so.5; empty when there is
// none.
std::string ReadVlcInstallDir();

}  // namespace kanorive
