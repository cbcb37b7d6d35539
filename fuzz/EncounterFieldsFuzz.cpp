// Fuzzes the readers of an encounter's typed fields and of a scope on arbitrary text, as a
// manifest's cells and `--where` bring it. The first byte picks the field. Checks that each
// gives a value or one error line, that an accepted field's text reads back to the same field,
// and that an accepted scope's statement reads back to the same statement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/Scope.h"

namespace {

using namespace trel::catalogue;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "encounter_fields_fuzz: %s\n", what);
    std::abort();
}

bool oneLine(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Field field = kAllFields[data[0] % kAllFields.size()];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    EncounterFields fields;
    const std::string error = setField(fields, field, "c", text);
    if (!error.empty()) {
        check(error.rfind("column c: ", 0) == 0, "the error line does not name the column");
        check(oneLine(error), "the error is not one line");
        check(fields == EncounterFields{}, "a refused value changed the fields");
    } else {
        EncounterFields again;
        check(setField(again, field, "c", fieldText(fields, field)).empty(),
              "a field's text does not read back");
        check(again == fields, "a field's text reads back to another value");
    }

    const auto scope = Scope::parse({std::string(text)});
    if (!scope.value) {
        check(scope.error.rfind("--where ", 0) == 0, "the error line does not name --where");
        check(oneLine(scope.error), "the error is not one line");
        return 0;
    }
    const std::string statement = scope.value->text();
    check(statement.rfind("where ", 0) == 0, "a condition is not stated");
    const auto reread = Scope::parse({statement.substr(6)});
    check(reread.value.has_value(), "a scope's statement does not read back");
    check(reread.value->text() == statement, "a scope's statement reads back to another scope");
    return 0;
}
