// A program of this tree and nothing more: built with the tree's sanitisers,
// it starts (reading the sanitiser settings, LSAN_OPTIONS's suppressions
// file among them) and ends. The test script's test runs it from checkouts
// of the project whose paths a settings value must carry whole.
int main() {
    return 0;
}
