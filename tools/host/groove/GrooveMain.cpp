// tamo-groove OUT.mid: writes the demo groove.
#include <cstdio>

#include "GrooveSong.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamo-groove OUT.mid\n");
        return 2;
    }
    const std::vector<uint8_t> song = groove::makeGrooveSong();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tamo-groove: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(song.data(), 1, song.size(), file) == song.size();
    // The close is tested first so that it runs even after a short write; buffered bytes may reach
    // the disk only then, so a full disk can show up here although fwrite counted everything.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "tamo-groove: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
