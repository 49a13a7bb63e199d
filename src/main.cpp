#include "src/lib/app_main.h"

int main() { zanto::app_main(); }
