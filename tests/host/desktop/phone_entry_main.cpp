// The phone's entry run on a PC: SDL_main from libvelquar.so, as SDL's Android port calls it,
// with the folder given as the current one so that the resources are relative names (on a phone,
// asset names). Screens entering are logged for the test to follow. SDL_main should end the
// process itself; if it returns, this program exits with 99.
#include <unistd.h>

#include <cstdio>

#include "vq/log.h"
#include "vq/node.h"

extern "C" int SDL_main(int argc, char* argv[]);

int main(int argc, char** argv) {
    if (argc < 2 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: %s RESOURCE-FOLDER\n", argv[0]);
        return 2;
    }
    vq::Node::setStageHook([](vq::Node* node, bool entered) {
        if (entered && !node->customClassName().empty()) vq::log("phone: %s enters", node->customClassName().c_str());
    });
    char name[] = "velquar";
    char* args[] = {name, nullptr};
    SDL_main(1, args);
    return 99;
}
