// A stand-in for the JVM behind a JNIEnv, for driving the compareTwo and getUAC exports without
// a JVM: Java primitive arrays held in memory and the five array functions the exports use,
// which behave as HotSpot's (Get<Type>ArrayElements hands out a copy, isCopy true; Release
// copies it back for modes 0 and JNI_COMMIT and frees it for 0 and JNI_ABORT). Every buffer it
// hands out sits between two guard zones (poisoned under AddressSanitizer, so a stray access
// stops at its source line) and every misuse a real JVM would punish by crashing or corrupting
// its heap is recorded instead. Any other function of the table reports its slot and ends the
// process. Compiles for Linux and for mingw (the Windows tests load the DLL under wine). One
// instance per thread; instances on different threads share nothing.
#pragma once

#include <jni.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace trel::test {

class FakeJniEnv {
public:
    FakeJniEnv();
    FakeJniEnv(const FakeJniEnv&) = delete;
    FakeJniEnv& operator=(const FakeJniEnv&) = delete;
    ~FakeJniEnv();

    JNIEnv* env() { return &env_; }
    // Stands for the FingerPrint or Updates class; the exports must not use it.
    jclass cls() { return &class_; }

    // A new Java array holding `contents`; the handle is valid as long as this object. The
    // misuse lines name it `name`, or "array N" (N counting the arrays made, from 0).
    jdoubleArray newDoubleArray(const std::vector<double>& contents, const char* name = nullptr);
    jintArray newIntArray(const std::vector<jint>& contents, const char* name = nullptr);

    // What Java sees in the array now.
    std::vector<double> doubles(jdoubleArray array) const;
    std::vector<jint> ints(jintArray array) const;

    // Makes the Get<Type>ArrayElements call number `n` (0 = the first this object serves) fail
    // as a JVM out of memory does: it returns null and leaves an OutOfMemoryError pending.
    // A negative n fails none.
    void failGetNumber(int n) { failingGet_ = n; }

    // Get<Type>ArrayElements calls so far, failed ones included.
    int getCalls() const { return getCalls_; }
    bool exceptionPending() const { return exceptionPending_; }
    // Buffers handed out and not yet released.
    std::size_t outstanding() const { return buffers_.size(); }

    // Every misuse so far, one line each: a null or foreign array handle, a function of the
    // wrong element type, a call other than a release while an exception is pending, a release
    // of a buffer not handed out for that array or with an unknown mode, a write into a guard
    // zone.
    const std::vector<std::string>& misuse() const { return misuse_; }
    // misuse() and a line for each buffer still out.
    std::vector<std::string> problems() const;

private:
    struct Array {
        std::string name;
        bool holdsDoubles;
        std::size_t elementSize;
        std::size_t length;
        std::vector<unsigned char> bytes;
    };
    struct Buffer {
        Array* array;
        unsigned char* block;  // guard, elements, guard
    };

    static FakeJniEnv& of(JNIEnv* env);
    static jsize JNICALL getArrayLength(JNIEnv* env, jarray array);
    static jdouble* JNICALL getDoubleArrayElements(JNIEnv* env, jdoubleArray array,
                                                   jboolean* isCopy);
    static jint* JNICALL getIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy);
    static void JNICALL releaseDoubleArrayElements(JNIEnv* env, jdoubleArray array,
                                                   jdouble* elements, jint mode);
    static void JNICALL releaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements,
                                                jint mode);

    Array* find(const void* handle, bool doubles, const char* function);
    const Array* findConst(const void* handle) const;
    void* getElements(const void* handle, bool doubles, jboolean* isCopy, const char* function);
    void releaseElements(const void* handle, bool doubles, void* elements, jint mode,
                         const char* function);
    void* newArray(const void* contents, std::size_t length, std::size_t elementSize, bool doubles,
                   const char* name);

    JNINativeInterface_ functions_;
    JNIEnv env_{};
    _jclass class_{};
    std::deque<Array> arrays_;  // stable addresses: they are the handles
    std::vector<Buffer> buffers_;
    std::vector<std::string> misuse_;
    int getCalls_ = 0;
    int failingGet_ = -1;
    bool exceptionPending_ = false;
};

}  // namespace trel::test
