#pragma once

// Image processors: work on one destination image, on the host's GPU when it asked for that, else
// spread over the host's threads.

#include "openfx/support/ofxs_image_effect.h"

namespace OFX {

namespace MultiThread {

unsigned int getNumCPUs();
unsigned int getThreadIndex();
bool isSpawnedThread();

// Runs multiThreadFunction on the host's threads.
class Processor {
  public:
    Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    virtual ~Processor() = default;

    virtual void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) = 0;
    // nCPUs 0 means as many as the host has; without a thread suite everything runs here.
    virtual void multiThread(unsigned int nCPUs = 0);
};

}  // namespace MultiThread

class ImageProcessor : public MultiThread::Processor {
  public:
    explicit ImageProcessor(ImageEffect& effect);

    void setDstImg(Image* image) { _dstImg = image; }
    void setRenderWindow(const OfxRectI& window) { _renderWindow = window; }
    // Takes the GPU flags and handles the host gave with the render.
    void setGPURenderArgs(const RenderArguments& args);

    void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) override;
    virtual void preProcess() {}
    virtual void processImagesOpenCL() {}
    virtual void processImagesCUDA() {}
    virtual void processImagesMetal() {}
    // The CPU path: one band of the render window per call.
    virtual void multiThreadProcessImages(OfxRectI window);
    virtual void postProcess() {}
    // preProcess, then the GPU path the host enabled (or the CPU path), then postProcess.
    virtual void process();

  protected:
    ImageEffect& _effect;
    Image* _dstImg = nullptr;
    OfxRectI _renderWindow{0, 0, 0, 0};
    bool _isEnabledOpenCLRender = false;
    bool _isEnabledCudaRender = false;
    bool _isEnabledMetalRender = false;
    void* _pOpenCLCmdQ = nullptr;
    void* _pCudaStream = nullptr;
    void* _pMetalCmdQ = nullptr;
};

}  // namespace OFX
