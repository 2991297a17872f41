// The edits a user makes to parameters through the host: values, keyframes and text as the command
// line writes them, held to each parameter's range.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "host/host_objects.h"

namespace tamsolen::host {

using detail::Effect;
using detail::Param;

namespace {

// Turns user edits, given as numbers or as command-line text, into stored parameter values and
// tells the plug-in about them. Parameters are looked up by name, and an unknown name throws.
// Values and keyframes pass through store_user, which checks their count and holds them to range,
// and then user_changed, which reports the edit. Curves are written straight into the parameter's
// control points, and push buttons store nothing, but both are reported as user edits too.
// set_from_text is the general way in: it picks the parsing by parameter type and throws
// std::invalid_argument for text that does not fit.
Param& require(Effect& e, const std::string& name) {
    Param* p = e.find_param(name);
    if (!p) throw std::invalid_argument("the plug-in has no parameter \"" + name + "\"");
    return *p;
}

// A bound of a numeric parameter, whatever type the plug-in declared it with.
std::optional<double> bound(const Param& p, const char* name, std::size_t index) {
    const Property* b = p.props.find(name);
    // Bounds are held per component, so a component beyond the declared dimension counts as having
    // no bound.
    if (!b || index >= static_cast<std::size_t>(b->dimension())) return std::nullopt;
    if (b->type == Property::Type::Double) return b->doubles[index];
    if (b->type == Property::Type::Int) return double(b->ints[index]);
    return std::nullopt;
}

// A value the user sets is held to the parameter's minimum and maximum, with a warning. Old
// normalised parameters declare their bounds as fractions of the project and are left to the plug-in.
void clamp_to_range(const Param& p, std::vector<double>& values) {
    // Text has no numeric range, and choices and booleans are passed on as they are.
    if (p.is_text || p.plugin_normalised || p.type == kOfxParamTypeChoice || p.type == kOfxParamTypeBoolean)
        return;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<double> low = bound(p, kOfxParamPropMin, i);
        const std::optional<double> high = bound(p, kOfxParamPropMax, i);
        double v = values[i];
        // Each side is tested only if declared. With a range of 0 to 1, 1.5 becomes 1 and is
        // warned about, while 0.4 leaves the loop at the equality test below without a warning.
        if (low && v < *low) v = *low;
        if (high && v > *high) v = *high;
        if (v == values[i]) continue;
        auto shown = [](double x) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.9g", x);
            return std::string(buffer);
        };
        // The warning gives both the value asked for and the one used. A missing bound is printed
        // as an infinity, and the component number appears only when there are several values.
        const std::string text =
            "\"" + p.name + "\"" + (values.size() > 1 ? " (component " + std::to_string(i) + ")" : "") +
            " set to " + shown(values[i]) + ", outside its range " + shown(low.value_or(-HUGE_VAL)) + " to " +
            shown(high.value_or(HUGE_VAL)) + "; " + shown(v) + " is used";
        if (p.effect && p.effect->core) p.effect->core->record_warning(text);
        values[i] = v;
    }
}

// The common gate for user values: it throws before anything is stored if the parameter holds no
// value or the count is wrong. Without a time no key position is passed on; with one, the value is
// stored for that time.
void store_user(Param& p, std::optional<double> time, const std::vector<double>& values,
                const std::string& text) {
    if (!p.has_value) throw std::invalid_argument("parameter \"" + p.name + "\" holds no value");
    if (!p.is_text && values.size() != static_cast<std::size_t>(p.dimension))
        throw std::invalid_argument("parameter \"" + p.name + "\" takes " + std::to_string(p.dimension) +
                                    " value(s)");
    // Clamping works on a copy, as the caller's values are const; what reaches store_value may
    // therefore differ from what was asked for.
    std::vector<double> kept = values;
    clamp_to_range(p, kept);
    detail::store_value(p, time, kept, text);
}

// Call this after the new value is in place, since the plug-in may read the parameter while it
// handles the change.
void user_changed(Effect& e, Param& p, double time) {
    detail::record_change(p, kOfxChangeUserEdited, time);
    e.send_changed(p.name, kOfxTypeParameter, kOfxChangeUserEdited, time);
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so each character goes through
    // unsigned char first.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be one finite number: "1.5x" stops short of the end, "1e999" sets errno,
    // and "inf" and "nan" parse but are not finite. Leading blanks are accepted, because strtod
    // skips them.
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool parse_index(const std::string& text, int& out) {
    double v = 0;
    // The upper limit keeps the cast to int in range. Whole numbers in other spellings pass too,
    // so "2.0" gives 2.
    if (!parse_number(text, v) || v != std::floor(v) || v < 0 || v > 1e9) return false;
    out = static_cast<int>(v);
    return true;
}

// Finds the option a text means, trying it as an index, then as a name, then as a label. Names and
// labels must match exactly, case included; if nothing does, the exception lists the names.
int option_index(const Param& p, const std::string& value, const char* names_property,
                 const char* labels_property) {
    int n = p.props.dimension(names_property);
    int index = 0;
    // An index in range wins over a name: with three options, "1" picks the second even if another
    // option is named "1". A number out of range is still tried as a name.
    if (parse_index(value, index) && index < n) return index;
    for (int i = 0; i < n; ++i)
        if (p.props.get_string(names_property, i) == value) return i;
    for (int i = 0; i < p.props.dimension(labels_property); ++i)
        if (p.props.get_string(labels_property, i) == value) return i;
    std::string options;
    for (int i = 0; i < n; ++i) options += (i ? ", " : "") + p.props.get_string(names_property, i);
    throw std::invalid_argument("\"" + value + "\" is not an option of \"" + p.name +
                                "\" (options: " + options + ")");
}

// Curves as the command line writes them: position:value pairs split by commas, one curve after the
// other split by semicolons.
std::vector<std::vector<std::pair<double, double>>> parse_curves(Param& p, const std::string& text) {
    // Starts with one curve, so empty text gives a single empty curve rather than none.
    std::vector<std::vector<std::pair<double, double>>> curves(1);
    std::size_t start = 0;
    auto bad = [&] {
        return std::invalid_argument(
            "\"" + text + "\" is not a curve for \"" + p.name +
            "\" (use position:value pairs, e.g. 0:0,0.5:0.6,1:1; curves split by ;)");
    };
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;", start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty items are skipped, which lets a curve be left empty: "0:0,1:1;" gives a first
        // curve of two points and a second with none.
        if (!item.empty()) {
            std::size_t colon = item.find(':');
            double key = 0;
            double value = 0;
            if (colon == std::string::npos || !parse_number(item.substr(0, colon), key) ||
                !parse_number(item.substr(colon + 1), value))
                throw bad();
            curves.back().push_back({key, value});
        }
        if (end == std::string::npos) break;
        // Only a semicolon opens a new curve; after a comma the next pair joins the current one.
        // "0:0,1:1;0:0.5" thus becomes two points, then one.
        if (text[end] == ';') curves.emplace_back();
        start = end + 1;
    }
    // Fewer curves than the parameter has are accepted, and set_from_text leaves the rest
    // untouched.
    if (curves.size() > detail::curves_of(p).size())
        throw std::invalid_argument("\"" + p.name + "\" has " + std::to_string(p.curves.size()) +
                                    " curve(s)");
    return curves;
}

}  // namespace

std::vector<std::pair<double, double>> Instance::control_points(const std::string& name, int curve) const {
    Param& p = require(*effect_, name);
    if (!p.is_parametric) throw std::invalid_argument("\"" + name + "\" is not a curve");
    auto& curves = detail::curves_of(p);
    if (curve < 0 || curve >= int(curves.size()))
        throw std::invalid_argument("\"" + name + "\" has no curve " + std::to_string(curve));
    // Returns a copy, so changing the result does not change the parameter.
    return curves[static_cast<std::size_t>(curve)];
}

void Instance::set_control_points(const std::string& name, int curve,
                                  const std::vector<std::pair<double, double>>& points) {
    Param& p = require(*effect_, name);
    if (!p.is_parametric) throw std::invalid_argument("\"" + name + "\" is not a curve");
    auto& curves = detail::curves_of(p);
    if (curve < 0 || curve >= int(curves.size()))
        throw std::invalid_argument("\"" + name + "\" has no curve " + std::to_string(curve));
    // Evaluation needs points in rising order of position, so they are sorted before they replace
    // the old curve. Points at equal positions keep the order they were given in.
    auto sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    curves[static_cast<std::size_t>(curve)] = std::move(sorted);
    user_changed(*effect_, p, effect_->time);
}

bool Instance::has_param(const std::string& name) const {
    return effect_->find_param(name) != nullptr;
}

std::string Instance::param_type(const std::string& name) const {
    return require(*effect_, name).type;
}

// Gives a reference to the parameter's own property set, not a copy.
PropertySet& Instance::param_props(const std::string& name) {
    return require(*effect_, name).props;
}

// Without a time, the value is read at the effect's current time.
std::vector<double> Instance::value(const std::string& name, std::optional<double> time) const {
    const Param& p = require(*effect_, name);
    return p.value_at(time.value_or(effect_->time));
}

std::string Instance::text(const std::string& name, std::optional<double> time) const {
    const Param& p = require(*effect_, name);
    return p.text_at(time.value_or(effect_->time));
}

void Instance::set_value(const std::string& name, const std::vector<double>& value) {
    Param& p = require(*effect_, name);
    store_user(p, std::nullopt, value, {});
    user_changed(*effect_, p, effect_->time);
}

void Instance::set_text(const std::string& name, const std::string& text) {
    Param& p = require(*effect_, name);
    if (!p.is_text) throw std::invalid_argument("parameter \"" + name + "\" does not hold text");
    store_user(p, std::nullopt, {}, text);
    user_changed(*effect_, p, effect_->time);
}

// Unlike set_value, the change is reported at the key's time rather than at the effect's current
// time.
void Instance::set_key(const std::string& name, double time, const std::vector<double>& value) {
    Param& p = require(*effect_, name);
    store_user(p, time, value, {});
    user_changed(*effect_, p, time);
}

void Instance::set_text_key(const std::string& name, double time, const std::string& text) {
    Param& p = require(*effect_, name);
    if (!p.is_text) throw std::invalid_argument("parameter \"" + name + "\" does not hold text");
    store_user(p, time, {}, text);
    user_changed(*effect_, p, time);
}

void Instance::set_from_text(const std::string& name, const std::string& value, std::optional<double> time) {
    Param& p = require(*effect_, name);
    // Used only to report the change; store_user gets the optional itself, so that a missing time
    // still means no keyframe.
    double at = time.value_or(effect_->time);
    if (p.type == kOfxParamTypePushButton) {
        if (time) throw std::invalid_argument("push button \"" + name + "\" has no keyframes");
        // press reports the edit itself, so returning here keeps it from being sent twice.
        press(name);
        return;
    }
    if (p.is_parametric) {
        if (time) throw std::invalid_argument("curve \"" + name + "\" has no keyframes");
        auto curves = parse_curves(p, value);
        // The whole text has been parsed by now, so a mistake in a later curve leaves the earlier
        // ones unchanged. Each curve set sends its own change to the plug-in.
        for (std::size_t c = 0; c < curves.size(); ++c) set_control_points(name, int(c), curves[c]);
        return;
    }
    if (!p.has_value) throw std::invalid_argument("parameter \"" + name + "\" holds no value");
    std::vector<double> values;
    std::string text;
    if (p.type == kOfxParamTypeString || p.type == kOfxParamTypeCustom) {
        text = value;
    } else if (p.type == kOfxParamTypeStrChoice) {
        // The text stored is the option's enum string, even when the user gave its index or label.
        text = p.props.get_string(kOfxParamPropChoiceEnum,
                                  option_index(p, value, kOfxParamPropChoiceEnum, kOfxParamPropChoiceOption));
    } else if (p.type == kOfxParamTypeChoice) {
        values = {double(option_index(p, value, kOfxParamPropChoiceOption, kOfxParamPropChoiceLabelOption))};
    } else if (p.type == kOfxParamTypeBoolean) {
        std::string v = lower(value);
        if (v == "1" || v == "true") {
            values = {1};
        } else if (v == "0" || v == "false") {
            values = {0};
        } else {
            throw std::invalid_argument("\"" + value + "\" is not a boolean for \"" + name +
                                        "\" (use 0, 1, true or false)");
        }
    } else {
        std::size_t start = 0;
        // Allowing start to equal the size gives a trailing comma an empty last part, so "1,2," is
        // refused rather than read as two values. Empty text fails the same way.
        while (start <= value.size()) {
            std::size_t comma = value.find(',', start);
            std::string part =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            double v = 0;
            if (!parse_number(part, v))
                throw std::invalid_argument("\"" + value + "\" is not a number for \"" + name + "\"");
            if (p.is_integral && v != std::floor(v))
                throw std::invalid_argument("\"" + value + "\" is not an integer for \"" + name + "\"");
            values.push_back(v);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // One number sets every component.
        if (values.size() == 1 && p.dimension > 1)
            values.assign(static_cast<std::size_t>(p.dimension), values[0]);
    }
    // Any other mismatch in count is left to store_user: for three components "5" has become 5,5,5
    // by now, while "1,2" throws there.
    store_user(p, time, values, text);
    user_changed(*effect_, p, at);
}

// A button has no value to store, so pressing it only records the change and sends it to the
// plug-in.
void Instance::press(const std::string& button) {
    Param& p = require(*effect_, button);
    if (p.type != kOfxParamTypePushButton)
        throw std::invalid_argument("\"" + button + "\" is not a push button");
    detail::record_change(p, kOfxChangeUserEdited, effect_->time);
    effect_->send_changed(p.name, kOfxTypeParameter, kOfxChangeUserEdited, effect_->time);
}

}  // namespace tamsolen::host
