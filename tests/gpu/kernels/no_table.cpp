// A shared object that is no kernel library: it exports no table.
extern "C" __attribute__((visibility("default"))) int tsln_not_a_kernel_library() {
    return 0;
}
