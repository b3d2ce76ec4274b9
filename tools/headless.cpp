// The headless driver: the application on the scripted terminal.
#include "shell/application.h"

int main() { RunLamelio(); }
