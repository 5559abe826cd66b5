// The plain writer the decoder's pipe output is compared with: copies FILE to standard output in
// 1 MiB blocks, after widening a pipe there to 1 MiB as the tool does.
// Usage: quob_pipe_writer FILE

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
#ifdef F_SETPIPE_SZ
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (got == 0) {
            return 0;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(STDOUT_FILENO, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                std::perror("write");
                return 1;
            }
            done += put;
        }
    }
}
