#pragma once

// A page's parameters, declared once. Each page keeps one table of rows; what the host is told
// (describe), which parameters an instance holds (fetch) and how their values at the render time
// reach the effect state (update) are all read from it.
//
// A row: the kind, the name, the labels (label, short label, long label; a null short label sets
// the label alone), the hint, the state value
// it stands for (its default comes from the default state, and the render-time value goes back
// there), the range and increment of a slider, and flags. A parameter's parent is the group row
// above it; a group's own rows follow it. Rows under a group that the masks leave undefined are
// not defined either.
//
//   constexpr pages::Parameter kParameters[] = {
//       {.kind = Kind::group, .name = "filmBreath", .labels = same("Film Breath"), .hint = "Film Breath"},
//       {.kind = Kind::amount, .name = "filmBreathExposure", .labels = same("Exposure"),
//        .hint = "Exposure Breath", .value = TSLN_STATE(film_breath.exposure.impact)},
//       {.kind = Kind::toggle, .name = "filmBreathEnabled", .labels = same("Enabled"),
//        .flags = fixed | off_when_missing, .value = TSLN_STATE(film_breath.enabled),
//        .enabled_by = plugin::Group::film_breath},
//   };

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ofx/group.h"
#include "openfx/support/ofxs.h"
#include "state/state.h"

// The state value a row stands for, as a path below State: TSLN_STATE(film_breath.period).
#define TSLN_STATE(path) (+[](::tamsolen::State & s) -> auto& { return s.path; })

namespace tamsolen::ofx::pages {

enum class Kind {
    group,          // holds the rows after it, up to the next group
    amount,         // a slider over a Limits or Cut value: default and range from the state, whole
                    // steps unless an increment is given
    slider,         // a slider over a float value: default from the state, range and increment here
    int_slider,     // an integer slider over an integer value
    int_value,      // an integer without a range
    toggle,         // a switch over a bool value; evaluated on change
    string_choice,  // a choice of strings that the page fills; saved unless from_profiles. A host
                    // without string choices gets a choice by index (see strings_offered)
    choice,         // a choice by index, of the options given here or that the page fills; with a
                    // value, the chosen index; saved unless from_profiles
    text,           // a string that the page keeps; saved with the project
    push_button,
    position,  // a point in the frame over a position's coordinates, each from −1 to 1; the host's
               // own handle moves it where the host has one
    moment,    // an absolute time, a double from 0 without a slider; the page's own business
};

struct Labels {
    const char* label;
    const char* short_label;
    const char* long_label;
};
// One text for all three labels.
constexpr Labels same(const char* label) {
    return {label, label, label};
}

enum Flag : unsigned {
    none = 0,
    secret = 1u << 0,            // hidden from the user
    fixed = 1u << 1,             // does not animate
    off_page = 1u << 2,          // not listed on the page
    off_when_missing = 1u << 3,  // a switch the instance lacks turns its feature off, an amount to 0
    // A choice filled from the profile stores: not saved with the project, since its options follow
    // the stores; the page keeps the chosen record in a hidden parameter of its own.
    from_profiles = 1u << 4,
    not_evaluated = 1u << 5,  // changing it does not make the host render
    negated = 1u << 6,        // a switch that is on when its state value is off
    alone = 1u << 7,          // enabled_by only when the second mask is exactly that bit
    top_level = 1u << 8,      // not a child of the group above it (the rows after it still are)
    unsaved = 1u << 9,        // not saved with the project
};

using LimitsValue = State::Limits& (*)(State&);
using CutValue = State::Cut& (*)(State&);
using FloatValue = float& (*)(State&);
using IntValue = std::int32_t& (*)(State&);
using BoolValue = bool& (*)(State&);
using PointValue = State::Position::Coord& (*)(State&);
using StateValue =
    std::variant<std::monostate, LimitsValue, FloatValue, IntValue, BoolValue, PointValue, CutValue>;

struct Range {
    double min = 0, max = 0;
};

struct Parameter {
    Kind kind;
    const char* name;
    Labels labels;
    const char* hint = nullptr;  // none when null
    unsigned flags = none;
    // Where the value lives in the state; a parameter without one is the page's own business.
    StateValue value{};
    Range range{};         // of a slider and an integer slider
    double increment = 0;  // of a slider (and of an amount, whose steps are whole without it)
    // A switch that also starts on when the second mask has this bit.
    plugin::Group enabled_by = plugin::Group::none;
    // Defined only where the first mask passes this test (and its group is).
    bool (*defined_when)(plugin::Group) = nullptr;
    // Secret unless the first mask passes this test.
    bool (*shown_when)(plugin::Group) = nullptr;
    // A second amount the parameter sets, before the rows after it.
    LimitsValue also = nullptr;
    // A slider whose state value is the parameter's divided by this state value.
    FloatValue divided_by = nullptr;
    // Disabled unless the host offers what the parameter is for (asked while describing), and then
    // with this hint when one is given.
    bool (*available)() = nullptr;
    const char* unavailable_hint = nullptr;
    // A group starts open or closed as this test of the second mask says; the host decides without.
    bool (*open_when)(plugin::Group group2) = nullptr;
    // The options of a choice, each shown as its own text. A choice without a value starts on
    // option 0 and is the page's to read.
    const std::vector<std::string>* options = nullptr;
    // The labels of those options, one for each, where they differ from the options' texts.
    const std::vector<std::string>* option_labels = nullptr;
};

// Whether the host running the plug-in has choices of strings (a newer kind than OFX 1.4); where it
// has none, a string choice is defined as a choice by index, which the page fills with the labels.
bool strings_offered();

// A group that starts closed whatever the masks say.
constexpr bool never(plugin::Group) {
    return false;
}
// A group that starts open whatever the masks say.
constexpr bool always(plugin::Group) {
    return true;
}

// A page's table and, on an instance, the parameters the instance holds of it.
class PageParameters {
  public:
    explicit PageParameters(std::span<const Parameter> table) : table_(table) {}

    // Defines the rows the masks call for, with their defaults from `defaults`.
    void describe(OFX::ImageEffectDescriptor& descriptor, OFX::PageParamDescriptor& page,
                  const State& defaults, plugin::Group group, plugin::Group group2) const;
    // Takes the instance's parameters of the table; the instance may lack any of them.
    void fetch(OFX::ImageEffect* effect);
    // The values at `time` into the state: a missing parameter leaves its value as it is, but a
    // switch marked off_when_missing turns off.
    void update(State& state, double time) const;

    // The instance's parameter of that name, null when it lacks it; P is its support-layer class.
    template <class P>
    P* find(std::string_view name) const {
        for (size_t i = 0; i < table_.size() && i < fetched_.size(); ++i)
            if (name == table_[i].name) return dynamic_cast<P*>(fetched_[i]);
        return nullptr;
    }

  private:
    std::span<const Parameter> table_;
    std::vector<OFX::Param*> fetched_;
};

}  // namespace tamsolen::ofx::pages
