#include "Money.h"

#include <QString>

double Money::round2(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}
