/*
 * Gives the project's error codes their category, texts and comparison rule, and builds the
 * messages that an Error carries. An Error keeps its own message and falls back to the category's
 * text when that is empty. The two printf-style builders share one bounded formatter, and a caught
 * exception can be turned into an Error as well.
 */
#include "foundation/error.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

namespace tamsolen {

namespace {

constexpr std::size_t message_buffer_size = 1024;
constexpr const char* error_prefix = "Tamsolen error: ";
constexpr const char* unknown_exception_message = "unknown";

[[gnu::format(printf, 1, 0)]] std::string format_bounded(const char* format, va_list args) {
    char buffer[message_buffer_size] = {};
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return std::string(buffer);
}

}  // namespace

const char* ErrorCategory::name() const noexcept {
    return "Tamsolen";
}

std::string ErrorCategory::message(int value) const {
    // Only 0 and 300 have a text here, so an Error with another code needs its own message to be
    // useful.
    switch (value) {
        case 0:
            return "OK";
        case 300:
            return "Not supported format";
        default:
            return "Unknown error";
    }
}

bool ErrorCategory::equivalent(const std::error_code& code, int condition) const noexcept {
    return code.value() == condition;
}

const ErrorCategory& error_category() {
    // Standard categories are compared by address, so there must be one shared instance; it is
    // made on first use.
    static const ErrorCategory category;
    return category;
}

std::error_condition make_error_condition(CommonError e) {
    return std::error_condition(static_cast<int>(e), error_category());
}

Error::Error(std::error_condition condition, const std::string& message)
    : code_(condition.value(), condition.category()), message_(message) {}

std::string Error::message() const {
    return message_.empty() ? code_.category().message(code_.value()) : message_;
}

std::string error_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_bounded(format, args);
    va_end(args);
    // The prefix is added after the cut, so the result can reach 16 + 1023 = 1039 characters.
    return error_prefix + text;
}

std::string message_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_bounded(format, args);
    va_end(args);
    return text;
}

Error current_exception_error() {
    try {
        // Rethrows the exception being handled so that its type can be sorted out here; with none
        // active, this ends the program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    } catch (...) {
        return Error(CommonError::exception, unknown_exception_message);
    }
}

}  // namespace tamsolen
