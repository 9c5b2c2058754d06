#pragma once
// What Excel does with a text put into a cell that is not formatted as text:
// a text that reads as a number becomes that number.

#include <optional>
#include <string_view>

// The number a text spells in the invariant way: an optional sign, digits
// with an optional "." and decimals (or "." and decimals), an optional
// exponent ("e" or "E", optional sign, digits), nothing before or after.
// "0012345" is 12345. nullopt for anything else, a number too large for a
// double included ("1e999"), an integer beyond 2^53, which a double would
// round (a 64-bit id), and for spellings of other locales ("1,5",
// "1.234,50"), grouped digits, spaces, "inf" and "nan".
std::optional<double> NumberInText(std::string_view text);
