#include <exception>
#include <iostream>

#include "tool/Tool.h"

int main(int argc, char** argv) {
    try {
        return trel::tool::runTool(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Out of memory on a huge print: say so rather than abort.
        std::cerr << "trel-compare: " << e.what() << '\n';
        return 1;
    }
}
