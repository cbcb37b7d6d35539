// The DLL's load and unload entry. The library keeps nothing that needs setting up or tearing
// down per process or per thread, so every notification succeeds. Not exported.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
