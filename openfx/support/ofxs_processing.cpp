/*
 * Spreads a processor's work over the host's threads and steers an image render through its GPU or
 * CPU path. ImageProcessor::process calls one GPU hook or multiThread; the latter comes back
 * through thread_entry into multiThreadFunction, which cuts the render window into bands. Set the
 * window and GPU arguments before process, since each step reads them from the object.
 */
#include "openfx/support/ofxs_processing.h"

#include <algorithm>
#include <exception>

namespace OFX {

namespace MultiThread {

unsigned int getNumCPUs() {
    unsigned int n = 1;
    if (Private::gThreadSuite && Private::gThreadSuite->multiThreadNumCPUs(&n) != kOfxStatOK) n = 1;
    // Guards against a suite that reports success with a count of 0.
    return std::max(n, 1u);
}

unsigned int getThreadIndex() {
    unsigned int index = 0;
    if (Private::gThreadSuite) Private::gThreadSuite->multiThreadIndex(&index);
    return index;
}

bool isSpawnedThread() {
    return Private::gThreadSuite && Private::gThreadSuite->multiThreadIsSpawnedThread() != 0;
}

namespace {

struct Call {
    Processor* processor;
    std::exception_ptr error;
};

void thread_entry(unsigned int threadIndex, unsigned int threadMax, void* arg) {
    auto* call = static_cast<Call*>(arg);
    // The host's thread is C code: nothing may be thrown through it.
    try {
        call->processor->multiThreadFunction(threadIndex, threadMax);
    } catch (...) {
        if (!call->error) call->error = std::current_exception();
    }
}

}  // namespace

void Processor::multiThread(unsigned int nCPUs) {
    if (nCPUs == 0) nCPUs = getNumCPUs();
    if (nCPUs <= 1 || !Private::gThreadSuite) {
        // Index 0 of 1 makes the whole job a single share.
        multiThreadFunction(0, 1);
        return;
    }
    // Can live on this stack because the suite's multiThread returns only when all its threads
    // have finished.
    Call call{this, nullptr};
    OfxStatus status = Private::gThreadSuite->multiThread(&thread_entry, nCPUs, &call);
    // Comes before the status check, so work that threw is reported and not run again by the
    // fallback.
    if (call.error) std::rethrow_exception(call.error);
    if (status != kOfxStatOK) {
        // The host could not spread the work (for example a nested call): do it on this thread.
        multiThreadFunction(0, 1);
    }
}

}  // namespace MultiThread

ImageProcessor::ImageProcessor(ImageEffect& effect) : _effect(effect) {}

void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
    _isEnabledOpenCLRender = args.isEnabledOpenCLRender;
    _isEnabledCudaRender = args.isEnabledCudaRender;
    _isEnabledMetalRender = args.isEnabledMetalRender;
    // Each handle is kept only along with its flag, so none lingers from an earlier render.
    _pOpenCLCmdQ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
    _pCudaStream = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
    _pMetalCmdQ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

void ImageProcessor::multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) {
    // Split the render window into horizontal bands, one per thread.
    int height = _renderWindow.y2 - _renderWindow.y1;
    if (height <= 0 || threadMax == 0) return;
    // No more bands than rows. For 10 rows and 4 threads the bands are rows 0-2, 2-5, 5-7 and
    // 7-10, each end excluded; the next band starts where the last one ended, so no row is lost or
    // done twice.
    int bands = static_cast<int>(std::min<unsigned int>(threadMax, static_cast<unsigned int>(height)));
    int index = static_cast<int>(threadIndex);
    if (index >= bands) return;
    OfxRectI band = _renderWindow;
    band.y1 = _renderWindow.y1 + height * index / bands;
    band.y2 = _renderWindow.y1 + height * (index + 1) / bands;
    multiThreadProcessImages(band);
}

void ImageProcessor::multiThreadProcessImages(OfxRectI) {}

void ImageProcessor::process() {
    if (_renderWindow.x2 <= _renderWindow.x1 || _renderWindow.y2 <= _renderWindow.y1) return;
    preProcess();
    // Metal and OpenCL also need a queue and otherwise fall through to the next choice; CUDA goes
    // by its flag alone.
    if (_isEnabledMetalRender && _pMetalCmdQ) {
        processImagesMetal();
    } else if (_isEnabledCudaRender) {
        processImagesCUDA();
    } else if (_isEnabledOpenCLRender && _pOpenCLCmdQ) {
        processImagesOpenCL();
    } else {
        multiThread();
    }
    postProcess();
}

}  // namespace OFX
