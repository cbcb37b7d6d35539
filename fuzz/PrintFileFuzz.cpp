// Fuzzes the print-file reader on arbitrary bytes. Checks that it gives either a print or one
// error line naming the file, and that a print it read with finite numbers only writes out and
// reads back to the same doubles, bit for bit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/PrintFile.h"
#include "tests/support/Bits.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "print_file_fuzz: %s\n", what);
    std::abort();
}

bool allFinite(const trel::Print& p) {
    for (double x : p.anchors) {
        if (!std::isfinite(x)) return false;
    }
    for (double x : p.records) {
        if (!std::isfinite(x)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const trel::files::PrintReadResult result = trel::files::parsePrint(text, "fuzz.json");
    if (!result.print) {
        check(result.error.rfind("fuzz.json: ", 0) == 0, "the error line does not name the file");
        for (char c : result.error) {
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                  "the error line holds a control character");
        }
        return 0;
    }
    const trel::Print& print = *result.print;
    check(result.error.empty(), "a print came with an error");
    check(print.records.size() == trel::kRecordSize * static_cast<std::size_t>(print.count()),
          "the records are not whole elements");
    if (!allFinite(print)) return 0;

    const trel::files::PrintReadResult back =
        trel::files::parsePrint(trel::files::formatPrint(print), "again.json");
    check(back.print.has_value(), "a written print does not read back");
    check(std::memcmp(back.print->anchors.data(), print.anchors.data(), sizeof print.anchors) == 0,
          "the anchors changed on the way through the writer");
    check(trel::test::sameBits(back.print->records, print.records),
          "the elements changed on the way through the writer");
    return 0;
}
