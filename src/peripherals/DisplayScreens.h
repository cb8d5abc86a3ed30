#pragma once

#include <QString>

class QScreen;

// The monitors the system reports. The terminal asks only how many there
// are; tests give a list of their own.
class DisplayScreens {
public:
    virtual ~DisplayScreens() = default;
    virtual int count() const = 0; // 0 when asking fails

    static const DisplayScreens& system();
    // Where the customer's window goes: the first screen, in the system's
    // order, that is not the primary one; the primary one when alone.
    static QScreen* customerScreen();
};
