#pragma once

// What passes between the program and data/app.so: plain C, so that the two sides share
// nothing but Qt.

class QWidget;

extern "C" {

struct ZarvelaStart {
    int version;               // kZarvelaStartVersion
    QWidget* host;             // the window's client area; the application builds itself inside
    const char* startAddress;  // UTF-8 or null; the desktop passes null (no demo option)
    const char* profileDir;    // UTF-8 or null: the user's application-data folder
    // Called once, perhaps before zarvela_main returns: 0 when the first screen is built and can
    // be shown, kZarvelaFailed when starting failed (the user has been told), kZarvelaHandedOver
    // when another running program has the data folder and brings its window forward instead.
    void (*ready)(void* context, int status);
    void* context;
};

// Starts the application; returns 0 when the start is under way (ready follows), 1 otherwise.
int zarvela_main(const ZarvelaStart* start);
// Takes the application down before the window goes away.
void zarvela_stop();
}

inline constexpr int kZarvelaStartVersion = 1;
inline constexpr int kZarvelaFailed = 1;
inline constexpr int kZarvelaHandedOver = 2;
using ZarvelaMainFn = int (*)(const ZarvelaStart*);
using ZarvelaStopFn = void (*)();
