// Where a command's rows go: standard output, or with -o FILE a file. A new or regular file is
// written under a temporary name beside FILE (a link followed: beside the file it names) and
// renamed over it once the command has written it whole, so a reader (a spreadsheet, a script
// polling the folder) never finds half of it, and a run that fails leaves FILE as it was; a
// device or a FIFO (-o /dev/stdout) is written in place. A workbook (--format xlsx) is written
// only to a named file: it is no text for standard output.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "files/Rows.h"
#include "tool/Output.h"

namespace trel::tool {

class OutputFile {
public:
    // Opens where the rows of `format` go: `standard` when `path` is empty, else as above.
    // Returns nothing, having written one line to `err`, when the format needs a file and none
    // is given ("COMMAND: ..."), or when `path` cannot be written (a folder, no room beside
    // it).
    static std::unique_ptr<OutputFile> open(std::string_view command, const std::string& path,
                                            files::RowFormat format, std::ostream& standard,
                                            std::ostream& err);
    ~OutputFile();  // a file not committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return file_ ? *file_ : standard_; }

    // Ends the output: flushes it and puts the file in place of `path`. Returns true iff that
    // went; otherwise writes "FILE: cannot write it: <reason>" to `err` and leaves `path` as
    // it was. (A failed standard output is reported once, at the tool's end.) `failure` is the
    // row writer's (files::CellWriter::failure): when it is not empty, "FILE: <failure>" is
    // written instead and nothing is put in place.
    bool commit(std::ostream& err, const std::string& failure = {});

private:
    OutputFile(std::ostream& standard, std::string path, std::string target, std::string temporary,
               int fd);

    std::ostream& standard_;
    std::string path_;       // the file asked for, as given; empty for standard output
    std::string target_;     // the file it names, links followed
    std::string temporary_;  // the file written, beside the target; empty: written in place
    int fd_ = -1;
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::unique_ptr<std::ostream> file_;
};

}  // namespace trel::tool
