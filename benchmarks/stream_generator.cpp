// Stands in for a chatty upload: writes about N megabytes of avrdude-like lines, mixed over
// standard output and standard error, with a progress-bar line now and then.
// Usage: stream-generator MEGABYTES
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
    const long total = megabytes * 1000 * 1000;
    long written = 0;
    long line = 0;
    std::string text;
    while (written < total) {
        ++line;
        if (line % 50 == 0) {
            text = "Writing | ################################################## | 100% 0.0" +
                   std::to_string(line % 10) + "s\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
        } else if (line % 7 == 0) {
            text = "avrdude: stk500v2_recv(): checksum error at block " + std::to_string(line) + ", retrying\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        } else {
            text = "avrdude: Send: . [1b] . [" + std::to_string(line % 256) + "] . [00] . [03] . [0e] . [11] ";
            text += "loading address 0x" + std::to_string(line * 256) + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        written += static_cast<long>(text.size());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
}
