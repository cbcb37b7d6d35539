// The DLL's two exports, found the way HotSpot finds native methods: LoadLibraryA on the file,
// then GetProcAddress under each name the JVM tries, in its order. On 32-bit Windows those are
// "_<name>@<argument bytes>", then the same for the long (signature-mangled) name, then the
// plain short name, then the plain long name; 64-bit Windows has no decoration.
#pragma once

#include <jni.h>

#include <string>

struct TrelExports {
    using CompareTwo = jdouble(JNICALL*)(JNIEnv*, jclass, jint mode, jdouble spreadFactor,
                                         jdouble ratioTestFactor, jdouble minAreaRatio,
                                         jdouble maxAngleDiff, jdouble minAxisRatio,
                                         jdouble maxValueDiff, jdoubleArray refAnchors,
                                         jint refCount, jdoubleArray refElements,
                                         jdoubleArray probeAnchors, jint probeCount,
                                         jdoubleArray probeElements, jintArray pairCodes);
    using GetUac = jint(JNICALL*)(JNIEnv*, jclass);

    CompareTwo compareTwo = nullptr;
    GetUac getUac = nullptr;
    std::string compareTwoName;  // the names under which the JVM would have found them
    std::string getUacName;
};

// Returns true iff the DLL at `path` loaded and both exports were found; otherwise *error says
// what is missing. The DLL stays loaded for the life of the process.
bool loadTrelExports(const char* path, TrelExports* exports, std::string* error);
