/*
 * Walks a page's table for three jobs: defining its rows with the host, taking an instance's
 * parameters, and copying their values into the state. The kind of a row picks the support-layer
 * class in describe_one, fetch_one and update_one alike, so the three switches have to agree:
 * update_one casts on the strength of what fetch_one fetched. Fetched pointers sit at the same
 * index as their rows, which ties fetch, update and find together. Rows are handled in table
 * order, so a row can build on a state value that an earlier one wrote.
 */
#include "ofx/pages/parameter_table.h"

#include <limits>

#include "ofx/definitions.h"

namespace tamsolen::ofx::pages {

namespace {

// A slider's amounts move in whole steps.
constexpr double kAmountStep = 1.0;

// True when at least one bit of `flag` is set; testing for `none` therefore gives false.
bool has(const Parameter& p, Flag flag) {
    return (p.flags & flag) != 0;
}

// T selects the accessor type, so it must be exactly the type the row's value refers to: a row
// holding a FloatValue answers to float, while asking it for bool, or asking a row without a
// value, throws std::bad_variant_access. The result is a copy.
template <class T>
T default_of(const Parameter& p, const State& defaults) {
    using Value = T& (*)(State&);
    // The accessors only name a member; the default state itself is never written.
    return std::get<Value>(p.value)(const_cast<State&>(defaults));
}

// Tells the selector helpers whether the options come from the profile stores; it applies to both
// kinds of choice.
SelectorOptions options_of(const Parameter& p) {
    return has(p, from_profiles) ? SelectorOptions::profiles : SelectorOptions::fixed;
}

// The long label is only used together with a short one, so a row that gives a short label must
// give the long one too.
void set_labels(const Parameter& p, OFX::ParamDescriptor& param) {
    if (p.labels.short_label)
        param.setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
    else
        param.setLabel(p.labels.label);
}

// An amount's default and range: those of its Limits or its Cut in the state.
State::Cut amount_of(const Parameter& p, const State& defaults) {
    // A Cut is returned whole, while a Limits hands over its value, min and max in that order. A
    // row that holds neither throws from std::get, so an amount needs one of the two.
    if (std::holds_alternative<CutValue>(p.value)) return default_of<State::Cut>(p, defaults);
    const State::Limits limits = default_of<State::Limits>(p, defaults);
    return {limits.value, limits.min, limits.max};
}

// Returns a reference into `state`, so assigning to it moves the value and leaves the range beside
// it untouched. It is valid only as long as that state lives.
float& amount_value(const Parameter& p, State& state) {
    if (std::holds_alternative<CutValue>(p.value)) return std::get<CutValue>(p.value)(state).value;
    return std::get<LimitsValue>(p.value)(state).value;
}

// The settings common to all kinds, applied last because they override earlier ones: the
// unavailable hint replaces the row's hint, and `unsaved` undoes the persistence a text parameter
// was given.
void finish(const Parameter& p, OFX::ParamDescriptor& param, plugin::Group group) {
    // Either reason is enough to hide the parameter; a row without a shown_when test is hidden by
    // its flag alone.
    if (has(p, secret) || (p.shown_when && !p.shown_when(group))) param.setIsSecret(true);
    // Groups and push buttons carry no value and have no persistence to switch off; for them the
    // cast gives null and the flag has no effect.
    if (has(p, unsaved))
        if (auto* value = dynamic_cast<OFX::ValueParamDescriptor*>(&param)) value->setIsPersistant(false);
    if (p.available && !p.available()) {
        param.setEnabled(false);
        if (p.unavailable_hint) param.setHint(p.unavailable_hint);
    }
}

// Defines one row that is not a group. A null `parent` leaves the parameter outside any group;
// each case ends in finish, once its own settings are made.
void describe_one(const Parameter& p, OFX::ImageEffectDescriptor& descriptor, OFX::PageParamDescriptor& page,
                  OFX::GroupParamDescriptor* parent, const State& defaults, plugin::Group group,
                  plugin::Group group2) {
    // Being listed on the page and having a parent are independent: an off_page row still joins
    // its group.
    OFX::PageParamDescriptor* listed = has(p, off_page) ? nullptr : &page;
    const char* hint = p.hint ? p.hint : "";
    switch (p.kind) {
        // Groups are defined by PageParameters::describe, which has to remember them as the parent
        // of the rows that follow.
        case Kind::group:
            return;
        case Kind::amount: {
            const State::Cut amount = amount_of(p, defaults);
            // An increment of 0, the table's default, means whole steps: a row without one moves
            // by 1, a row with 0.5 by 0.5.
            OFX::DoubleParamDescriptor* param =
                define_slider(descriptor, p.name, p.labels.label, hint, listed, parent, amount.value,
                              amount.min, amount.max, p.increment > 0 ? p.increment : kAmountStep, true);
            if (has(p, fixed)) param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::slider: {
            // Unlike an amount, a float in the state has no range of its own, so range and
            // increment come from the row, and the increment is passed on without a fallback.
            OFX::DoubleParamDescriptor* param =
                define_slider(descriptor, p.name, p.labels.label, hint, listed, parent,
                              default_of<float>(p, defaults), p.range.min, p.range.max, p.increment, true);
            if (has(p, fixed)) param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::int_slider: {
            // The row's range is held in doubles and the casts drop any fraction, so a max of 10.5
            // would become 10.
            OFX::IntParamDescriptor* param = define_int_slider(
                descriptor, p.name, p.labels.label, hint, listed, parent,
                default_of<std::int32_t>(p, defaults), int(p.range.min), int(p.range.max), true);
            if (has(p, fixed)) param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::int_value: {
            // A value is optional for this kind: without one the parameter starts at 0. With one,
            // the state supplies the default only, as update_one does not write it back.
            const int value =
                std::holds_alternative<IntValue>(p.value) ? default_of<std::int32_t>(p, defaults) : 0;
            OFX::IntParamDescriptor* param = define_int_value(descriptor, p.name, p.labels.label, hint,
                                                              listed, parent, value, !has(p, not_evaluated));
            if (has(p, fixed)) param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::toggle: {
            OFX::BooleanParamDescriptor* param = descriptor.defineBooleanParam(p.name);
            param->setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
            if (p.hint) param->setHint(p.hint);
            // Comparing with the flag flips the state's default for a negated switch: a state
            // value of false shows as on, and true shows as off.
            const bool value = default_of<bool>(p, defaults) != has(p, negated);
            // Without an enabling bit the state alone decides. With `alone`, the second mask must
            // equal that bit, so a mask with a further bit set does not switch it on; otherwise
            // enabled_by_default weighs the mask. `value` already has the negation applied.
            if (p.enabled_by == plugin::Group::none)
                param->setDefault(value);
            else if (has(p, alone))
                param->setDefault(value || group2 == p.enabled_by);
            else
                param->setDefault(plugin::enabled_by_default(value, group2, p.enabled_by));
            param->setEvaluateOnChange(!has(p, not_evaluated));
            if (has(p, fixed)) param->setAnimates(false);
            if (parent) param->setParent(*parent);
            if (listed) listed->addChild(*param);
            return finish(p, *param, group);
        }
        case Kind::string_choice: {
            // The class defined here depends on the host, so fetch_one has to ask the instance
            // which of the two it got. No options are added in either case; the page fills them
            // in.
            if (strings_offered())
                return finish(p,
                              *define_string_selector(descriptor, p.name, p.labels.label, hint, listed,
                                                      parent, options_of(p)),
                              group);
            OFX::ChoiceParamDescriptor* param =
                define_selector(descriptor, p.name, p.labels.label, hint, listed, parent, options_of(p));
            // The index form is kept from animating whatever the row's flags say.
            param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::choice: {
            OFX::ChoiceParamDescriptor* param =
                define_selector(descriptor, p.name, p.labels.label, hint, listed, parent, options_of(p));
            if (p.options)
                for (size_t i = 0; i < p.options->size(); ++i) {
                    const std::string& option = (*p.options)[i];
                    // The label list may be shorter than the options: with three options and two
                    // labels, the third option is shown as its own text.
                    const bool labelled = p.option_labels && i < p.option_labels->size();
                    param->appendOption(option, labelled ? (*p.option_labels)[i] : option);
                }
            // The state value is an index into the options. A choice without one gets no default
            // here.
            if (std::holds_alternative<IntValue>(p.value))
                param->setDefault(default_of<std::int32_t>(p, defaults));
            if (has(p, not_evaluated)) param->setEvaluateOnChange(false);
            if (has(p, fixed)) param->setAnimates(false);
            return finish(p, *param, group);
        }
        case Kind::text: {
            OFX::StringParamDescriptor* param = descriptor.defineStringParam(p.name);
            if (p.labels.label) param->setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
            if (p.hint) param->setHint(p.hint);
            param->setDefault("");
            // This comes before finish, so that a row marked `unsaved` can still switch it off.
            param->setIsPersistant(true);
            if (has(p, fixed)) param->setAnimates(false);
            if (parent) param->setParent(*parent);
            if (listed) listed->addChild(*param);
            return finish(p, *param, group);
        }
        case Kind::position: {
            OFX::Double2DParamDescriptor* param = descriptor.defineDouble2DParam(p.name);
            set_labels(p, *param);
            if (p.hint) param->setHint(p.hint);
            const State::Position::Coord coord = default_of<State::Position::Coord>(p, defaults);
            param->setDefault(coord.x, coord.y);
            // The parameter's type is an absolute position, but its default is declared as
            // normalised, so the host has to convert the pair above and does not take it as
            // absolute coordinates.
            param->setDoubleType(OFX::eDoubleTypeXYAbsolute);
            param->setDefaultCoordinateSystem(OFX::eCoordinatesNormalised);
            if (param->getHostHasNativeOverlayHandle()) param->setUseHostNativeOverlayHandle(true);
            if (has(p, fixed)) param->setAnimates(false);
            if (parent) param->setParent(*parent);
            if (listed) listed->addChild(*param);
            return finish(p, *param, group);
        }
        case Kind::moment: {
            OFX::DoubleParamDescriptor* param = descriptor.defineDoubleParam(p.name);
            param->setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
            if (p.hint) param->setHint(p.hint);
            param->setDefault(0);
            // Only the lower end is a real bound: the moment cannot be negative.
            param->setRange(0, std::numeric_limits<double>::max());
            param->setDoubleType(OFX::eDoubleTypeAbsoluteTime);
            param->setEvaluateOnChange(!has(p, not_evaluated));
            if (has(p, fixed)) param->setAnimates(false);
            if (parent) param->setParent(*parent);
            if (listed) listed->addChild(*param);
            return finish(p, *param, group);
        }
        case Kind::push_button: {
            OFX::PushButtonParamDescriptor* param = descriptor.definePushButtonParam(p.name);
            param->setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
            if (p.hint) param->setHint(p.hint);
            if (parent) param->setParent(*parent);
            if (listed) listed->addChild(*param);
            return finish(p, *param, group);
        }
    }
}

// Null stands for a row this instance lacks, which is normal since the masks decide which rows get
// defined. The existence test comes first so that a missing name is not fetched.
OFX::Param* fetch_one(OFX::ImageEffect& effect, const Parameter& p) {
    if (!effect.paramExists(p.name)) return nullptr;
    switch (p.kind) {
        case Kind::group:
            return nullptr;
        case Kind::amount:
        case Kind::slider:
        case Kind::moment:
            return effect.fetchDoubleParam(p.name);
        case Kind::int_slider:
        case Kind::int_value:
            return effect.fetchIntParam(p.name);
        case Kind::toggle:
            return effect.fetchBooleanParam(p.name);
        case Kind::string_choice:
            // The instance is asked for the type it really has, because describe_one may have
            // defined either class for this kind.
            if (effect.getParamType(p.name) == OFX::eChoiceParam) return effect.fetchChoiceParam(p.name);
            return effect.fetchStrChoiceParam(p.name);
        case Kind::choice:
            return effect.fetchChoiceParam(p.name);
        case Kind::text:
            return effect.fetchStringParam(p.name);
        case Kind::push_button:
            return effect.fetchPushButtonParam(p.name);
        case Kind::position:
            return effect.fetchDouble2DParam(p.name);
    }
    return nullptr;
}

// Writes one row's value at `time` into the state. The static casts carry no check of their own
// and rely on fetch_one having used the same kind; a null pointer stays null through them and
// means the parameter is missing.
void update_one(const Parameter& p, const OFX::Param* fetched, State& state, double time) {
    switch (p.kind) {
        case Kind::amount:
            if (const auto* param = static_cast<const OFX::DoubleParam*>(fetched)) {
                const float value = static_cast<float>(param->getValueAtTime(time));
                // Both amounts get the same number: a slider at 40 sets the second amount and the
                // row's own to 40. A later row for the second amount can then overwrite it.
                if (p.also) p.also(state).value = value;
                amount_value(p, state) = value;
            } else if (has(p, off_when_missing)) {
                // Only the row's own amount goes to 0; the one named by `also` keeps its value.
                amount_value(p, state) = 0;
            }
            return;
        case Kind::slider:
            if (const auto* param = static_cast<const OFX::DoubleParam*>(fetched)) {
                float value = static_cast<float>(param->getValueAtTime(time));
                // The divisor is read from the state as it stands at this row, so a row that sets
                // it must come earlier in the table. A parameter of 50 over a divisor of 100
                // stores 0.5; the divisor must not be 0.
                if (p.divided_by) value /= p.divided_by(state);
                std::get<FloatValue>(p.value)(state) = value;
            }
            return;
        case Kind::int_slider:
            if (const auto* param = static_cast<const OFX::IntParam*>(fetched))
                std::get<IntValue>(p.value)(state) = param->getValueAtTime(time);
            return;
        // Comparing with the flag undoes the flip made in describe_one: a negated switch that is
        // on stores false. A missing switch marked off_when_missing stores false whether or not it
        // is negated.
        case Kind::toggle:
            // A switch does not animate: its one value holds at every time.
            if (const auto* param = static_cast<const OFX::BooleanParam*>(fetched))
                std::get<BoolValue>(p.value)(state) = param->getValue() != has(p, negated);
            else if (has(p, off_when_missing))
                std::get<BoolValue>(p.value)(state) = false;
            return;
        case Kind::position:
            if (const auto* param = static_cast<const OFX::Double2DParam*>(fetched)) {
                // The host hands over doubles, while the state keeps floats, so the pair goes
                // through locals.
                double x = 0, y = 0;
                param->getValueAtTime(time, x, y);
                State::Position::Coord& coord = std::get<PointValue>(p.value)(state);
                coord.x = static_cast<float>(x);
                coord.y = static_cast<float>(y);
            }
            return;
        case Kind::choice:
            // A choice without an IntValue is left for the page to read.
            if (const auto* param = static_cast<const OFX::ChoiceParam*>(fetched);
                param && std::holds_alternative<IntValue>(p.value))
                std::get<IntValue>(p.value)(state) = param->getValueAtTime(time);
            return;
        // These kinds leave the state alone, even an int_value that took its default from there.
        case Kind::group:
        case Kind::int_value:
        case Kind::moment:
        case Kind::string_choice:
        case Kind::text:
        case Kind::push_button:
            return;
    }
}

}  // namespace

// Without a host description the answer is no, which leads to the choice by index.
bool strings_offered() {
    const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription();
    return host && host->supportsStrChoice;
}

// Goes through the table once, carrying the current group along: `parent` is what the following
// rows attach to, and `group_defined` whether they are defined at all.
void PageParameters::describe(OFX::ImageEffectDescriptor& descriptor, OFX::PageParamDescriptor& page,
                              const State& defaults, plugin::Group group, plugin::Group group2) const {
    OFX::GroupParamDescriptor* parent = nullptr;
    // Starts true so that rows above the first group are defined too, without a parent.
    bool group_defined = true;
    for (const Parameter& p : table_) {
        if (p.kind == Kind::group) {
            group_defined = !p.defined_when || p.defined_when(group);
            // Cleared before the test, so that rows never end up under the previous group when
            // this one is skipped.
            parent = nullptr;
            if (!group_defined) continue;
            // A group holds its page's parameters but is not itself a child of the page.
            parent = descriptor.defineGroupParam(p.name);
            parent->setLabels(p.labels.label, p.labels.short_label, p.labels.long_label);
            if (p.hint) parent->setHint(p.hint);
            if (p.open_when) parent->setOpen(p.open_when(group2));
            finish(p, *parent, group);
            continue;
        }
        // A row needs both its group and its own test to pass; an undefined group drops its rows
        // whatever their own tests say.
        if (!group_defined || (p.defined_when && !p.defined_when(group))) continue;
        // Only this row is detached by top_level; `parent` itself stays for the rows after it.
        describe_one(p, descriptor, page, has(p, top_level) ? nullptr : parent, defaults, group, group2);
    }
}

// Starts from an empty slot for each row, so calling it again forgets the earlier pointers. A null
// effect, as when no instance exists yet, leaves the slots null and the rows count as missing.
void PageParameters::fetch(OFX::ImageEffect* effect) {
    fetched_.assign(table_.size(), nullptr);
    if (!effect) return;
    for (size_t i = 0; i < table_.size(); ++i) fetched_[i] = fetch_one(*effect, table_[i]);
}

// Before any fetch the pointer list is empty; the index test then treats the rows as missing, so
// update can be called at any time.
void PageParameters::update(State& state, double time) const {
    for (size_t i = 0; i < table_.size(); ++i)
        update_one(table_[i], i < fetched_.size() ? fetched_[i] : nullptr, state, time);
}

}  // namespace tamsolen::ofx::pages
