#pragma once

#include <QString>

// The one money rounding of the terminal. Money is a double; rounding to two
// decimals formats the exact decimal expansion of the double with two digits
// (a remainder of exactly one half goes away from zero) and reads it back,
// so 2.675 (held just below) gives 2.67 while 0.125 gives 0.13.
class MoneyRounding {
public:
    MoneyRounding() = delete;

    static double round(double value);
    // Rounding to a multiple of `unit`, then to two decimals; a unit of zero
    // or less is plain two-decimal rounding.
    static double roundToNearest(double value, double unit);
    static double roundUpToNearest(double value, double unit);
    static double roundDownToNearest(double value, double unit);
    // At most two decimals without trailing zeros or point: 12, 12.5, 12.05
    // (9.999 reads 10).
    static QString shortText(double value);
};
