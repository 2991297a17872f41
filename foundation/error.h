#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace tamsolen {

// The error codes of the whole system. Callers test an Error as a bool and show its message;
// they never branch on a particular value.
enum class CommonError : int {
    success = 0,
    not_supported = 300,  // unsupported format or mode
    exception = 400,      // an operation caught an exception; the message is its text
    not_found = 502,      // a file, application, profile or stored value is missing
    size_mismatch = 503,  // an index or a target buffer does not fit
    not_valid = 504,      // data could not be parsed, or a store is read-only
    no_access = 505,      // a path is not accessible, a folder could not be made, memory not readable
};

}  // namespace tamsolen

template <>
struct std::is_error_condition_enum<tamsolen::CommonError> : std::true_type {};

namespace tamsolen {

class ErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override;
    std::string message(int value) const override;
    // Only the value counts: a code of any category matches a condition of the same value.
    bool equivalent(const std::error_code& code, int condition) const noexcept override;
};

const ErrorCategory& error_category();
std::error_condition make_error_condition(CommonError e);

// The outcome of a fallible operation: a code and a message. True when it holds a failure.
class Error {
  public:
    Error(std::error_condition condition, const std::string& message);
    Error(CommonError code, const std::string& message) : Error(make_error_condition(code), message) {}

    Error(const Error&) = default;
    Error(Error&&) noexcept = default;
    Error& operator=(const Error&) = default;
    Error& operator=(Error&&) noexcept = default;
    ~Error() = default;

    int value() const { return code_.value(); }
    const std::error_code& code() const { return code_; }
    // The stored message, or the category's text for the code when none was given.
    std::string message() const;
    explicit operator bool() const { return code_.value() != 0; }

    static Error ok() { return Error(CommonError::success, std::string()); }

  private:
    std::error_code code_;
    std::string message_;
};

// printf-style builders; the text is cut at 1023 characters. error_string adds "Tamsolen error: ".
// Outside text always goes in as an argument of "%s", never as the format.
[[gnu::format(printf, 1, 2)]] std::string error_string(const char* format, ...);
[[gnu::format(printf, 1, 2)]] std::string message_string(const char* format, ...);

// The Error of the exception being handled, for the catch-all at a boundary: 400 with the
// exception's text, or "unknown" for anything that is not a std::exception. Call it only inside a
// catch handler.
Error current_exception_error();

}  // namespace tamsolen

namespace nonstd {

template <class T, class E = tamsolen::Error>
using expected = std::expected<T, E>;

template <class E>
std::unexpected<std::decay_t<E>> make_unexpected(E&& e) {
    return std::unexpected<std::decay_t<E>>(std::forward<E>(e));
}

}  // namespace nonstd
