// A TCP proxy on loopback that holds every chunk of bytes for a given time in each direction,
// as a network between two offices does, and counts the round trips each connection makes.
//
//   bench_delay_proxy --target PORT --delay MS [--listen PORT] [--lifetime SECONDS] [--log FILE]
//
// It listens on 127.0.0.1 only (port 0 picks a free one) and prints the port it listens on as
// its first line. Every chunk read from one side is written to the other `delay` milliseconds
// after it arrived (one way: 20 gives a round trip of 40 ms), in the order it came. It ends
// after `lifetime` seconds (default 600) even if nobody stops it.
//
// A round trip begins with each burst of bytes from the client that follows bytes from the
// server, or opens the connection: the client has heard from the server and speaks again.
// Bytes a client sends without waiting for an answer between (a pipeline) are one round trip.
// With --log every round trip is written as a line "<CLOCK_MONOTONIC ns> <connection>" when
// its first bytes reach the proxy, so that a driver can count those inside its own timed
// window (the TCP handshake of a new connection is not delayed and not counted).
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Bytes waiting to be written; an empty chunk stands for the end of the stream.
struct Chunk
{
    long long due = 0;
    std::string bytes;
    size_t written = 0;
};

struct Direction
{
    int from = -1, to = -1;
    std::deque<Chunk> queue;
    bool readEnded = false;  // the source sent its end
    bool writeEnded = false; // the end was passed on
};

struct Pair
{
    int id = 0;
    Direction up;   // client to server
    Direction down; // server to client
    bool serverSpokeLast = true;
    bool broken = false;
};

void nonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    nonBlocking(fd);
    return fd;
}

int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s --target PORT --delay MS [--listen PORT] [--lifetime SECONDS]"
                 " [--log FILE]\n",
                 program);
    return 2;
}

// Reads what the source has and queues it; false once the pair is of no more use.
void readInto(Direction &d, long long delayNs, Pair &pair, bool fromClient, std::FILE *log)
{
    char buffer[65536];
    const ssize_t n = read(d.from, buffer, sizeof buffer);
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR)
            pair.broken = true;
        return;
    }
    const long long now = nowNs();
    if (n == 0) {
        d.readEnded = true;
        d.queue.push_back({now + delayNs, std::string(), 0});
        return;
    }
    if (fromClient && pair.serverSpokeLast) {
        if (log) {
            std::fprintf(log, "%lld %d\n", now, pair.id);
            std::fflush(log);
        }
    }
    pair.serverSpokeLast = !fromClient;
    d.queue.push_back({now + delayNs, std::string(buffer, size_t(n)), 0});
}

// Writes the chunks that are due; answers whether the head still waits for room to write.
bool writeDue(Direction &d, long long now, Pair &pair)
{
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Chunk &c = d.queue.front();
        if (c.bytes.empty()) {
            shutdown(d.to, SHUT_WR);
            d.writeEnded = true;
            d.queue.pop_front();
            continue;
        }
        const ssize_t n = write(d.to, c.bytes.data() + c.written, c.bytes.size() - c.written);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return true;
            pair.broken = true;
            return false;
        }
        c.written += size_t(n);
        if (c.written < c.bytes.size())
            return true;
        d.queue.pop_front();
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    int target = 0, listenPort = 0, lifetime = 600;
    double delayMs = -1;
    const char *logPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--target")
            target = std::atoi(argv[i + 1]);
        else if (key == "--delay")
            delayMs = std::atof(argv[i + 1]);
        else if (key == "--listen")
            listenPort = std::atoi(argv[i + 1]);
        else if (key == "--lifetime")
            lifetime = std::atoi(argv[i + 1]);
        else if (key == "--log")
            logPath = argv[i + 1];
        else
            return usage(argv[0]);
    }
    if (argc % 2 == 0 || target <= 0 || delayMs < 0 || lifetime <= 0)
        return usage(argv[0]);
    std::signal(SIGPIPE, SIG_IGN);
    std::FILE *log = logPath ? std::fopen(logPath, "a") : nullptr;
    if (logPath && !log) {
        std::perror(logPath);
        return 1;
    }

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(listenPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("%d\n", ntohs(a.sin_port));
    std::fflush(stdout);

    const long long delayNs = static_cast<long long>(delayMs * 1e6);
    const long long end = nowNs() + lifetime * 1000000000LL;
    std::vector<std::unique_ptr<Pair>> pairs;
    int nextId = 1;
    while (nowNs() < end) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<std::pair<Pair *, bool>> owners{{nullptr, false}};
        long long next = end;
        for (auto &p : pairs) {
            for (Direction *d : {&p->up, &p->down}) {
                const bool fromClient = d == &p->up;
                if (!d->readEnded) {
                    fds.push_back({d->from, POLLIN, 0});
                    owners.push_back({p.get(), fromClient});
                }
                if (!d->queue.empty()) {
                    const Chunk &head = d->queue.front();
                    if (head.written > 0) {
                        fds.push_back({d->to, POLLOUT, 0});
                        owners.push_back({p.get(), !fromClient});
                    } else if (head.due < next) {
                        next = head.due;
                    }
                }
            }
        }
        const long long wait = next - nowNs();
        const int timeout = wait <= 0 ? 0 : int((wait + 999999) / 1000000);
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (i == 0) {
                const int client = accept(listener, nullptr, nullptr);
                if (client < 0)
                    continue;
                const int server = connectTo(target);
                if (server < 0) {
                    close(client);
                    continue;
                }
                nonBlocking(client);
                auto p = std::make_unique<Pair>();
                p->id = nextId++;
                p->up.from = p->down.to = client;
                p->up.to = p->down.from = server;
                pairs.push_back(std::move(p));
                continue;
            }
            Pair &p = *owners[i].first;
            if (fds[i].events & POLLIN)
                readInto(owners[i].second ? p.up : p.down, delayNs, p, owners[i].second, log);
        }
        const long long now = nowNs();
        for (auto &p : pairs) {
            writeDue(p->up, now, *p);
            writeDue(p->down, now, *p);
        }
        // A pair is done when both ends have been passed on, or when a side broke.
        for (auto it = pairs.begin(); it != pairs.end();) {
            Pair &p = **it;
            if (p.broken || (p.up.writeEnded && p.down.writeEnded)) {
                close(p.up.from);
                close(p.up.to);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (log)
        std::fclose(log);
    return 0;
}
