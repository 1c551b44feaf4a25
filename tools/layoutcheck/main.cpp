// vq_layoutcheck FILE...: reads each layout file as the engine's loader does and prints the
// loader's one-line error for every broken one, or one line saying that none is. Exit status 1
// if any file is broken, 2 on usage.
// Files are read from the paths given (no search paths); messages name them as given.
#include <cstdio>
#include <string>

#include "vq/files.h"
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
        // As the loader reads: a regular file within the size limit, else what it is.
        std::string text, problem;
        if (!vq::FileUtils::instance().readText(file, text, &problem, vq::LayoutLoader::kMaxFileBytes)) {
            vq::log("layout: %s: %s", file.c_str(), problem.c_str());
            ++broken;
            continue;
        }
        vq::NodeDesc root;
        if (!vq::LayoutLoader::instance().parse(file, text, root)) ++broken;
    }
    if (broken) return 1;
    const int files = argc - 1;
    std::printf("vq_layoutcheck: %d layout file%s, none broken\n", files, files == 1 ? "" : "s");
    return 0;
}
