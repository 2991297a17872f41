#pragma once

// The input page: which colour space the footage arrives in and, for camera footage, the camera
// profile that applies, chosen by camera vendor, model and format from the user's camera store.
// It also carries the camera exposure compensation, the temperature and tint compensation and
// the purple-fringe (chromatic-aberration) reduction.
//
// The three camera selectors are rebuilt from the store on every refresh and are not saved with
// the project; three hidden string parameters are, and hold the chosen vendor, model and camera
// profile ids that every refresh selects from.

#include <memory>
#include <span>
#include <string>

#include "gpu/colour/stream_space.h"
#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"
#include "ofx/stream_input_ofx.h"

namespace tamsolen::ofx {

class InputContext : public EffectContext {
  public:
    static constexpr const char* kSource = "inputSource";
    static constexpr const char* kVendor = "inputVendor";
    static constexpr const char* kModel = "inputModel";
    static constexpr const char* kFormat = "inputFormat";
    static constexpr const char* kDownloadButton = "cameraDownloadButton";
    static constexpr const char* kExposure = "cameraExposureComp";
    static constexpr const char* kVendorId = "inputVendorId";
    static constexpr const char* kModelId = "inputModelId";
    static constexpr const char* kFormatId = "inputFormatId";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    InputContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);
    ~InputContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // User edits only: a new source, vendor, model or format updates the hidden ids and refreshes
    // the selectors.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_selectors(State state, const OFX::InstanceChangedArgs& args,
                           const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    // The chosen input space; a choice the table does not list gives the table's default space.
    _TSLN_StreamSpace_ get_space() const;
    // Refills the camera selectors from the store for the chosen source and the hidden ids, and
    // shows the download button only while the store has no camera vendor.
    void update_profile_selector();

    const processor::ofx::StreamInputOfx& get_inputs() const { return *inputs; }

  private:
    std::string hidden_id(const OFX::StringParam* param) const;
    static void set_hidden_id(OFX::StringParam* param, const std::string& id);

    pages::PageParameters params;
    // The source: a choice of strings, or by index in hosts without string choices.
    OFX::StrChoiceParam* source = nullptr;
    OFX::ChoiceParam* source_index = nullptr;
    OFX::ChoiceParam* vendor = nullptr;
    OFX::ChoiceParam* model = nullptr;
    OFX::ChoiceParam* format = nullptr;
    OFX::PushButtonParam* download_button = nullptr;
    OFX::StringParam* vendor_id = nullptr;
    OFX::StringParam* model_id = nullptr;
    OFX::StringParam* format_id = nullptr;
    std::shared_ptr<processor::ofx::StreamInputOfx> inputs;
};

}  // namespace tamsolen::ofx
