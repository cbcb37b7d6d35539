// What an operation on files gives back: its value, or one line that says what went wrong,
// naming the file ("cat.sqlite: not a catalogue (file is not a database)"). A failure is a
// value, never an exception; the two members are never both meaningful.
#pragma once

#include <optional>
#include <string>

namespace trel::files {

template <class T>
struct Result {
    std::optional<T> value;  // set iff the operation succeeded
    std::string error;       // otherwise one line: "FILE: what is wrong"
};

}  // namespace trel::files
