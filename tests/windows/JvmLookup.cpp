/*
 * Finds the DLL's two exports by trying, for each, the names the JVM would ask for.
 * loadTrelExports loads the DLL and calls lookUp once per export; lookUp walks the list built by
 * namesInJvmOrder and stops at the first name GetProcAddress knows. Both lookups run before either
 * is judged, and the typed pointers are stored when both succeeded. The DLL is not freed on any
 * path, so the pointers stay valid.
 */
#include "JvmLookup.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// argumentBytes feeds the 32-bit "@" suffix, so it must follow the Java signature. For compareTwo
// it is 4 * (2 + 1 + 12 + 5 + 2) = 88, giving "_Java_FingerPrint_compareTwo@88".
struct NativeMethod {
    const char* shortName;
    const char* longName;  // short name + "__" + the mangled argument signature
    int argumentBytes;     // 32-bit: JNIEnv, class, then 4 bytes per word of arguments
};

// compareTwo: env, class, int, six doubles (two words each), five arrays and two ints.
constexpr NativeMethod kCompareTwo = {"Java_FingerPrint_compareTwo",
                                      "Java_FingerPrint_compareTwo__IDDDDDD_3DI_3D_3DI_3D_3I",
                                      4 * (2 + 1 + 6 * 2 + 5 + 2)};
constexpr NativeMethod kGetUac = {"Java_Updates_getUAC", "Java_Updates_getUAC__", 4 * 2};

std::vector<std::string> namesInJvmOrder(const NativeMethod& m) {
    std::vector<std::string> names;
    for (const char* base : {m.shortName, m.longName}) {
#ifdef _WIN64
        (void)m.argumentBytes;
        names.push_back(base);
#else
        names.push_back("_" + std::string(base) + "@" + std::to_string(m.argumentBytes));
#endif
    }
#ifndef _WIN64
    names.push_back(m.shortName);
    names.push_back(m.longName);
#endif
    return names;
}

// foundName is written on success and otherwise left as it was.
FARPROC lookUp(HMODULE dll, const NativeMethod& m, std::string* foundName) {
    for (const std::string& name : namesInJvmOrder(m)) {
        if (FARPROC f = GetProcAddress(dll, name.c_str())) {
            *foundName = name;
            return f;
        }
    }
    return nullptr;
}

// GetProcAddress hands out a generic function pointer; the JVM casts it to the method's type.
template <typename Function>
Function as(FARPROC f) {
    Function typed;
    // memcpy copies the bits without a cast between unrelated function types, which needs both
    // pointers to be the same size.
    static_assert(sizeof typed == sizeof f);
    std::memcpy(&typed, &f, sizeof typed);
    return typed;
}

}  // namespace

bool loadTrelExports(const char* path, TrelExports* exports, std::string* error) {
    HMODULE dll = LoadLibraryA(path);
    if (dll == nullptr) {
        *error = "LoadLibraryA(" + std::string(path) + ") failed, error " +
                 std::to_string(GetLastError());
        return false;
    }
    FARPROC compareTwo = lookUp(dll, kCompareTwo, &exports->compareTwoName);
    FARPROC getUac = lookUp(dll, kGetUac, &exports->getUacName);
    if (compareTwo == nullptr || getUac == nullptr) {
        *error = std::string("the JVM would not find ") +
                 (compareTwo == nullptr ? kCompareTwo.shortName : kGetUac.shortName) +
                 " under any of its names";
        return false;
    }
    exports->compareTwo = as<TrelExports::CompareTwo>(compareTwo);
    exports->getUac = as<TrelExports::GetUac>(getUac);
    return true;
}
