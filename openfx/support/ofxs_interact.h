#pragma once

// Overlay interacts: the effect's on-screen controls in the host's viewer.

#include <string>

#include "openfx/support/ofxs_core.h"
#include "openfx/support/ofxs_image_effect.h"

namespace OFX {

struct InteractArgs {
    double time = 0;
    OfxPointD renderScale{1, 1};
};

struct DrawArgs : InteractArgs {
    OfxPointD pixelScale{1, 1};
    OfxRGBColourD backGroundColour{0, 0, 0};
};

struct PenArgs : InteractArgs {
    OfxPointD pixelScale{1, 1};
    OfxRGBColourD backGroundColour{0, 0, 0};
    OfxPointD penPosition{0, 0};
    OfxPointI penViewportPosition{0, 0};
    double penPressure = 0;
};

struct KeyArgs : InteractArgs {
    int keySymbol = 0;
    std::string keyString;
};

struct FocusArgs : InteractArgs {
    OfxPointD pixelScale{1, 1};
    OfxRGBColourD backGroundColour{0, 0, 0};
};

class Interact {
  public:
    explicit Interact(OfxInteractHandle handle);
    Interact(const Interact&) = delete;
    Interact& operator=(const Interact&) = delete;
    virtual ~Interact();

    OfxInteractHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }
    void requestRedraw() const;
    void swapBuffers() const;
    // The host redraws the interact whenever this parameter changes.
    void addParamToSlaveTo(Param* param);

    // Pen and key handlers return true when they used the event.
    virtual bool draw(const DrawArgs& args);
    virtual bool penMotion(const PenArgs& args);
    virtual bool penDown(const PenArgs& args);
    virtual bool penUp(const PenArgs& args);
    virtual bool keyDown(const KeyArgs& args);
    virtual bool keyUp(const KeyArgs& args);
    virtual bool keyRepeat(const KeyArgs& args);
    virtual void gainFocus(const FocusArgs& args);
    virtual void loseFocus(const FocusArgs& args);

  protected:
    OfxInteractHandle handle_;
    PropertySet props_;
};

// An interact over the effect's viewer; keeps the effect instance it belongs to.
class OverlayInteract : public Interact {
  public:
    explicit OverlayInteract(OfxInteractHandle handle);
    OverlayInteract(OfxInteractHandle handle, ImageEffect* effect);

  protected:
    ImageEffect* _effect = nullptr;
};

// Describes the overlay and makes one interact per effect instance.
class EffectOverlayDescriptor {
  public:
    virtual ~EffectOverlayDescriptor() = default;
    virtual void describe() {}
    virtual OfxPluginEntryPoint* getMainEntry() = 0;
    virtual Interact* createInstance(OfxInteractHandle handle, ImageEffect* effect) = 0;
};

namespace Private {
OfxStatus interactMainEntry(EffectOverlayDescriptor& descriptor, const char* action, const void* handle,
                            OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs);
}  // namespace Private

// DESC is the derived descriptor class itself; INSTANCE is built with (handle, effect).
template <class DESC, class INSTANCE>
class DefaultEffectOverlayDescriptor : public EffectOverlayDescriptor {
  public:
    Interact* createInstance(OfxInteractHandle handle, ImageEffect* effect) override {
        return new INSTANCE(handle, effect);
    }
    OfxPluginEntryPoint* getMainEntry() override { return &overlayMain; }

    static OfxStatus overlayMain(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                 OfxPropertySetHandle outArgs) {
        static DESC descriptor;
        return Private::interactMainEntry(descriptor, action, handle, inArgs, outArgs);
    }
};

}  // namespace OFX
