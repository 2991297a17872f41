/*
 * Matches the arguments against the accepted options by exact name in one pass from left to right,
 * then looks for required options that never came. The first problem met ends the parse, so an
 * error names one fault and no partly filled result gets out.
 */
#include "apps/command_line.h"

#include <algorithm>

namespace tamsolen::apps {

std::expected<CommandLine, std::string> parse(const std::vector<std::string>& arguments,
                                              const std::vector<Option>& options) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
        if (option == options.end()) return std::unexpected("unknown argument \"" + name + "\"");
        if (line.values.count(name) || line.flags.count(name))
            return std::unexpected("\"" + name + "\" is given more than once");
        if (!option->takes_value) {
            line.flags.insert(name);
            continue;
        }
        if (i + 1 >= arguments.size()) return std::unexpected("\"" + name + "\" needs a value");
        // The next argument is taken as the value whatever it looks like, and the increment keeps
        // the loop from reading it as a name: "-c --title x" gives -c the value "--title", then
        // fails on "x".
        line.values[name] = arguments[++i];
    }
    for (const Option& o : options)
        if (o.required && !line.values.count(o.name) && !line.flags.count(o.name))
            return std::unexpected("\"" + o.name + "\" is missing");
    return line;
}

void report_arguments(std::ostream& out, const std::string& name, const std::vector<std::string>& arguments) {
    out << name << " received " << arguments.size() << " arguments:\n";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        out << "argument " << i + 1 << ": " << arguments[i] << "\n";
}

}  // namespace tamsolen::apps
