/* Preloaded into the web engine's processes by the DNS end-to-end test: records every name looked up through
 * getaddrinfo, with the process's name, in the file named by TB_DNS_RECORD. Names under .invalid fail at once
 * without a query, so the test never sends one off the machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*LookUp)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

static void record(const char* name) {
  const char* path = getenv("TB_DNS_RECORD");
  if (!path) return;
  char process[64] = "?";
  const int comm = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
  if (comm >= 0) {
    const ssize_t got = read(comm, process, sizeof process - 1);
    process[got > 0 ? got : 0] = '\0';
    char* newline = strchr(process, '\n');
    if (newline) *newline = '\0';
    close(comm);
  }
  char line[512];
  const int length = snprintf(line, sizeof line, "%s %s\n", process, name);
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (length > 0) {
    const ssize_t written = write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    (void)written;
  }
  close(fd);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result) {
  static LookUp real = NULL;
  if (!real) real = (LookUp)dlsym(RTLD_NEXT, "getaddrinfo");
  if (node) {
    record(node);
    const size_t length = strlen(node);
    if (length >= 8 && strcmp(node + length - 8, ".invalid") == 0) return EAI_NONAME;
  }
  return real(node, service, hints, result);
}
