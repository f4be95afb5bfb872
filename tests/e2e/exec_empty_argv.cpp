// Starts a program through execve with an empty argument list, not even its
// name, which a program must survive without reading past the end of the
// list. Linux 5.18 and later pass one empty argument instead, so there it
// starts the program with its name empty and no argument.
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
