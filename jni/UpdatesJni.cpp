// The native side of the Java class Updates: getUAC, the User Account Control setting read
// from the registry (0 where there is no registry). Any thread may call it.
#include <jni.h>

#ifdef TREL_GENERATED_JNI_HEADERS
#include "Updates.h"  // generated from Updates.java: a drifting signature fails here
#endif

#include "jni/UacQuery.h"
#include "platform/Registry.h"

extern "C" JNIEXPORT jint JNICALL Java_Updates_getUAC(JNIEnv*, jclass) {
    try {
        return trel::jni::readUacSetting(trel::platform::systemRegistry());
    } catch (...) {
        // No C++ exception may unwind into the JVM; a failure reads as 0, like every other.
        return 0;
    }
}
