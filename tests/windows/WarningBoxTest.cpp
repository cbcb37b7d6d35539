// The Windows warning path: the compare driver's parameter error must reach MessageBoxA with
// no owner window, the driver's text and caption, and MB_OK | MB_ICONWARNING |
// MB_SETFOREGROUND. The program's import of MessageBoxA is redirected to a recorder, so no box
// appears (under wine there is no desktop to show one on).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "match/Compare.h"
#include "model/FingerPrint.h"

namespace {

struct Box {
    HWND owner;
    std::string text, caption;
    UINT type;
};
std::vector<Box> boxes;

// WINAPI must match MessageBoxA: on 32-bit Windows the called function removes the arguments, so
// another convention would unbalance the caller's stack. IDOK is the answer a box with a lone OK
// button gives.
int WINAPI recordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Box holds std::string copies, because the caller's text and caption may be gone once this
    // returns.
    boxes.push_back({owner, text, caption, type});
    return IDOK;
}

// Points this program's import-table entry for dll!function at `replacement`. Returns false
// iff the program does not import the function by name.
bool redirectImport(const char* dll, const char* function, const void* replacement) {
    // A null name gives the module of the running program itself, so imports of other loaded DLLs
    // stay as they are.
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    // The module handle is the address where the image starts. Positions found in its headers are
    // offsets from that address, hence the repeated base + offset below.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array carries no usable count here; an entry with a zero Name ends it.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        // DLL names are compared without regard to case, as Windows does, since the import table
        // may spell USER32.dll either way.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        // Two parallel arrays describe the imports: this one still holds the names, while the
        // loader has overwritten the other with the resolved addresses. They must advance
        // together, so that slots points at the address for the current name.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name, and its value is no offset to follow.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection;
            // The page holding the import table may be read-only, and writing to it would then
            // fault. The previous protection is kept to be put back after the write.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            // VirtualProtect needs somewhere to store the old protection even when it is not
            // wanted, so the same variable serves twice.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

}  // namespace

int main() {
    // This must come before compareTwo, or the call would open a real box and wait for someone to
    // close it.
    if (!redirectImport("USER32.dll", "MessageBoxA", reinterpret_cast<const void*>(&recordBox))) {
        std::printf("FAIL the program does not import USER32.dll!MessageBoxA\n");
        return 1;
    }
    const double anchors[6] = {10, 10, 200, 20, 100, 180};
    const trel::MatchSettings settings;
    trel::FingerPrint reference(settings, anchors, nullptr, 0);
    trel::FingerPrint probe(settings, anchors, nullptr, 0);
    std::int32_t pairCount = 0;
    // The null pair buffer is the parameter error that provokes the box.
    const bool compared =
        trel::Compare::compareTwo(settings, reference, probe, nullptr, &pairCount);

    const std::string caption = "Parameter error in Compare::compareTwo";
    const std::string textStart = caption + "   0  ";
    int failures = 0;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) std::printf("FAIL %s\n", what);
        failures += ok ? 0 : 1;
    };
    check(!compared, "compareTwo without a pair buffer returned true");
    check(boxes.size() == 1, "not exactly one message box");
    // The size is tested again because check reports and carries on, and boxes[0] must not be read
    // when nothing was recorded.
    if (boxes.size() == 1) {
        const Box& box = boxes[0];
        std::printf("box: owner %p, type 0x%x, caption \"%s\", text \"%s\"\n",
                    static_cast<void*>(box.owner), box.type, box.caption.c_str(), box.text.c_str());
        check(box.owner == nullptr, "the box has an owner window");
        check(box.type == (MB_OK | MB_ICONWARNING | MB_SETFOREGROUND), "wrong box type");
        check(box.caption == caption, "wrong caption");
        // rfind with position 0 can match only at the start, so this is a prefix test. back() is
        // reached after the prefix matched, when the text cannot be empty.
        check(box.text.rfind(textStart, 0) == 0 && box.text.back() == '\n', "wrong text");
    }
    check(reference.count() == 0 && probe.count() == 0, "a print was changed");
    std::printf("%s\n", failures == 0 ? "ok   parameter error shown in a warning box" : "");
    return failures == 0 ? 0 : 1;
}
