/* libmagic's build for MinGW links the POSIX regular expressions from a
   library named gnurx, which Debian does not have for MinGW. This one gives
   them from TRE (built beside it from Debian's sources), under the names
   libmagic's configure looks for, and the pipe() that MinGW names _pipe (only
   reached by decompression, which the program never asks libmagic for). */
#include <fcntl.h>
#include <io.h>
#include <regex.h>

#undef regcomp
#undef regexec
#undef regerror
#undef regfree

int regcomp(regex_t* preg, const char* pattern, int flags) {
    return tre_regcomp(preg, pattern, flags);
}

int regexec(const regex_t* preg, const char* string, size_t count, regmatch_t* matches, int flags) {
    return tre_regexec(preg, string, count, matches, flags);
}

size_t regerror(int code, const regex_t* preg, char* buffer, size_t size) {
    return tre_regerror(code, preg, buffer, size);
}

void regfree(regex_t* preg) {
    tre_regfree(preg);
}

int pipe(int descriptors[2]) {
    return _pipe(descriptors, 4096, _O_BINARY);
}
