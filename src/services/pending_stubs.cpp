// TEMPORARY: weak placeholders so the tree links while the services are being written.
// Each real definition overrides its placeholder; this file is deleted once all have landed.
#include <cstdlib>
#include "services/console.h"
#include "services/errors.h"
#include "services/line_entry.h"
#include "services/numeric_text.h"
#include "services/output_files.h"

#define WEAK __attribute__((weak))
WEAK void consoleStart() {}
WEAK void consoleEnd() {}
WEAK void clearScreen() {}
WEAK void writeText(const std::string&, bool) {}
WEAK std::string repeatChar(int count, const std::string& s, Place) { return std::string(count, s[0]); }
WEAK void writeChar(uint8_t) {}
WEAK void screenWriteRun(const std::string&) {}
WEAK void screenWriteChar(uint8_t) {}
WEAK void screenLineEnd() {}
WEAK void screenStepBack() {}
WEAK void showCursor(bool) {}
WEAK void hideCursor() {}
WEAK void switchKeyLabels() {}
WEAK void presentScreen() {}
WEAK KeyWord waitForKey() { return {}; }
WEAK bool keyReady() { return false; }
WEAK void writeRedirectedOutput(const std::string& s) { writeStandardOutput(s.data(), s.size()); }
WEAK void writeDirectConsole(uint8_t b) { writeStandardOutput(&b, 1); }
WEAK void beep() {}
WEAK std::string readLine(const std::string&, Place) { return {}; }
WEAK void openOutputFile(const std::string&, int, Place) {}
WEAK void writeChannelText(int, const std::string&, Place) {}
WEAK void writeChannelLine(int, const std::string&, Place) {}
WEAK void closeChannel(int, Place) {}
WEAK void closeAllChannels(Place) {}
WEAK int channelWidth(int, Place) { return 255; }
WEAK int channelColumn(int, Place) { return 0; }
WEAK int buildFullPath(const std::string&, char, const std::string&, std::string&) { return 64; }
WEAK double readNumber(const std::string&, Place) { return 0; }
WEAK std::string formatNumber(double) { return " 0"; }
WEAK void writeNumberItem(int, const std::string&, Place) {}
WEAK bool takeKey(KeyboardRecord&, KeyWord&) { return false; }
WEAK bool keyWaiting(KeyboardRecord&) { return false; }
WEAK void flushKeyboard(KeyboardRecord&) {}
WEAK void raiseError(int, Place) { std::exit(1); }
WEAK void reportBreak() { std::exit(130); }
WEAK void endProgram() { std::exit(0); }
WEAK void endOnSignal(int s) { std::exit(128 + s); }
WEAK const char* errorText(int) { return "Unprintable error"; }
WEAK std::string formatPlace(Place) { return "0000:0000"; }
WEAK void runStartupChecks() {}
WEAK int checkDosVersion(int, int) { return 0; }
WEAK void endWithStartupReport(const char*) { std::exit(1); }
