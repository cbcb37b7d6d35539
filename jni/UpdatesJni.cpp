// The native side of the Java class Updates: getUAC, the User Account Control setting read
// from the registry (0 where there is no registry). Any thread may call it.
#include <jni.h>

// Generated from Updates.java: a signature that drifts from Java fails to compile here.
#include "jni-headers/Updates.h"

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
