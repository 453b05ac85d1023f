#include "program/lptsend_program.h"

int main(int argc, char** argv) { return lpt::run_lptsend_program(argc, argv); }
