// The mail program of the mail-link tests: writes the command line it was
// started with (bytes as given) to the file named by SERPLOW_MAILTO_RECORD,
// and ends with code 5.

#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
    char path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("SERPLOW_MAILTO_RECORD", path, MAX_PATH)) return 1;
    const char* line = GetCommandLineA();
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(line, 1, std::strlen(line), f);
        std::fclose(f);
    }
    return 5;
}
