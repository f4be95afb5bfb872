// Starts a program with an empty argument list, not even its name: legal
// through execve, and something a program must survive without reading past
// the end of the list.
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: exec_empty_argv PROGRAM\n", stderr);
        return 2;
    }
    char* empty[] = {nullptr};
    execve(argv[1], empty, environ);
    perror(argv[1]);
    return 2;
}
