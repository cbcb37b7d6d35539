// The photographs a command line names: each file as given, and for each folder the PNG and
// JPEG files in it (".png", ".jpg", ".jpeg" in any case; not in its subfolders), in byte order
// of their names. Nothing is opened here: a listed name may still be refused when it is read.
// Plain functions over the file system; any thread.
#pragma once

#include <string>
#include <vector>

namespace trel::extract {

struct ListingProblem {
    std::string argument;  // as given
    std::string what;      // what is wrong with it, for people
};

struct PhotoListing {
    std::vector<std::string> photos;
    std::vector<ListingProblem> problems;  // the folders that gave nothing
};

PhotoListing listPhotographs(const std::vector<std::string>& arguments);

}  // namespace trel::extract
