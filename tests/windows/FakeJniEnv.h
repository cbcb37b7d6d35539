// A JNIEnv for driving the DLL's exports without a JVM. Its array functions behave as HotSpot's:
// Get<Type>ArrayElements hands out a copy (isCopy true); Release<Type>ArrayElements copies it
// back (modes 0 and JNI_COMMIT) and frees it (0 and JNI_ABORT). Each copy sits between guard
// zones that are checked at release, so writes past either end are seen, and copies still out
// after a call are reported as missing releases. Every other slot of the function table reports
// its number and ends the process. One instance at a time per thread, used on that thread.
#pragma once

#include <jni.h>

#include <cstddef>
#include <deque>
#include <list>
#include <string>
#include <vector>

class FakeJniEnv {
public:
    FakeJniEnv();
    ~FakeJniEnv();
    FakeJniEnv(const FakeJniEnv&) = delete;
    FakeJniEnv& operator=(const FakeJniEnv&) = delete;

    JNIEnv* env() { return &env_; }
    // Stands for the FingerPrint or Updates class; the exports must not use it.
    jclass cls() { return &class_; }

    // Java arrays holding `contents`; `name` appears in problem reports. They live as long as
    // this object.
    jdoubleArray newDoubleArray(const char* name, const std::vector<double>& contents);
    jintArray newIntArray(const char* name, const std::vector<jint>& contents);

    // What the Java side sees in the array now.
    const std::vector<double>& doubles(jdoubleArray array) const;
    const std::vector<jint>& ints(jintArray array) const;

    // The n-th Get<Type>ArrayElements call from now (1 = the next) returns null, as the JVM's
    // does when it runs out of memory; 0 turns this off.
    void failGet(int n) { failGetCountdown_ = n; }

    // Get<Type>ArrayElements calls so far, failed ones included.
    int gets() const { return gets_; }

    // What went wrong since the last call of this: overwritten guard zones, releases of
    // buffers never handed out, copies still out (each named by its array).
    std::vector<std::string> takeProblems();

private:
    struct Array;
    struct Copy;

    Array* find(jarray array, const char* caller);
    void* get(jarray array, bool isInt, jboolean* isCopy, const char* caller);
    void release(jarray array, void* elements, jint mode, const char* caller);

    static jsize JNICALL getArrayLength(JNIEnv*, jarray array);
    static jdouble* JNICALL getDoubleArrayElements(JNIEnv*, jdoubleArray array, jboolean* isCopy);
    static jint* JNICALL getIntArrayElements(JNIEnv*, jintArray array, jboolean* isCopy);
    static void JNICALL releaseDoubleArrayElements(JNIEnv*, jdoubleArray array, jdouble* elements,
                                                   jint mode);
    static void JNICALL releaseIntArrayElements(JNIEnv*, jintArray array, jint* elements,
                                                jint mode);

    static thread_local FakeJniEnv* active_;  // the calling thread's

    JNINativeInterface_ table_;
    JNIEnv env_;
    _jclass class_;
    std::deque<Array> arrays_;  // stable addresses: they are the array references
    std::list<Copy> copies_;
    std::vector<std::string> problems_;
    int failGetCountdown_ = 0;
    int gets_ = 0;
};
