#pragma once
// The document scanner behind the capture dialog's "&Scan". Each press asks once whether a
// scanner is there and, when there is one, acquires one page to a file. The SANE one answers
// unless another is installed (tests install a double, or SANE's own test device).

#include <QString>

class Scanner {
public:
    virtual ~Scanner() = default;

    // True when at least one scanner is reachable now.
    virtual bool isAvailable() = 0;
    // Scans one page into `path` (a JPEG file); true when the file is there. `path` holds the
    // file's path after the call.
    virtual bool acquire(QString &path) = 0;

    // The process-wide scanner.
    static Scanner &actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr restores SANE's.
    static Scanner *instalar(Scanner *s);
};

// SANE: each call initialises the library and ends it again, so devices plugged in meanwhile
// are seen and nothing stays open between presses. The first device is used with its own
// default options; 8-bit grey, 1-bit line art and 8-bit colour pages are saved, anything else
// (or any SANE failure) gives false.
class ScannerSane final : public Scanner {
public:
    bool isAvailable() override;
    bool acquire(QString &path) override;
};
