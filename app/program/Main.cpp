#include "app/Startup.h"

// The program takes no command-line options and always ends with exit code 0.
int main(int, char**)
{
    qm::GProgramStartup startup;
    return qm::RunStartup(startup);
}
