/*
 * Counts the whole units of a cart line: 2.7 gives 2, and NaN gives 0.
 */
#include "CartItemForOffer.h"

#include <cmath>
#include <limits>

int offline::CartItemForOffer::wholeUnits() const
{
    if (!std::isfinite(quantity) || quantity <= 0)
        return 0;
    return quantity >= double(std::numeric_limits<int>::max())
        ? std::numeric_limits<int>::max()
        : int(std::floor(quantity));
}
