#pragma once

// The whole configuration of one effect instance: one sub-record per page. A plain value type,
// copied from page to page and into every processing chain.

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>

#include "foundation/error.h"
#include "gpu/colour/stream_space.h"

namespace tamsolen {

namespace network {
class ProfileInfoProtocol;
}
namespace platform {
class User;
}
namespace processor {
class StreamInput;
}

// The version a record carries in the preset format. `written` is false for a record whose
// version is registered but never put into a document.
struct RecordVersion {
    std::uint32_t number;
    bool written = true;
};

template <class Record>
concept versioned_record = requires {
    { Record::version } -> std::convertible_to<RecordVersion>;
};

struct State {
    bool operator==(const State&) const = default;
    static constexpr RecordVersion version{3};

    // A slider value with its range and the output range it is mapped onto.
    struct Limits {
        bool operator==(const Limits&) const = default;
        float value = 0;
        float min = 0;
        float max = 0;
        float normalized_min = 0;
        float normalized_max = 0;

        float get_value() const { return value; }
        // Linear, not clamped: a value outside [min..max] maps outside the output range, and a
        // range that runs downwards (min above max) maps in reverse.
        float get_normalized_value() const {
            return normalized_min + (normalized_max - normalized_min) * (value - min) / (max - min);
        }
    };

    // A value with its range and no mapping.
    struct Cut {
        bool operator==(const Cut&) const = default;
        static constexpr RecordVersion version{0};
        float value = 0;
        float min = 0;
        float max = 0;
    };

    struct Segment {
        bool operator==(const Segment&) const = default;
        static constexpr RecordVersion version{0};
        float value = 0;
        float min = 0;
        float max = 0;
    };

    struct Threshold {
        bool operator==(const Threshold&) const = default;
        float value = 0;
        float min = 0;
        float max = 0;

        // 1 at `min`, 0.5 at `max`.
        float get_upper() const { return 0.5f + 0.5f * (1.0f - (value - min) / (max - min)); }
    };

    struct Clipping {
        bool operator==(const Clipping&) const = default;
        float low = 0;
        float high = 0;
    };

    struct MaskView {
        bool operator==(const MaskView&) const = default;
        bool mode = false;
        float level = 1;
    };

    // Strength of one random time curve of the film-breath and gate-weave animation.
    struct TimeCurve {
        bool operator==(const TimeCurve&) const = default;
        static constexpr RecordVersion version{0};
        Limits impact;
    };

    struct Position {
        bool operator==(const Position&) const = default;
        struct Coord {
            bool operator==(const Coord&) const = default;
            float x = 0;
            float y = 0;
        };
        Coord coord;
        bool in_progress = false;
    };

    // Reference to a profile LUT file.
    struct CLutFile {
        bool operator==(const CLutFile&) const = default;
        static constexpr RecordVersion version{3, false};

        CLutFile() = default;
        CLutFile(const CLutFile&) = default;
        // Takes everything but the hash, which is made again from the identifier taken, so that it
        // always names that identifier's LUT file.
        CLutFile& operator=(const CLutFile& other);
        ~CLutFile() = default;

        // Setting the identifier always sets its hash.
        void set(const std::string& new_id, const std::string& new_local_path);
        void set(const network::ProfileInfoProtocol& info);
        void set_id(const std::string& new_id);
        void set_cache_dir(const std::string& path) { cache_dir_path = path; }
        void set_storage_dir(const std::string& path) { storage_dir_path = path; }
        std::string get_id() const { return id; }
        std::string get_cache_dir() const { return cache_dir_path; }
        std::string get_storage_dir() const { return storage_dir_path; }
        // The LUT file: the storage folder directly followed by the local path.
        std::string get_path() const { return storage_dir_path + local_path; }

        // Keeps the choice of profile and forgets its file: no local path, not existing, and the
        // hash of the identifier (all ones when there is none), so nothing of an earlier profile
        // can be applied in its place.
        void drop_file();

        std::string id;
        bool is_exist = false;
        bool normalize = true;
        std::uint64_t id_hash = std::numeric_limits<std::uint64_t>::max();
        std::string local_path;
        std::string cache_dir_path;
        std::string storage_dir_path;
    };

    struct Camera {
        bool operator==(const Camera&) const = default;
        static constexpr RecordVersion version{2};

        struct Exposure {
            bool operator==(const Exposure&) const = default;
            static constexpr RecordVersion version{0};
            bool enabled = true;
            float compensation = 0;
            float min = -3;
            float max = 3;
            float delim = 4;
        };

        bool present = true;
        bool enabled = true;
        CLutFile profile;
        Exposure exposure;
    };

    struct WhiteBalance {
        bool operator==(const WhiteBalance&) const = default;
        static constexpr RecordVersion version{0};
        Limits temperature{0, -100, 100, -0.8f, 0.8f};
        Limits tint{0, -100, 100, -0.8f, 0.8f};
    };

    // Chromatic-aberration reduction.
    struct CAReduction {
        bool operator==(const CAReduction&) const = default;
        static constexpr RecordVersion version{0};
        bool present = true;
        bool enabled = false;
        float basic_size = 720;
        Limits amount{50, 0, 100, 0, 1};
        Limits details{50, 0, 100, 0, 6};
    };

    struct Input {
        bool operator==(const Input&) const = default;
        static constexpr RecordVersion version{6};
        bool present = true;
        bool enabled = false;
        bool precision_half = true;  // render in half-float textures
        bool space_active = true;
        _TSLN_StreamSpace_ space;  // Rec.709 by default
        Camera camera;
        WhiteBalance wb;
        CAReduction ca_reduction;
    };

    // A film stock or, as the print paper, a print medium.
    struct FilmProfile {
        bool operator==(const FilmProfile&) const = default;
        static constexpr RecordVersion version{3};
        bool present = true;
        bool enabled = true;
        bool compensate_paper = false;
        float iso_index = 0;
        Limits profile_impact{100, 0, 100, 0, 1};  // kept in copies; neither presets nor pages set it
        bool compression_enabled = true;
        Limits compression_impact{100, 0, 100, 0, 1};
        CLutFile profile;
    };

    struct FilmCompression {
        bool operator==(const FilmCompression&) const = default;
        static constexpr RecordVersion version{1};
        bool present = true;
        bool enabled = false;
        Limits impact{80, 0, 100, 0, 1};
        Cut white_point{100, 50, 120};
        Limits range{45, 0, 100, 0, 0.9f};
        Limits color_density{50, 0, 100, 0, 1};
    };

    struct Expand {
        bool operator==(const Expand&) const = default;
        static constexpr RecordVersion version{2};
        struct Value {
            bool operator==(const Value&) const = default;
            std::int32_t mode = 0;  // a colour mode number of the expand page
            float impact = 1;
        };
        bool present = true;
        bool enabled = true;
        bool auto_enabled = false;
        Cut blacks{0, -20, 30};
        Cut whites{100, 30, 120};
        Value value;
        Clipping clipping{0.001f, 0.001f};
    };

    struct ColorHead {
        bool operator==(const ColorHead&) const = default;
        static constexpr RecordVersion version{2};
        struct Blending {
            bool operator==(const Blending&) const = default;
            static constexpr RecordVersion version{0};
            std::int32_t mode = 0;  // a blending-mode number of the compute kernels
            Limits opacity{100, 0, 100, 0, 1};
        };
        bool present = true;
        bool enabled = false;
        Limits yellow{0, -50, 50, -1, 1};
        Limits magenta{0, -50, 50, -1, 1};
        Limits cyan{0, -50, 50, -1, 1};
        Limits preserve_exposure{100, 0, 100, 0, 1};
        Blending blending;
        bool preserve_density = false;
        bool colors_gang = false;
    };

    struct SplitToning {
        bool operator==(const SplitToning&) const = default;
        static constexpr RecordVersion version{2};
        bool enabled = false;
        Limits shadows{0, -100, 100, -0.8f, 0.8f};
        Limits midtones{0, -100, 100, -0.65f, 0.65f};
        Limits highlights{0, -100, 100, -0.8f, 0.8f};
    };

    struct Print {
        bool operator==(const Print&) const = default;
        static constexpr RecordVersion version{5};
        bool present = true;
        bool enabled = true;
        bool cineon_print_space = false;
        FilmProfile print_media = paper_defaults();
        float print_density = 4;
        float exposure = 0;
        Limits tonal_contrast{0, -50, 50, -0.5f, 0.5f};
        Limits color_density{0, -100, 100, -1, 1};
        Limits saturation{100, 0, 100, 0, 1};
        bool print_film_emulation = false;
        std::int32_t print_model = 200;  // a print exposure model number of the compute kernels
        ColorHead color_head;
        SplitToning toning;

        // The paper starts without film compression.
        static FilmProfile paper_defaults() {
            FilmProfile paper;
            paper.compression_enabled = false;
            return paper;
        }
    };

    struct Grain {
        bool operator==(const Grain&) const = default;
        static constexpr RecordVersion version{4};
        struct CanvasSize {
            bool operator==(const CanvasSize&) const = default;
            float width = 5200;
            float height = 3100;
        };
        // How the picture is softened to the film's resolution; the numbers belong to the pages.
        enum class ResolutionType : std::int32_t {};

        bool present = true;
        bool enabled = true;
        CanvasSize canvas_size;
        Segment scale{1, 1, 12};
        Segment amount{20, 0, 100};
        Segment shadows{50, 0, 100};
        Segment midtones{75, 0, 100};
        Segment highlights{50, 0, 100};
        Segment color{50, 0, 100};
        // The range runs downwards: a finer film resolution gives a smaller factor.
        Limits resolution_factor{50, 100, 0, 0.01f, 8};
        float cluster_size = 1.6f;
        float rotation = 1;
        bool is_colored = true;
        bool is_clustered = true;
        ResolutionType resolution_type{0};
        std::int32_t type = 0;
    };

    struct Halation {
        bool operator==(const Halation&) const = default;
        static constexpr RecordVersion version{3};
        struct Exposure {
            bool operator==(const Exposure&) const = default;
            Limits threshold{80, 0, 100, 0, 1};
            Limits low{0, 0, 100, 0, 0.95f};
            Limits high{80, 0, 100, 0.05f, 1};
        };
        bool present = true;
        bool enabled = false;
        float basic_size = 1080;
        MaskView mask_view;
        Exposure exposure;
        Limits local_diffusion{15, 0, 100, 0, 16};
        Limits hue{50, 0, 100, 0, 1};
        Limits power{40, 0, 100, -0.5f, 2};
        Limits smoothness{0, 0, 100, 0, 1};
        Limits blue_compensation{0, 0, 100, 0, 1};
        Limits global_diffusion{15, 0, 100, 0, 1.5f};
        Limits opacity{80, 0, 100, 0, 1};
    };

    struct Bloom {
        bool operator==(const Bloom&) const = default;
        static constexpr RecordVersion version{2};
        struct EdgesMask {
            bool operator==(const EdgesMask&) const = default;
            float edge_radius = 5;
            float edge_width = 4;
            float edge_strength = 2;
            Limits details_radius{50, 0, 100, 0, 1};
        };
        struct InverseMask {
            bool operator==(const InverseMask&) const = default;
            float edge_radius = 32;
        };
        struct Emitter {
            bool operator==(const Emitter&) const = default;
            Threshold thresholds{80, 0, 100};
            Limits diffusion_amount{70, 0, 100, 0, 1};
            Limits brightness_amplify{50, 0, 100, 0, 1.1f};
            InverseMask inverse_mask;

            float get_diffusion_depth() const { return 12 * diffusion_amount.get_normalized_value(); }
        };
        bool present = true;
        bool enabled = false;
        float basic_size = 1080;
        MaskView mask_view;
        Limits lights_mask_level{100, 0, 100, 0, 1};
        EdgesMask edges_mask;
        Emitter bloom;
        Limits falloff{30, 0, 100, 0, 1};
        Limits saturation{100, 0, 100, 0, 1};
        Limits impact{60, 0, 100, 0, 1};

        float get_smoothness() const { return 36 * bloom.diffusion_amount.get_normalized_value(); }
    };

    struct Vignette {
        bool operator==(const Vignette&) const = default;
        static constexpr RecordVersion version{2};
        struct Gradient {
            bool operator==(const Gradient&) const = default;
            Limits size{50, 0, 100, 0, 1};
            Limits feather{100, 0, 100, 0, 1};
        };
        bool present = true;
        bool enabled = false;
        MaskView mask_view;
        Gradient gradient;
        Limits exposure{-0.25f, -2, 2, 0, 1};
        Position position;
        Limits ratio{0, -100, 100, 0, 1};
        Limits opacity{100, 0, 100, 0, 1};
    };

    // The timing of the film-breath and gate-weave curves: the samples between two keys (period)
    // and the segments of a cycle (length). A curve holds period × (length + 1) keys, so the animator
    // keeps what it is given within these, whatever a host or a preset sent.
    struct CurveTiming {
        static constexpr std::int32_t min_period = 1;
        static constexpr std::int32_t max_period = 120;
        static constexpr std::int32_t min_length = 1;
        static constexpr std::int32_t max_length = 120;
    };

    struct FilmBreath {
        bool operator==(const FilmBreath&) const = default;
        static constexpr RecordVersion version{2};
        bool present = false;
        bool enabled = false;
        std::int32_t period = 3;
        std::int32_t length = 24;
        TimeCurve exposure{{10, 0, 100, 0, 0.2f}};
        TimeCurve contrast{{10, 0, 100, 0, 4}};
        TimeCurve color{{10, 0, 100, 0, 5}};
        Limits impact{100, 0, 100, 0, 1};
    };

    struct GateWeave {
        bool operator==(const GateWeave&) const = default;
        static constexpr RecordVersion version{2};
        bool present = false;
        bool enabled = false;
        bool auto_zoom = true;
        std::int32_t period = 3;
        std::int32_t length = 24;
        float scale = 1;
        float translate_x = 0;
        float translate_y = 0;
        float angle = 0;
        TimeCurve translate_curve_x{{10, 0, 100, 0, 0.0025f}};
        TimeCurve translate_curve_y{{10, 0, 100, 0, 0.0025f}};
        TimeCurve rotate{{5, 0, 100, 0, 0.01f}};
        Limits impact{100, 0, 100, 0, 1};
    };

    // Filled from the blur page only; never stored.
    struct Blur {
        bool operator==(const Blur&) const = default;
        bool present = false;
        bool enabled = false;
        bool legacy = false;
        bool gang = true;
        Limits red_radius{4, 0, 120, 0, 1};
        Limits green_radius{4, 0, 120, 0, 1};
        Limits blue_radius{4, 0, 120, 0, 1};
    };

    // Filled from the colour-chart page only; never stored.
    struct ColorChecker {
        bool operator==(const ColorChecker&) const = default;
        bool present = false;
        bool enabled = false;
        std::int32_t chart_index = 0;  // into the chart list
    };

    struct FalseColors {
        bool operator==(const FalseColors&) const = default;
        static constexpr RecordVersion version{3};
        bool present = true;
        bool enabled = false;
        bool scale_enabled = true;
    };

    struct ClippingColors {
        bool operator==(const ClippingColors&) const = default;
        static constexpr RecordVersion version{1};
        bool present = true;
        bool enabled = false;
        float low_level = 5.0f / 255.0f;     // not stored
        float high_level = 250.0f / 255.0f;  // not stored
    };

    struct Output {
        bool operator==(const Output&) const = default;
        static constexpr RecordVersion version{4};
        bool present = true;
        bool space_active = true;
        FalseColors false_colors;
        ClippingColors clipping_colors;
        Limits opacity{100, 0, 100, 0, 1};
    };

    // Which effects are baked into an exported LUT, and its size.
    struct Export {
        bool operator==(const Export&) const = default;
        static constexpr RecordVersion version{2};
        struct Options {
            bool operator==(const Options&) const = default;
            std::int32_t resolution = 1;  // an export size number of the export page
        };
        struct Enabled {
            bool operator==(const Enabled&) const = default;
            bool grain = false;
            bool bloom = false;
            bool halation = false;
            bool vignette = false;
            bool auto_expand = false;
            bool film_breath = false;
            bool gate_weave = false;
            bool camera_profile = true;
        };
        Options options;
        Enabled enabled;
    };

    State() = default;
    // Declared so that a move is a copy: a moved-from state stays whole, strings included.
    State(const State&) = default;
    State& operator=(const State&) = default;
    ~State() = default;

    // Assignment that takes the profile references' hashes as they are, where copy assignment
    // makes them again from the identifiers (and so loses the all-ones hash of "no profile").
    void assign_with_hashes(const State& other);

    // Resolve a profile choice against the user's stores (film, camera) or the print list, so that
    // the passes find the LUT file without asking the stores again. A profile the store does not
    // hold is the store's error; the reference then keeps the new identifier and the user's folders
    // but no file.
    Error update_film_profile(const std::string& id, const platform::User& user);
    Error update_print_profile(const std::string& id, const platform::User& user);
    // Resolves the camera profile for a camera input space; for any other space, brings the input
    // space up to date from `inputs` when a list is given.
    Error update_camera_profile(const std::string& id, const platform::User& user,
                                const std::shared_ptr<processor::StreamInput>& inputs);
    // All three, film first; the first error ends it.
    Error update(const platform::User& user, const std::shared_ptr<processor::StreamInput>& inputs);
    // Forgets the cache and storage folders of the three references.
    void clear_caches();

    // The state as a preset document, its references resolved against the user's current stores
    // (a profile missing there does not stop the store). The state itself is not changed.
    Error store(std::ostream& out, const platform::User& user) const;
    // Reads a preset document, takes the input space of the same id from `inputs` (required) and
    // resolves the references; the result is that of the resolution. A document that cannot be
    // read leaves the state as it was.
    Error restore(std::istream& in, const platform::User& user,
                  const std::shared_ptr<processor::StreamInput>& inputs);

    bool enabled = true;
    Input input;
    FilmProfile film;
    FilmCompression film_compression;
    Expand expand;
    Print print;
    Grain grain;
    Halation halation;
    Bloom bloom;
    Vignette vignette;
    FilmBreath film_breath;
    GateWeave gate_weave;
    Blur blur;
    ColorChecker color_checker;
    Output output;
    Export export_options;
};

}  // namespace tamsolen
