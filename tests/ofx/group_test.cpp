/*
 * Checks the rules that turn the two plug-in masks into what a user sees. The first mask decides
 * which pages exist and whether the print groups are defined, visible or hidden; the second
 * decides which switches start on. The tests call these rules directly, with the shipped masks and
 * with hand-made ones, and need no host or bundle. The last test covers the rule that decides on
 * camera profiles from the host's name and major version.
 */
#include "ofx/group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofx/factory.h"
#include "ofx/registration.h"

namespace tamsolen::plugin {
namespace {

constexpr Group mask(std::uint32_t bits) {
    return static_cast<Group>(bits);
}

// Asks has_page for each value from 0 to color_checker, so the result is in the order of the enum,
// not of the bits. The loop counts on color_checker being the last page; one added after it would
// not be asked for.
std::vector<Page> pages_of(Group group) {
    std::vector<Page> pages;
    for (int p = 0; p <= static_cast<int>(Page::color_checker); ++p)
        if (has_page(group, static_cast<Page>(p))) pages.push_back(static_cast<Page>(p));
    return pages;
}

TEST(Groups, ShippedMasksMakeFilmPrintFilmBreathAndGateWeave) {
    // 0xC000 is 0x4000 and 0x8000. The film print page comes with the first of them, though
    // neither 0x20 nor 0x80 is set.
    EXPECT_EQ(bits_of(ofx::registration::group), 0xC000u);
    EXPECT_EQ(bits_of(ofx::registration::group2), 0xC0A0u);
    EXPECT_EQ(pages_of(ofx::registration::group),
              (std::vector<Page>{Page::film_print, Page::film_breath, Page::gate_weave}));
    // Film breath brings both print groups, hidden.
    EXPECT_TRUE(print_correction_defined(ofx::registration::group));
    EXPECT_FALSE(print_correction_visible(ofx::registration::group));
    EXPECT_TRUE(color_head_defined(ofx::registration::group));
    EXPECT_FALSE(color_head_visible(ofx::registration::group));
    EXPECT_FALSE(print_media_offered(ofx::registration::group));
}

struct PageCase {
    std::uint32_t bits;
    std::vector<Page> pages;
};

TEST(Groups, EachBitMakesItsPageAndModifierBitsMakeNone) {
    const PageCase cases[] = {
        {0x1, {Page::input}},
        {0x2 | 0x4 | 0x40 | 0x400, {}},  // they only change what other pages offer
        {0x8, {Page::film_profile}},
        {0x10, {Page::film_expand}},
        {0x20, {Page::film_print}},
        {0x80, {Page::film_print}},
        {0x4000, {Page::film_print, Page::film_breath}},
        {0x100, {Page::grain}},
        {0x200, {Page::halation}},
        {0x800, {Page::bloom}},
        {0x1000, {Page::vignette}},
        {0x2000, {Page::monitor_colors}},
        {0x8000, {Page::gate_weave}},
        {0x10000, {Page::output}},
        {0x20000, {Page::export_lut}},
        {0x40000, {Page::film_compression}},
        {0x80000, {Page::blur}},
        {0x100000, {Page::color_checker}},
    };
    for (const auto& c : cases) EXPECT_EQ(pages_of(mask(c.bits)), c.pages) << std::hex << c.bits;
}

TEST(Groups, PrintGroupsAndMediaFollowTheirBits) {
    EXPECT_TRUE(print_correction_visible(mask(0x20)));
    EXPECT_FALSE(color_head_defined(mask(0x20)));
    EXPECT_TRUE(color_head_visible(mask(0x80)));
    EXPECT_FALSE(print_correction_defined(mask(0x80)));
    // 0x40 offers the media only where a print-correction group is defined: 0x20 brings a visible
    // one, 0x4000 a hidden one.
    EXPECT_TRUE(print_media_offered(mask(0x60)));
    EXPECT_TRUE(print_media_offered(mask(0x4040)));
    EXPECT_FALSE(print_media_offered(mask(0xC0)));  // colour head alone has no print-correction group
    EXPECT_FALSE(print_media_offered(mask(0x40)));
    EXPECT_TRUE(halation_hides_blue_compensation(mask(0x200)));
    EXPECT_FALSE(halation_hides_blue_compensation(mask(0x600)));
}

TEST(Groups, SecondMaskSwitchesStartOnByBitOrByExactEquality) {
    EXPECT_TRUE(enabled_by_default(false, ofx::registration::group2, Group::film_breath));
    EXPECT_TRUE(enabled_by_default(false, ofx::registration::group2, Group::color_head));
    EXPECT_FALSE(enabled_by_default(false, ofx::registration::group2, Group::grain));
    // A true first argument turns the switch on even with an empty mask.
    EXPECT_TRUE(enabled_by_default(true, Group::none, Group::grain));

    // Equality, not a bit test: 0x80001 still has the blur bit, but the extra 0x1 keeps blur off.
    EXPECT_TRUE(blur_enabled_by_default(false, mask(0x80000)));
    EXPECT_FALSE(blur_enabled_by_default(false, mask(0x80001)));
    EXPECT_TRUE(monitor_colors_open(mask(0x2000)));
    EXPECT_FALSE(monitor_colors_open(mask(0x2020)));
}

struct HostCase {
    const char* name;
    int major;
    bool supported;
};

// The name is matched as a prefix without regard to case, and a host that matches needs major
// version 16 or more.
TEST(HostNames, OnlyOldDaVinciResolveLosesCameraProfiles) {
    const HostCase cases[] = {
        {"DaVinciResolve", 15, false},
        {"DaVinciResolve", 16, true},
        {"DaVinciResolveLite", 15, false},
        {"DAVINCIRESOLVE", 12, false},
        {"davinciresolve", 17, true},
        {"xDaVinciResolve", 15, true},  // not at the beginning
        {"DaVinciResolv", 15, true},    // shorter than the name never matches
        {"DaVinci", 10, true},
        {"org.tamsolen.render", 1, true},
        {"", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ofx::camera_supported_by_host(c.name, c.major, true), c.supported)
            << c.name << " " << c.major;
    // Other hosts keep what the flag already says.
    EXPECT_FALSE(ofx::camera_supported_by_host("Nuke", 13, false));
    // For Resolve the version decides, even against a false flag.
    EXPECT_TRUE(ofx::camera_supported_by_host("DaVinciResolve", 18, false));
}

}  // namespace
}  // namespace tamsolen::plugin
