/*
 * Serves JNI array calls from plain memory and keeps a log of wrong ones. The constructor fills a
 * function table whose entries recover their object through a reserved slot, then hand over to
 * getElements and releaseElements. Those look the handle up among the stored arrays, copy bytes
 * between the array and a guarded buffer, and add a line to the misuse list on a bad call. Ask for
 * problems() after the last release, since a buffer still out counts as a problem.
 */
#include "tests/support/FakeJniEnv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define TREL_FAKE_JNI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with && above, because a preprocessor that lacks __has_feature could
// not parse its argument list.
#define TREL_FAKE_JNI_ASAN 1
#endif
#endif
#ifdef TREL_FAKE_JNI_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace trel::test {

namespace {

// Wide enough that an overrun by a whole nine-double record still lands in it.
constexpr std::size_t kGuardBytes = 128;
constexpr unsigned char kGuardByte = 0xA5;

void poison(unsigned char* p, std::size_t n) {
#ifdef TREL_FAKE_JNI_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

void unpoison(unsigned char* p, std::size_t n) {
#ifdef TREL_FAKE_JNI_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

// Reads every guard byte, so the caller must unpoison the zone first or AddressSanitizer would
// stop here.
bool intact(const unsigned char* guard) {
    return std::all_of(guard, guard + kGuardBytes, [](unsigned char b) { return b == kGuardByte; });
}

// Any use of a slot other than the five array functions is a fault in the library: report the
// slot (its index in the table of jni.h, the four reserved entries first) and stop.
using AnySlot = void(JNICALL*)();

// The slot number is a template argument because a table entry receives nothing that tells which
// slot was called; each index thus needs a function of its own.
template <std::size_t Slot>
void JNICALL trap() {
    std::fprintf(stderr,
                 "FAIL: the library called JNI function table slot %u, which it must not use\n",
                 static_cast<unsigned>(Slot));
    std::fflush(stderr);
    // Ends the process without running destructors or exit handlers.
    std::_Exit(70);
}

template <std::size_t... Slots>
void fillWithTraps(JNINativeInterface_* table, std::index_sequence<Slots...>) {
    const AnySlot traps[] = {&trap<Slots>...};
    static_assert(sizeof traps == sizeof *table, "one trap per slot");
    // Overwrites the table as raw memory, reserved entries included, so the real functions must be
    // stored afterwards.
    std::memcpy(static_cast<void*>(table), traps, sizeof traps);
}

}  // namespace

FakeJniEnv::FakeJniEnv() {
    static_assert(sizeof(AnySlot) == sizeof(void*) &&
                  sizeof(JNINativeInterface_) % sizeof(void*) == 0);
    fillWithTraps(&functions_,
                  std::make_index_sequence<sizeof(JNINativeInterface_) / sizeof(void*)>());
    // Must follow the fill, which would overwrite it. of() reads this pointer back from the bare
    // JNIEnv.
    functions_.reserved0 = this;
    functions_.GetArrayLength = getArrayLength;
    functions_.GetDoubleArrayElements = getDoubleArrayElements;
    functions_.GetIntArrayElements = getIntArrayElements;
    functions_.ReleaseDoubleArrayElements = releaseDoubleArrayElements;
    functions_.ReleaseIntArrayElements = releaseIntArrayElements;
    env_.functions = &functions_;
}

FakeJniEnv::~FakeJniEnv() {
    for (const Buffer& b : buffers_) {
        // Frees buffers never released. The guards are still poisoned here, and the heap must get
        // its memory back fully accessible.
        unpoison(b.block, 2 * kGuardBytes + b.array->bytes.size());
        delete[] b.block;
    }
}

FakeJniEnv& FakeJniEnv::of(JNIEnv* env) {
    return *static_cast<FakeJniEnv*>(env->functions->reserved0);
}

void* FakeJniEnv::newArray(const void* contents, std::size_t length, std::size_t elementSize,
                           bool doubles, const char* name) {
    std::string label = name != nullptr ? name : "array " + std::to_string(arrays_.size());
    // The record must not move once made, as its address becomes the handle; a deque keeps
    // references valid when it grows at the end.
    Array& a = arrays_.emplace_back(Array{std::move(label), doubles, elementSize, length,
                                          std::vector<unsigned char>(length * elementSize)});
    // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
    if (length > 0) std::memcpy(a.bytes.data(), contents, a.bytes.size());
    // A handle is the address of the array's record, as opaque to the library as a JVM's.
    return &a;
}

jdoubleArray FakeJniEnv::newDoubleArray(const std::vector<double>& contents, const char* name) {
    return static_cast<jdoubleArray>(
        newArray(contents.data(), contents.size(), sizeof(jdouble), true, name));
}

jintArray FakeJniEnv::newIntArray(const std::vector<jint>& contents, const char* name) {
    return static_cast<jintArray>(
        newArray(contents.data(), contents.size(), sizeof(jint), false, name));
}

const FakeJniEnv::Array* FakeJniEnv::findConst(const void* handle) const {
    for (const Array& a : arrays_) {
        if (static_cast<const void*>(&a) == handle) return &a;
    }
    return nullptr;
}

std::vector<double> FakeJniEnv::doubles(jdoubleArray array) const {
    const Array* a = findConst(array);
    // An unknown handle or one of the other type gives an empty vector and, unlike find(), records
    // no misuse.
    std::vector<double> out(a != nullptr && a->holdsDoubles ? a->length : 0);
    if (!out.empty()) std::memcpy(out.data(), a->bytes.data(), a->bytes.size());
    return out;
}

std::vector<jint> FakeJniEnv::ints(jintArray array) const {
    const Array* a = findConst(array);
    std::vector<jint> out(a != nullptr && !a->holdsDoubles ? a->length : 0);
    if (!out.empty()) std::memcpy(out.data(), a->bytes.data(), a->bytes.size());
    return out;
}

std::vector<std::string> FakeJniEnv::problems() const {
    std::vector<std::string> out = misuse_;
    for (const Buffer& b : buffers_) out.push_back("missing release of " + b.array->name);
    return out;
}

// Returns the record, or null after logging why, so callers need only stop on null.
FakeJniEnv::Array* FakeJniEnv::find(const void* handle, bool doubles, const char* function) {
    const std::string name = function;
    if (handle == nullptr) {
        misuse_.push_back(name + " on a null array");
        return nullptr;
    }
    // Compares addresses only and never dereferences the handle, so a garbage pointer is reported
    // instead of crashing.
    for (Array& a : arrays_) {
        if (static_cast<const void*>(&a) != handle) continue;
        if (doubles != a.holdsDoubles) {
            misuse_.push_back(name + " on " + a.name + " of the other element type");
            return nullptr;
        }
        return &a;
    }
    misuse_.push_back(name + " on a handle that is no array");
    return nullptr;
}

jsize JNICALL FakeJniEnv::getArrayLength(JNIEnv* env, jarray array) {
    FakeJniEnv& jvm = of(env);
    // Logged, yet the call still gets its normal answer.
    if (jvm.exceptionPending_) jvm.misuse_.push_back("GetArrayLength with an exception pending");
    if (array == nullptr) {
        jvm.misuse_.push_back("GetArrayLength on a null array");
        return 0;
    }
    const Array* a = jvm.findConst(array);
    if (a == nullptr) {
        jvm.misuse_.push_back("GetArrayLength on a handle that is no array");
        return 0;
    }
    return static_cast<jsize>(a->length);
}

void* FakeJniEnv::getElements(const void* handle, bool doubles, jboolean* isCopy,
                              const char* function) {
    if (exceptionPending_) misuse_.push_back(std::string(function) + " with an exception pending");
    // Counted before the handle is checked, so a call on a bad handle also uses up a number for
    // failGetNumber().
    const int call = getCalls_++;
    Array* a = find(handle, doubles, function);
    if (a == nullptr) return nullptr;
    if (call == failingGet_) {
        // Nothing clears this flag again, so later Get and length calls are logged as misuse.
        exceptionPending_ = true;  // OutOfMemoryError
        return nullptr;
    }
    if (isCopy != nullptr) *isCopy = JNI_TRUE;

    const std::size_t n = a->bytes.size();
    // For three doubles n is 24: the block has 280 bytes, with the elements at offset 128 and the
    // rear guard from 152 to 279.
    unsigned char* block = new unsigned char[2 * kGuardBytes + n];
    std::memset(block, kGuardByte, kGuardBytes);
    if (n > 0) std::memcpy(block + kGuardBytes, a->bytes.data(), n);
    std::memset(block + kGuardBytes + n, kGuardByte, kGuardBytes);
    poison(block, kGuardBytes);
    poison(block + kGuardBytes + n, kGuardBytes);
    buffers_.push_back({a, block});
    return block + kGuardBytes;
}

// Has no check for a pending exception, since JNI allows releases in that state.
void FakeJniEnv::releaseElements(const void* handle, bool doubles, void* elements, jint mode,
                                 const char* function) {
    Array* a = find(handle, doubles, function);
    if (a == nullptr) return;
    // Both array and pointer must match, so a buffer released through another array's handle is
    // refused.
    const auto it = std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) {
        return b.array == a && b.block + kGuardBytes == elements;
    });
    const std::string what = std::string(function) + " of " + a->name;
    if (it == buffers_.end()) {
        misuse_.push_back(what + ": a buffer it did not hand out (or released before)");
        return;
    }
    if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) {
        misuse_.push_back(what + ": unknown mode " + std::to_string(mode));
        // The buffer stays out, so problems() also lists it as a missing release.
        return;
    }
    const std::size_t n = a->bytes.size();
    unsigned char* block = it->block;
    unpoison(block, kGuardBytes);
    unpoison(block + kGuardBytes + n, kGuardBytes);
    if (!intact(block)) misuse_.push_back(what + ": written before its first element");
    if (!intact(block + kGuardBytes + n)) misuse_.push_back(what + ": written past its end");
    // JNI_COMMIT leaves the buffer in use, so its guards must be armed again. Their bytes are not
    // restored: damage found at a commit is reported again at the next release.
    poison(block, kGuardBytes);
    poison(block + kGuardBytes + n, kGuardBytes);

    // With two buffers out for one array, the last one copied back wins.
    if (mode != JNI_ABORT && n > 0) std::memcpy(a->bytes.data(), block + kGuardBytes, n);
    if (mode == JNI_COMMIT) return;
    unpoison(block, 2 * kGuardBytes + n);
    delete[] block;
    buffers_.erase(it);
}

jdouble* JNICALL FakeJniEnv::getDoubleArrayElements(JNIEnv* env, jdoubleArray array,
                                                    jboolean* isCopy) {
    return static_cast<jdouble*>(
        of(env).getElements(array, true, isCopy, "GetDoubleArrayElements"));
}

jint* JNICALL FakeJniEnv::getIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy) {
    return static_cast<jint*>(of(env).getElements(array, false, isCopy, "GetIntArrayElements"));
}

void JNICALL FakeJniEnv::releaseDoubleArrayElements(JNIEnv* env, jdoubleArray array,
                                                    jdouble* elements, jint mode) {
    of(env).releaseElements(array, true, elements, mode, "ReleaseDoubleArrayElements");
}

void JNICALL FakeJniEnv::releaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements,
                                                 jint mode) {
    of(env).releaseElements(array, false, elements, mode, "ReleaseIntArrayElements");
}

}  // namespace trel::test
