// Keeping Mesa's driver modules loaded until the process ends, for LeakSanitizer.
//
// A GL program ends with a few kilobytes that Mesa never frees. Mesa's EGL and DRI modules are unloaded at
// exit before LeakSanitizer reports, so the stacks of those blocks read "<unknown module>" and no suppression
// can name them: the run fails although none of our code leaked. Opening each module once more with
// RTLD_NODELETE keeps it mapped, its static data stays reachable, and the report is clean. Whatever creates a
// GL context under the sanitizers (the offscreen render harness, the window shell of a sanitizer build) calls
// this once the context exists, because only then are the driver modules loaded.
#pragma once

namespace zintu {

// Pins every loaded "*_dri.so", libEGL_mesa and libGLX_mesa module (found with dl_iterate_phdr, opened again
// with RTLD_NOLOAD | RTLD_NODELETE, so nothing new is loaded). Returns how many modules it pinned; 0 when no
// Mesa module is loaded yet. Safe to call more than once.
int pin_mesa_modules();

}  // namespace zintu
