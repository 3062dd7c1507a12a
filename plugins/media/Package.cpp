// The run-time package mediaplugins_4_2: the music-server and media-player applets.
// Its classes join the list below in the package's order; loading the
// package registers them once.
#include "plugins/media/MusicServerApplets.h"

namespace {

[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses(MediaPluginClasses());
    return true;
}();

} // namespace
