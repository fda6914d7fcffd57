// Leaks of libraries the tests load, not of ours, that LeakSanitizer is told to pass over in every test program.

// Fontconfig keeps the patterns of the fonts it matched for the life of the process (the test application
// stays to the end of it, and FcFini cannot free them while other tests hold fonts of their own).
// SANE's test backend loses a buffer when a scan is cancelled while its reader thread is still ending.
// Qt's X platform keeps a D-Bus buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libsane-test\n"
         "leak:libdbus-1.so\n";
}
