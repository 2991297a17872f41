/*
 * Builds the list of input colour spaces once, while the object is constructed. Each entry starts
 * from a constant row and a transform function, with identity tables; the spaces behind the ACES
 * flag then have their own tables laid over those. The feature flags and the host kind in Defaults
 * are read during construction, so they must be settled before an object is made: a later change
 * does not reach its list.
 */
#include "ofx/stream_input_ofx.h"

#include "gpu/colour/colour_spaces.h"
#include "state/defaults.h"

namespace tamsolen::processor::ofx {

namespace {

// Host kind 0 is the only one the plug-in records; kind 1 would decode with the gamma block.
constexpr Defaults::Host kGammaHost{1};

struct Row {
    const char* id;
    const char* name;
    TSLN_StreamSpace_Type type;
    bool expandable;
};

_TSLN_StreamSpace_ space_of(const Row& row, const _TSLN_StreamSpace_::TransformFunction& function) {
    _TSLN_StreamSpace_ space;
    space.type = row.type;
    space.expandable = row.expandable;
    space.transform_func = function;
    space.transform_lut.is_identity = true;
    // Both directions are filled as well as flagged, so neither is left unset in a space that
    // with_luts() never touches.
    space.transform_lut.forward = space.transform_lut.inverse = stream_space_transform_lut_identity();
    space.id.assign(row.id);
    space.name.assign(row.name);
    return space;
}

// Works on its own copy and returns it, so it can wrap space_of() directly inside an add() call.
// The flag has to be cleared together with setting the tables, or the space would still be marked
// as having none.
_TSLN_StreamSpace_ with_luts(_TSLN_StreamSpace_ space, const lut::params& forward,
                             const lut::params& inverse) {
    space.transform_lut.is_identity = false;
    space.transform_lut.forward = forward;
    space.transform_lut.inverse = inverse;
    return space;
}

_TSLN_StreamSpace_::TransformFunction gamma_function() {
    _TSLN_StreamSpace_::TransformFunction function;
    function.is_identity = false;
    function.gamma = ocio::TAMSOLEN_MLUT_FC::gamma_parameters;
    return function;
}

}  // namespace

_TSLN_StreamSpace_::TransformFunction StreamInputOfx::default_transform_function() {
    if (Defaults::get_host() == kGammaHost) return gamma_function();
    return {};
}

StreamInputOfx::StreamInputOfx() {
    const auto function = default_transform_function();
    add(space_of({"rec_709_g22", "Rec.709", TSLN_TransformSpace, true}, function));
    add(space_of({"rec_2020_g22", "Rec.2020", TSLN_TransformSpace, true}, function));
    // Takes the gamma block whatever the host kind, unlike its neighbours, which share `function`.
    add(space_of({"apple_gamma", "Apple Gamma 2.0", TSLN_TransformSpace, true}, gamma_function()));
    if (Defaults::is_aces_supported()) {
        add(with_luts(space_of({"aces_cct_ap1", "ACEScct (AP1)", TSLN_TransformSpace, false}, function),
                      ocio::TAM2020::forward::lut::params, ocio::TAM2020::inverse::lut::params));
        add(with_luts(space_of({"dvr_wg_rec709", "DVR WG/Rec709", TSLN_TransformSpace, false}, function),
                      ocio::DVRWGRec709::forward::lut::params, ocio::DVRWGRec709::inverse::lut::params));
        add(with_luts(
            space_of({"dvr_wg_intermediate", "DVR WG/Intermediate", TSLN_TransformSpace, false}, function),
            ocio::DVRWGIntermediate::forward::lut::params, ocio::DVRWGIntermediate::inverse::lut::params));
        // The Cineon film log has its forward table only.
        add(with_luts(space_of({"cineon_log", "Cineon Film Log", TSLN_TransformSpace, false}, function),
                      ocio::CineonLog::forward::lut::params, lut::params{false, {}, 0, 0, {}, nullptr}));
    }
    // Stands outside the ACES branch, so the camera comes last either way: the fourth add() with
    // ACES off, the eighth with it on.
    if (Defaults::is_camera_supported())
        add(space_of({"camera", "Choose Camera", TSLN_CameraInput, true}, function));
}

StreamInputOfx::~StreamInputOfx() = default;

}  // namespace tamsolen::processor::ofx
