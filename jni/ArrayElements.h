// The elements of one Java primitive array, held from construction to release(): a guard that
// releases them with mode 0 (copy back into the Java array, free the buffer) on whatever path
// the call leaves. Used only inside an export, on the thread that called it.
#pragma once

#include <jni.h>

namespace trel::jni {

inline jdouble* getElements(JNIEnv* env, jdoubleArray array) {
    return env->GetDoubleArrayElements(array, nullptr);
}
inline jint* getElements(JNIEnv* env, jintArray array) {
    return env->GetIntArrayElements(array, nullptr);
}
inline void releaseElements(JNIEnv* env, jdoubleArray array, jdouble* elements) {
    env->ReleaseDoubleArrayElements(array, elements, 0);
}
inline void releaseElements(JNIEnv* env, jintArray array, jint* elements) {
    env->ReleaseIntArrayElements(array, elements, 0);
}

template <typename JavaArray, typename Element>
class ArrayElements {
public:
    // REQUIRES: array is not null and no Java exception is pending.
    ArrayElements(JNIEnv* env, JavaArray array)
        : env_(env), array_(array), elements_(getElements(env, array)) {}
    ~ArrayElements() { release(); }

    ArrayElements(const ArrayElements&) = delete;
    ArrayElements& operator=(const ArrayElements&) = delete;

    // False when the JVM could not provide the elements (an OutOfMemoryError is then pending).
    explicit operator bool() const { return elements_ != nullptr; }
    Element* data() const { return elements_; }

    // Copies the elements back into the Java array and frees them; later calls do nothing.
    void release() {
        if (elements_ != nullptr) releaseElements(env_, array_, elements_);
        elements_ = nullptr;
    }

private:
    JNIEnv* env_;
    JavaArray array_;
    Element* elements_;
};

using DoubleArrayElements = ArrayElements<jdoubleArray, jdouble>;
using IntArrayElements = ArrayElements<jintArray, jint>;

}  // namespace trel::jni
