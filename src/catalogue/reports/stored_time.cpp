// Stored date-time texts to milliseconds; see stored_time.h.
#include "catalogue/reports/stored_time.h"

namespace zendra::catalogue::reports {
namespace {

// The digits at [from, from + count), or -1.
int digits(std::string_view text, std::size_t from, std::size_t count) {
    // Callers check the text length first, so [from, from + count) is in range. A non-digit gives
    // -1, which the range check later rejects.
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Counts years from March so the leap day ends the year. For January, year drops by one and
    // dayOfYear = (153*10+2)/5 + day - 1 = 306 + day - 1.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

std::optional<std::int64_t> storedTimeMilliseconds(std::string_view text) {
    // Drops a trailing 'Z'. The accepted lengths are 19 (no milliseconds) and 23 (with ".mmm").
    if (!text.empty() && text.back() == 'Z')
        text.remove_suffix(1);
    if (text.size() != 19 && text.size() != 23)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':' || (text.size() == 23 && text[19] != '.'))
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    const int millisecond = text.size() == 23 ? digits(text, 20, 3) : 0;
    // February gets a 29th day in leap years: years divisible by 4 but not by 100, or divisible by
    // 400.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Out-of-range fields are the engine's to judge (it normalises some of them).
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        day > kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0))
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day);
    // Each day is 86,400,000 ms. For example, hour 8 and minute 30 add (8*60+30)*60000 =
    // 30,600,000 ms to the day's start.
    return ((days * 24 + hour) * 60 + minute) * 60000 + std::int64_t(second) * 1000 + millisecond;
}

} // namespace zendra::catalogue::reports
