// A stand-in for the JVM behind a JNIEnv: Java primitive arrays held in memory and the five
// array functions the compareTwo export uses. Every buffer it hands out sits between two guard
// zones (poisoned under AddressSanitizer, so a stray access stops at its source line) and every
// misuse a real JVM would punish by crashing or corrupting its heap is recorded instead.
// Any other JNI function is a null entry of the table: calling it crashes. One thread only.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace trel::test {

class FakeJvm {
public:
    FakeJvm();
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;
    ~FakeJvm();

    JNIEnv* env() { return &env_; }

    // A new Java array holding `contents`; the handle is valid as long as this FakeJvm.
    jdoubleArray newDoubleArray(const std::vector<double>& contents);
    jintArray newIntArray(const std::vector<std::int32_t>& contents);

    // What Java sees in the array now.
    std::vector<double> doubles(jdoubleArray array) const;
    std::vector<std::int32_t> ints(jintArray array) const;

    // Makes the Get...ArrayElements call number `n` (0 = the first this FakeJvm serves) fail
    // as a JVM out of memory does: it returns null and leaves an OutOfMemoryError pending.
    void failGetNumber(int n) { failingGet_ = n; }

    int getCalls() const { return getCalls_; }
    bool exceptionPending() const { return exceptionPending_; }
    // Buffers handed out and not yet released.
    std::size_t outstanding() const { return buffers_.size(); }

    // Every misuse so far, one line each: a null or foreign array handle, a function of the
    // wrong element type, a call other than a release while an exception is pending, a release
    // of a buffer not handed out for that array or with an unknown mode, a write into a guard
    // zone.
    const std::vector<std::string>& misuse() const { return misuse_; }

private:
    struct Array {
        int number;  // in order of creation, for the messages
        bool holdsDoubles;
        std::size_t elementSize;
        std::size_t length;
        std::vector<unsigned char> bytes;
    };
    struct Buffer {
        Array* array;
        unsigned char* block;  // guard, elements, guard
    };

    static FakeJvm& of(JNIEnv* env);
    static jsize getArrayLength(JNIEnv* env, jarray array);
    static jdouble* getDoubleArrayElements(JNIEnv* env, jdoubleArray array, jboolean* isCopy);
    static jint* getIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy);
    static void releaseDoubleArrayElements(JNIEnv* env, jdoubleArray array, jdouble* elements,
                                           jint mode);
    static void releaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements, jint mode);

    Array* find(const void* handle, bool doubles, const char* function);
    const Array& findConst(const void* handle) const;
    void* getElements(const void* handle, bool doubles, jboolean* isCopy, const char* function);
    void releaseElements(const void* handle, bool doubles, void* elements, jint mode,
                         const char* function);
    void* newArray(const void* contents, std::size_t length, std::size_t elementSize, bool doubles);

    JNINativeInterface_ functions_{};
    JNIEnv env_{};
    std::deque<Array> arrays_;  // stable addresses: they are the handles
    std::vector<Buffer> buffers_;
    std::vector<std::string> misuse_;
    int getCalls_ = 0;
    int failingGet_ = -1;
    bool exceptionPending_ = false;
};

}  // namespace trel::test
