// fetchSuite, and the suites that belong to no one concern: the image-effect suite's table with its
// effect and memory members, the message, memory and multi-thread suites.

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
    if (suite == kOfxInteractSuite && version == 1) return interact_suite();
    if (suite == kOfxParametricParameterSuite && version == 1) return parametric_suite();
    return nullptr;
}

}  // namespace tamsolen::host::detail
