#pragma once

#include <QString>

class ManualClock;

// The file log of one test: time comes from the test's manual clock and no
// log file is open yet; leaving closes the log and puts the clock back.
class FreshAppLogger {
public:
    explicit FreshAppLogger(ManualClock& clock);
    ~FreshAppLogger();
    FreshAppLogger(const FreshAppLogger&) = delete;
    FreshAppLogger& operator=(const FreshAppLogger&) = delete;

    // What a log file holds (the active one when no path is given); empty
    // when it cannot be read.
    static QString text(const QString& path = QString());
};
