// How the modules mark their entry points for export: on Windows the .def
// files name them, elsewhere they are the only symbols the shared object
// shows (everything else is built hidden).
#pragma once

#if defined(_WIN32)
#define KESTRIN_EXPORT
#else
#define KESTRIN_EXPORT __attribute__((visibility("default")))
#endif
