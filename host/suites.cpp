// The image-effect, message, memory, multi-thread and interact suites, and fetchSuite.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_objects.h"

namespace tamsolen::host::detail {

Effect* effect_from(OfxImageEffectHandle handle) {
    auto* e = reinterpret_cast<Effect*>(handle);
    return e && e->magic == kEffectMagic ? e : nullptr;
}

Clip* clip_from(OfxImageClipHandle handle) {
    auto* c = reinterpret_cast<Clip*>(handle);
    return c && c->magic == kClipMagic ? c : nullptr;
}

Interact* interact_from(OfxInteractHandle handle) {
    auto* i = reinterpret_cast<Interact*>(handle);
    return i && i->magic == kInteractMagic ? i : nullptr;
}

namespace {

// The host whose action is running on this thread, for messages sent without a handle.
thread_local Core* t_core = nullptr;

// ---------------------------------------------------------------------------------------------
// Image effect suite

OfxStatus get_property_set(OfxImageEffectHandle handle, OfxPropertySetHandle* props) {
    Effect* e = effect_from(handle);
    if (!e || !props) return kOfxStatErrBadHandle;
    *props = e->props.handle();
    return kOfxStatOK;
}

OfxStatus get_param_set(OfxImageEffectHandle handle, OfxParamSetHandle* set) {
    Effect* e = effect_from(handle);
    if (!e || !set) return kOfxStatErrBadHandle;
    *set = reinterpret_cast<OfxParamSetHandle>(&e->param_set);
    return kOfxStatOK;
}

OfxStatus clip_define(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props) {
    Effect* e = effect_from(handle);
    if (!e || e->is_instance) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrValue;
    if (Clip* existing = e->find_clip(name)) {
        if (props) *props = existing->props.handle();
        return kOfxStatOK;
    }
    auto clip = std::make_unique<Clip>();
    clip->effect = e;
    clip->name = name;
    PropertySet& s = clip->props;
    s.define(kOfxPropType, Property::of_strings({kOfxTypeClip}));
    s.define(kOfxPropName, Property::of_strings({name}));
    s.define(kOfxPropLabel, Property::of_strings({name}));
    s.define(kOfxImageEffectPropSupportedComponents, Property::of_strings({}));
    s.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    s.define(kOfxImageClipPropOptional, Property::of_ints({0}));
    s.define(kOfxImageClipPropIsMask, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({1}));
    s.define(kOfxImageClipPropFieldExtraction, Property::of_strings({kOfxImageFieldDoubled}));
    if (props) *props = s.handle();
    e->clips.push_back(std::move(clip));
    return kOfxStatOK;
}

OfxStatus clip_get_handle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* clip,
                          OfxPropertySetHandle* props) {
    Effect* e = effect_from(handle);
    if (!e) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrUnknown;
    Clip* c = e->find_clip(name);
    if (!c) return kOfxStatErrUnknown;
    if (clip) *clip = reinterpret_cast<OfxImageClipHandle>(c);
    if (props) *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clip_get_property_set(OfxImageClipHandle handle, OfxPropertySetHandle* props) {
    Clip* c = clip_from(handle);
    if (!c || !props) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clip_get_image(OfxImageClipHandle handle, OfxTime time, const OfxRectD*,
                         OfxPropertySetHandle* out) {
    Clip* c = clip_from(handle);
    if (!c || !out) return kOfxStatErrBadHandle;
    Effect& e = *c->effect;
    Image* image = nullptr;
    if (c->name == kOfxImageEffectOutputClipName) {
        if (!e.output.empty()) image = &e.output;
    } else if (c->image) {
        image = const_cast<Image*>(c->image);
    }
    if (!image) return kOfxStatFailed;

    auto record = std::make_unique<ImageRecord>();
    record->clip = c;
    record->image = image;
    void* data = image->data();
    const HostOptions& options = e.core->options;
    if (options.metal_render && options.metal_buffer) {
        record->device = options.metal_buffer(image->data(), image->byte_size());
        data = record->device;
    }
    PropertySet& s = record->props;
    s.owner = record.get();
    const OfxRectI& b = image->bounds();
    s.set_string(kOfxPropType, kOfxTypeImage);
    s.set_pointer(kOfxImagePropData, data);
    s.set(kOfxImagePropBounds, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set(kOfxImagePropRegionOfDefinition, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set_int(kOfxImagePropRowBytes, image->row_bytes());
    s.set_string(kOfxImageEffectPropPixelDepth,
                 c->props.get_string(kOfxImageEffectPropPixelDepth, 0, kOfxBitDepthFloat));
    s.set_string(kOfxImageEffectPropComponents,
                 c->props.get_string(kOfxImageEffectPropComponents, 0, kOfxImageComponentRGBA));
    s.set_string(kOfxImageEffectPropPreMultiplication, kOfxImageUnPreMultiplied);
    s.set_double(kOfxImagePropPixelAspectRatio, 1.0);
    s.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    s.set_string(kOfxImagePropField, kOfxImageFieldNone);
    s.set_string(kOfxImagePropUniqueIdentifier, c->name + "@" + std::to_string(time));
    *out = s.handle();
    std::lock_guard lock(e.core->mutex);
    e.images.push_back(std::move(record));
    return kOfxStatOK;
}

void finish_image(Core& core, ImageRecord& record) {
    const HostOptions& options = core.options;
    if (record.device && options.metal_buffer_release)
        options.metal_buffer_release(record.device, record.image->data(), record.image->byte_size());
}

OfxStatus clip_release_image(OfxPropertySetHandle handle) {
    PropertySet* props = PropertySet::from(handle);
    if (!props) return kOfxStatErrBadHandle;
    // An image's property set knows its record; the record knows the instance that handed it out.
    auto* record = static_cast<ImageRecord*>(props->owner);
    if (!record || props->get_string(kOfxPropType) != kOfxTypeImage || !record->clip)
        return kOfxStatErrBadHandle;
    Effect& e = *record->clip->effect;
    std::lock_guard lock(e.core->mutex);
    for (auto it = e.images.begin(); it != e.images.end(); ++it) {
        if (it->get() == record) {
            finish_image(*e.core, *record);
            e.images.erase(it);
            return kOfxStatOK;
        }
    }
    return kOfxStatErrBadHandle;
}

OfxStatus clip_get_region_of_definition(OfxImageClipHandle handle, OfxTime, OfxRectD* bounds) {
    Clip* c = clip_from(handle);
    if (!c || !bounds) return kOfxStatErrBadHandle;
    const Image* image = c->name == kOfxImageEffectOutputClipName ? &c->effect->output : c->image;
    if (!image || image->empty()) {
        double w = c->effect->props.get_double(kOfxImageEffectPropProjectSize, 0);
        double h = c->effect->props.get_double(kOfxImageEffectPropProjectSize, 1);
        *bounds = {0, 0, w, h};
        return kOfxStatOK;
    }
    const OfxRectI& b = image->bounds();
    *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
    return kOfxStatOK;
}

int abort_render(OfxImageEffectHandle) {
    return 0;
}

struct Memory {
    std::uint32_t magic = kMemoryMagic;
    void* data = nullptr;
    int locks = 0;
};

OfxStatus image_memory_alloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* handle) {
    if (!handle) return kOfxStatErrBadHandle;
    auto* m = new (std::nothrow) Memory;
    if (!m) return kOfxStatErrMemory;
    m->data = std::malloc(bytes ? bytes : 1);
    if (!m->data) {
        delete m;
        return kOfxStatErrMemory;
    }
    *handle = reinterpret_cast<OfxImageMemoryHandle>(m);
    return kOfxStatOK;
}

Memory* memory_from(OfxImageMemoryHandle handle) {
    auto* m = reinterpret_cast<Memory*>(handle);
    return m && m->magic == kMemoryMagic ? m : nullptr;
}

OfxStatus image_memory_free(OfxImageMemoryHandle handle) {
    Memory* m = memory_from(handle);
    if (!m) return kOfxStatErrBadHandle;
    std::free(m->data);
    m->magic = 0;
    delete m;
    return kOfxStatOK;
}

OfxStatus image_memory_lock(OfxImageMemoryHandle handle, void** data) {
    Memory* m = memory_from(handle);
    if (!m || !data) return kOfxStatErrBadHandle;
    ++m->locks;
    *data = m->data;
    return kOfxStatOK;
}

OfxStatus image_memory_unlock(OfxImageMemoryHandle handle) {
    Memory* m = memory_from(handle);
    if (!m) return kOfxStatErrBadHandle;
    if (m->locks > 0) --m->locks;
    return kOfxStatOK;
}

const OfxImageEffectSuiteV1 kEffectSuite = {
    get_property_set,      get_param_set,      clip_define,        clip_get_handle,
    clip_get_property_set, clip_get_image,     clip_release_image, clip_get_region_of_definition,
    abort_render,          image_memory_alloc, image_memory_free,  image_memory_lock,
    image_memory_unlock,
};

// ---------------------------------------------------------------------------------------------
// Message suite

Core* core_of_handle(void* handle) {
    if (Effect* e = effect_from(static_cast<OfxImageEffectHandle>(handle))) return e->core;
    return t_core;
}

std::string format_text(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

OfxStatus record_message(void* handle, const char* type, const char* id, bool persistent, const char* format,
                         va_list args) {
    Core* core = core_of_handle(handle);
    if (!core) return kOfxStatErrBadHandle;
    MessageRecord record{type ? type : "", id ? id : "", format_text(format, args), persistent};
    std::lock_guard lock(core->mutex);
    core->records.messages.push_back(std::move(record));
    // Nobody sits at this host to answer a question.
    return type && std::string(type) == kOfxMessageQuestion ? kOfxStatReplyNo : kOfxStatOK;
}

OfxStatus message(void* handle, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    OfxStatus status = record_message(handle, type, id, false, format, args);
    va_end(args);
    return status;
}

OfxStatus set_persistent_message(void* handle, const char* type, const char* id, const char* format, ...) {
    if (!effect_from(static_cast<OfxImageEffectHandle>(handle))) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, format);
    OfxStatus status = record_message(handle, type, id, true, format, args);
    va_end(args);
    return status;
}

OfxStatus clear_persistent_message(void* handle) {
    Effect* e = effect_from(static_cast<OfxImageEffectHandle>(handle));
    if (!e) return kOfxStatErrBadHandle;
    std::lock_guard lock(e->core->mutex);
    std::erase_if(e->core->records.messages, [](const MessageRecord& m) { return m.persistent; });
    return kOfxStatOK;
}

const OfxMessageSuiteV2 kMessageSuite = {message, set_persistent_message, clear_persistent_message};

// ---------------------------------------------------------------------------------------------
// Memory suite

OfxStatus memory_alloc(void*, size_t bytes, void** data) {
    if (!data) return kOfxStatErrBadHandle;
    *data = std::malloc(bytes ? bytes : 1);
    return *data ? kOfxStatOK : kOfxStatErrMemory;
}

OfxStatus memory_free(void* data) {
    std::free(data);
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite = {memory_alloc, memory_free};

// ---------------------------------------------------------------------------------------------
// Multi-thread suite: each call runs its function on fresh threads, the caller's among them.

thread_local unsigned int t_thread_index = 0;
thread_local bool t_spawned = false;
thread_local bool t_in_multithread = false;
std::atomic<unsigned int> g_threads{0};

OfxStatus multi_thread(OfxThreadFunctionV1 func, unsigned int count, void* arg) {
    if (!func) return kOfxStatErrBadHandle;
    if (t_in_multithread) return kOfxStatErrExists;
    if (count == 0) count = 1;
    t_in_multithread = true;
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    for (unsigned int i = 1; i < count; ++i) {
        threads.emplace_back([=] {
            t_thread_index = i;
            t_spawned = true;
            t_in_multithread = true;
            func(i, count, arg);
        });
    }
    func(0, count, arg);
    for (auto& t : threads) t.join();
    t_in_multithread = false;
    return kOfxStatOK;
}

OfxStatus multi_thread_num_cpus(unsigned int* count) {
    if (!count) return kOfxStatErrBadHandle;
    unsigned int n = g_threads.load();
    if (n == 0) n = std::thread::hardware_concurrency();
    *count = n ? n : 1;
    return kOfxStatOK;
}

OfxStatus multi_thread_index(unsigned int* index) {
    if (!index) return kOfxStatErrBadHandle;
    *index = t_thread_index;
    return kOfxStatOK;
}

int multi_thread_is_spawned_thread() {
    return t_spawned ? 1 : 0;
}

struct Mutex {
    std::recursive_mutex mutex;
};

OfxStatus mutex_create(OfxMutexHandle* handle, int lock_count) {
    if (!handle) return kOfxStatErrBadHandle;
    auto* m = new Mutex;
    for (int i = 0; i < lock_count; ++i) m->mutex.lock();
    *handle = reinterpret_cast<OfxMutexHandle>(m);
    return kOfxStatOK;
}

OfxStatus mutex_destroy(const OfxMutexHandle handle) {
    if (!handle) return kOfxStatErrBadHandle;
    delete reinterpret_cast<Mutex*>(handle);
    return kOfxStatOK;
}

OfxStatus mutex_lock(const OfxMutexHandle handle) {
    if (!handle) return kOfxStatErrBadHandle;
    reinterpret_cast<Mutex*>(handle)->mutex.lock();
    return kOfxStatOK;
}

OfxStatus mutex_unlock(const OfxMutexHandle handle) {
    if (!handle) return kOfxStatErrBadHandle;
    reinterpret_cast<Mutex*>(handle)->mutex.unlock();
    return kOfxStatOK;
}

OfxStatus mutex_try_lock(const OfxMutexHandle handle) {
    if (!handle) return kOfxStatErrBadHandle;
    return reinterpret_cast<Mutex*>(handle)->mutex.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kThreadSuite = {
    multi_thread,   multi_thread_num_cpus, multi_thread_index, multi_thread_is_spawned_thread,
    mutex_create,   mutex_destroy,         mutex_lock,         mutex_unlock,
    mutex_try_lock,
};

// ---------------------------------------------------------------------------------------------
// Interact suite

OfxStatus interact_swap_buffers(OfxInteractHandle handle) {
    return interact_from(handle) ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus interact_redraw(OfxInteractHandle handle) {
    Interact* i = interact_from(handle);
    if (!i) return kOfxStatErrBadHandle;
    std::lock_guard lock(i->effect->core->mutex);
    ++i->effect->core->records.redraws;
    return kOfxStatOK;
}

OfxStatus interact_get_property_set(OfxInteractHandle handle, OfxPropertySetHandle* props) {
    Interact* i = interact_from(handle);
    if (!i || !props) return kOfxStatErrBadHandle;
    *props = i->props.handle();
    return kOfxStatOK;
}

const OfxInteractSuiteV1 kInteractSuite = {interact_swap_buffers, interact_redraw, interact_get_property_set};

}  // namespace

void set_current_core(Core* core) {
    t_core = core;
}
Core* current_core() {
    return t_core;
}

const void* fetch_suite(OfxPropertySetHandle host, const char* name, int version) {
    PropertySet* props = PropertySet::from(host);
    if (!props || !props->owner || !name) return nullptr;
    auto* core = static_cast<Core*>(props->owner);
    std::string suite = name;
    if (core->options.missing_suites.count(suite)) return nullptr;
    g_threads = core->options.threads;
    if (suite == kOfxPropertySuite && version == 1) return property_suite();
    if (suite == kOfxImageEffectSuite && version == 1) return &kEffectSuite;
    if (suite == kOfxParameterSuite && version == 1) return parameter_suite();
    if (suite == kOfxMessageSuite && (version == 1 || version == 2)) return &kMessageSuite;
    if (suite == kOfxMemorySuite && version == 1) return &kMemorySuite;
    if (suite == kOfxMultiThreadSuite && version == 1) return &kThreadSuite;
    if (suite == kOfxInteractSuite && version == 1) return &kInteractSuite;
    return nullptr;
}

void release_image(Core& core, ImageRecord& record) {
    finish_image(core, record);
}

}  // namespace tamsolen::host::detail
