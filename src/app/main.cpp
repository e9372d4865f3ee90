#include <cstdio>

#include "app/version.h"

int main() {
    std::printf("Quorvel %s\n", quorvel::kVersion);
    return 0;
}
