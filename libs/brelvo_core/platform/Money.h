#pragma once

// Money is a double rounded to 2 decimals by formatting and parsing back.
namespace Money {
double round2(double value);
}
