/*
 * Passes the arguments and run_app to app_main and returns its result.
 */
#include "app/startup.h"
#include "ui/main_loop.h"

int main(int argc, char** argv) { return quorvel::app_main(argc, argv, quorvel::run_app); }
