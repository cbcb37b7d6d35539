#include <iostream>

#include "tool/Tool.h"

int main(int argc, char** argv) {
    return trel::tool::runTool(argc, argv, std::cout, std::cerr);
}
