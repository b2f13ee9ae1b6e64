#pragma once
// LocalDateTime: the local calendar date and wall-clock time with milliseconds.

namespace tonvale {

struct LocalDateTime {
    int year = 1970;     // four digits, e.g. 2024
    int month = 1;       // 1..12
    int day = 1;         // 1..31
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..60 (leap second)
    int millisecond = 0; // 0..999
};

} // namespace tonvale
