/*
 * Hands the arguments to app_main and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return quorvel::app_main(argc, argv); }
