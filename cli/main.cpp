#include <cstdio>

int main() {
    std::puts("quob: архиватор Quorvane Quob 1.1");
    return 0;
}
