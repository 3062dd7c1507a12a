// A program of this tree: built with the tree's sanitisers, it leaves one
// block unfreed, which the suppressions file that LSAN_OPTIONS names leaves
// out ("leak:sanitised", the name the test script's test gives the program
// in its project). It ends with 0 only where the leak check read those
// settings and that file.
#include <cstdlib>

namespace {

void* volatile gBlock = nullptr;

__attribute__((noinline)) void LeaveABlock() {
    gBlock = std::malloc(64);
    gBlock = nullptr;
}

} // namespace

int main() {
    LeaveABlock();
    return 0;
}
