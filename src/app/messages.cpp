// The wording rules of the application's messages.
#include "app/messages.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <string_view>

#include "norvane/platform/exceptions.h"

namespace norvane {

// Builds the text of what the application reports: an ending is judged by the last character
// alone, a size is scaled by repeated division, and a failure is thrown again to find its type.
std::string Sentence(std::string message) {
    static constexpr std::string_view kEnds = ".!? \n";
    if (!message.empty() && kEnds.find(message.back()) == std::string_view::npos) message += '.';
    return message;
}

std::string ByteCountText(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // 13107200 is divided twice and gives "12.5 MiB"; the bound on unit keeps larger sizes in TiB.
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// The failure must not be null. The first matching clause wins, so std::bad_alloc has to stand
// before std::exception, its base.
std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.MessageWithReason();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace norvane
