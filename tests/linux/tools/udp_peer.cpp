// A plain UDP computer for the tests: one that is no Tessaloranth.
//   udp_peer listen ADDR PORT DIR   writes each datagram to DIR/N (1, 2, ...), creating
//                                   DIR/ready once bound; ends on SIGTERM
//   udp_peer send ADDR PORT FILE    sends the file's bytes as one datagram
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: udp_peer listen|send ADDR PORT DIR|FILE\n");
    return 2;
  }
  std::string mode = argv[1];
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[3])));
  if (inet_pton(AF_INET, argv[2], &address.sin_addr) != 1) return 2;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (mode == "send") {
    FILE* file = std::fopen(argv[4], "rb");
    if (!file) return 1;
    std::vector<char> bytes(70000);
    size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return sendto(fd, bytes.data(), size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                   static_cast<ssize_t>(size)
               ? 0
               : 1;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("bind");
    return 1;
  }
  std::string dir = argv[4];
  std::fclose(std::fopen((dir + "/ready").c_str(), "w"));
  std::vector<char> buffer(65536);
  for (int n = 1;; ++n) {
    ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
    if (got < 0) return 1;
    std::string part = dir + "/part", name = dir + "/" + std::to_string(n);
    FILE* out = std::fopen(part.c_str(), "wb");
    std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out);
    std::fclose(out);
    std::rename(part.c_str(), name.c_str());  // whole or not there
  }
}
