// vq_layoutcheck FILE...: reads each layout file as the engine's loader does and prints the
// loader's one-line error for every broken one. Exit status 1 if any file is broken, 2 on usage.
// Files are read from the paths given (no search paths); messages name them as given.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "vq/layout.h"
#include "vq/log.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vq_layoutcheck FILE...\n");
        return 2;
    }
    int broken = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string file = argv[i];
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            vq::log("layout: %s: not found", file.c_str());
            ++broken;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        vq::NodeDesc root;
        if (!vq::LayoutLoader::instance().parse(file, text.str(), root)) ++broken;
    }
    return broken ? 1 : 0;
}
