/* The machine-dependent part of <jni.h> for Windows, 32- and 64-bit. Only a Linux JDK is
 * installed where the DLLs are built, so the Windows build puts this directory before the
 * JDK's include/ (and never include/linux). On 32-bit Windows the JVM calls native methods
 * with __stdcall (the callee pops its arguments); 64-bit compilers ignore the keyword. */
#ifndef TREL_WIN32_JNI_MD_H
#define TREL_WIN32_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

/* long is 32 bits on Windows, 32- and 64-bit alike. */
typedef long jint;
typedef __int64 jlong;
typedef signed char jbyte;

#endif
