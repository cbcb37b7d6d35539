/*
 * Provides a JNIEnv whose array functions run on plain C++ memory and record the caller's mistakes
 * in a list instead of crashing. The static table entries find their object through reserved0 and
 * hand over to getElements and releaseElements. A Get copies the array into a fresh block between
 * two guard zones; the matching Release checks the zones, copies back as its mode says and frees
 * the block. An array's handle is the address of its record, so records must not move while
 * handles are in use.
 */
#include "tests/FakeJvm.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro, while Clang answers through __has_feature. That test sits in an #if of
// its own because a compiler without __has_feature could not parse the call.
#define TREL_FAKE_JVM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREL_FAKE_JVM_ASAN 1
#endif
#endif
#ifdef TREL_FAKE_JVM_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace trel::test {

namespace {

// Wide enough that an overrun by a whole nine-double record still lands in it.
constexpr std::size_t kGuardBytes = 128;
constexpr unsigned char kGuardByte = 0xA5;

// Makes a stray access stop at once under AddressSanitizer. In other builds it does nothing, and
// the guard bytes checked on release have to show a stray write.
void poison(unsigned char* p, std::size_t n) {
#ifdef TREL_FAKE_JVM_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

void unpoison(unsigned char* p, std::size_t n) {
#ifdef TREL_FAKE_JVM_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

// Reads the guard, so the zone must be unpoisoned first.
bool intact(const unsigned char* guard) {
    return std::all_of(guard, guard + kGuardBytes, [](unsigned char b) { return b == kGuardByte; });
}

}  // namespace

// The table and env_ hold addresses inside this object, so it must stay in place while its JNIEnv
// is in use.
FakeJvm::FakeJvm() {
    functions_.reserved0 = this;
    functions_.GetArrayLength = getArrayLength;
    functions_.GetDoubleArrayElements = getDoubleArrayElements;
    functions_.GetIntArrayElements = getIntArrayElements;
    functions_.ReleaseDoubleArrayElements = releaseDoubleArrayElements;
    functions_.ReleaseIntArrayElements = releaseIntArrayElements;
    env_.functions = &functions_;
}

FakeJvm::~FakeJvm() {
    for (const Buffer& b : buffers_) {
        // Frees buffers that were never released. The whole block is unpoisoned before it goes
        // back to the allocator.
        unpoison(b.block, 2 * kGuardBytes + b.array->bytes.size());
        delete[] b.block;
    }
}

FakeJvm& FakeJvm::of(JNIEnv* env) {
    return *static_cast<FakeJvm*>(env->functions->reserved0);
}

void* FakeJvm::newArray(const void* contents, std::size_t length, std::size_t elementSize,
                        bool doubles) {
    // The number is the count of arrays before this one, so the first array is 0 and the second is
    // called array 1 in messages.
    Array& a =
        arrays_.emplace_back(Array{static_cast<int>(arrays_.size()), doubles, elementSize, length,
                                   std::vector<unsigned char>(length * elementSize)});
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (length > 0) std::memcpy(a.bytes.data(), contents, a.bytes.size());
    return &a;
}

jdoubleArray FakeJvm::newDoubleArray(const std::vector<double>& contents) {
    return static_cast<jdoubleArray>(
        newArray(contents.data(), contents.size(), sizeof(double), true));
}

jintArray FakeJvm::newIntArray(const std::vector<std::int32_t>& contents) {
    return static_cast<jintArray>(
        newArray(contents.data(), contents.size(), sizeof(std::int32_t), false));
}

// A null or unknown handle gives an empty record numbered -1, and no misuse is recorded here. That
// lets tests look at arrays without changing the list.
const FakeJvm::Array& FakeJvm::findConst(const void* handle) const {
    for (const Array& a : arrays_) {
        if (&a == handle) return a;
    }
    static const Array none{-1, false, 1, 0, {}};
    return none;
}

// Reads the array's own bytes, not a buffer handed out, so a caller's writes appear here only
// after a release that copies back.
std::vector<double> FakeJvm::doubles(jdoubleArray array) const {
    const Array& a = findConst(array);
    std::vector<double> out(a.holdsDoubles ? a.length : 0);
    if (!out.empty()) std::memcpy(out.data(), a.bytes.data(), a.bytes.size());
    return out;
}

std::vector<std::int32_t> FakeJvm::ints(jintArray array) const {
    const Array& a = findConst(array);
    std::vector<std::int32_t> out(a.holdsDoubles ? 0 : a.length);
    if (!out.empty()) std::memcpy(out.data(), a.bytes.data(), a.bytes.size());
    return out;
}

// The handle is compared by address and not dereferenced, so even a bogus pointer can be reported.
FakeJvm::Array* FakeJvm::find(const void* handle, bool doubles, const char* function) {
    const std::string name = function;
    if (handle == nullptr) {
        misuse_.push_back(name + " on a null array");
        return nullptr;
    }
    for (Array& a : arrays_) {
        if (&a != handle) continue;
        if (doubles != a.holdsDoubles) {
            misuse_.push_back(name + " on array " + std::to_string(a.number) +
                              " of the other element type");
            return nullptr;
        }
        return &a;
    }
    misuse_.push_back(name + " on a handle that is no array");
    return nullptr;
}

jsize FakeJvm::getArrayLength(JNIEnv* env, jarray array) {
    FakeJvm& jvm = of(env);
    // The misuse is noted but the call goes on and returns the real length.
    if (jvm.exceptionPending_) jvm.misuse_.push_back("GetArrayLength with an exception pending");
    if (array == nullptr) {
        jvm.misuse_.push_back("GetArrayLength on a null array");
        return 0;
    }
    const Array& a = jvm.findConst(array);
    if (a.number < 0) jvm.misuse_.push_back("GetArrayLength on a handle that is no array");
    return static_cast<jsize>(a.length);
}

void* FakeJvm::getElements(const void* handle, bool doubles, jboolean* isCopy,
                           const char* function) {
    if (exceptionPending_) misuse_.push_back(std::string(function) + " with an exception pending");
    // Counts the call before any check, so refused calls count too. Numbers start at 0: if Get
    // number 2 fails, the counter then stands at 3.
    const int call = getCalls_++;
    Array* a = find(handle, doubles, function);
    if (a == nullptr) return nullptr;
    if (call == failingGet_) {
        exceptionPending_ = true;  // OutOfMemoryError
        return nullptr;
    }
    if (isCopy != nullptr) *isCopy = JNI_TRUE;

    const std::size_t n = a->bytes.size();
    // For three doubles n is 24 and the block has 280 bytes: guard at 0 to 127, elements at 128 to
    // 151, guard at 152 to 279.
    unsigned char* block = new unsigned char[2 * kGuardBytes + n];
    std::memset(block, kGuardByte, kGuardBytes);
    if (n > 0) std::memcpy(block + kGuardBytes, a->bytes.data(), n);
    std::memset(block + kGuardBytes + n, kGuardByte, kGuardBytes);
    // Poisoned after the filling, since a memset on a poisoned zone would itself be reported.
    poison(block, kGuardBytes);
    poison(block + kGuardBytes + n, kGuardBytes);
    buffers_.push_back({a, block});
    return block + kGuardBytes;
}

void FakeJvm::releaseElements(const void* handle, bool doubles, void* elements, jint mode,
                              const char* function) {
    Array* a = find(handle, doubles, function);
    if (a == nullptr) return;
    // Both array and address must match, so a buffer released through another array counts as
    // misuse.
    const auto it = std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) {
        return b.array == a && b.block + kGuardBytes == elements;
    });
    const std::string what = std::string(function) + " of array " + std::to_string(a->number);
    if (it == buffers_.end()) {
        misuse_.push_back(what + ": a buffer it did not hand out (or released before)");
        return;
    }
    if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) {
        misuse_.push_back(what + ": unknown mode " + std::to_string(mode));
        return;
    }
    const std::size_t n = a->bytes.size();
    unsigned char* block = it->block;
    unpoison(block, kGuardBytes);
    unpoison(block + kGuardBytes + n, kGuardBytes);
    if (!intact(block)) misuse_.push_back(what + ": written before its first element");
    if (!intact(block + kGuardBytes + n)) misuse_.push_back(what + ": written past its end");
    // Poisoned again because after JNI_COMMIT the caller goes on using the buffer.
    poison(block, kGuardBytes);
    poison(block + kGuardBytes + n, kGuardBytes);

    // Mode 0 copies back and frees, JNI_COMMIT copies back and keeps the buffer, and JNI_ABORT
    // frees without copying.
    if (mode != JNI_ABORT && n > 0) std::memcpy(a->bytes.data(), block + kGuardBytes, n);
    if (mode == JNI_COMMIT) return;
    unpoison(block, 2 * kGuardBytes + n);
    delete[] block;
    buffers_.erase(it);
}

jdouble* FakeJvm::getDoubleArrayElements(JNIEnv* env, jdoubleArray array, jboolean* isCopy) {
    return static_cast<jdouble*>(
        of(env).getElements(array, true, isCopy, "GetDoubleArrayElements"));
}

jint* FakeJvm::getIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy) {
    return static_cast<jint*>(of(env).getElements(array, false, isCopy, "GetIntArrayElements"));
}

void FakeJvm::releaseDoubleArrayElements(JNIEnv* env, jdoubleArray array, jdouble* elements,
                                         jint mode) {
    of(env).releaseElements(array, true, elements, mode, "ReleaseDoubleArrayElements");
}

void FakeJvm::releaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements, jint mode) {
    of(env).releaseElements(array, false, elements, mode, "ReleaseIntArrayElements");
}

}  // namespace trel::test
