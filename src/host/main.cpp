// qelrun PROGRAM[.QEL] [arguments for the program's command tail]
#include "host/host_hooks.h"
#include "startup/start_up.h"

int main(int argc, char** argv) { return qel::start_up(argc, argv, qel::make_host_hooks()); }
