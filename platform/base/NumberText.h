// Whole numbers read from an argument, a script or a file: each within the range of int, never
// clamped and never taken modulo 2^32 ("4294967296" is no 0). Header-only: the host reads its
// arguments with it too, without the library.
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

namespace vq {

namespace detail {
// The digits after an optional sign at text[pos]: true with the value when it fits an int.
inline bool SignedDigits(std::string_view text, std::size_t& pos, int& value) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    long long v = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        v = v * 10 + (text[pos] - '0');
        if (v > limit)
            return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}
} // namespace detail

// The whole text as one number: a sign and digits, nothing before or after them. False when it is
// none or does not fit.
inline bool WholeInt(std::string_view text, int& value) {
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t pos = 0;
    int v = 0;
    if (!detail::SignedDigits(text, pos, v) || pos == start || pos != text.size())
        return false;
    value = v;
    return true;
}

// What atoi takes of the text (blanks, a sign, the digits after it; anything after them is left):
// 0 when there are no digits. False when the number does not fit.
inline bool LeadingInt(std::string_view text, int& value) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    int v = 0;
    if (!detail::SignedDigits(text, pos, v))
        return false;
    value = v;
    return true;
}

} // namespace vq
