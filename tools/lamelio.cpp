// The program for people: the application on the real terminal.
#include "platform/console.h"
#include "shell/application.h"

int main() { RunLamelio(); }
