#include "program/probe_program.h"

int main(int argc, char** argv) { return lpt::run_probe_program(argc, argv); }
