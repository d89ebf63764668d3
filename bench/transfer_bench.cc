/*
 * Program entry point: forwards to bench::Main, which does all the work.
 */
#include "bench/bench_app.h"

int main(int argc, char** argv) { return bench::Main(argc, argv); }
