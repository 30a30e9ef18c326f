// A test program: writes its arguments, one a line, and then the values of
// ORVELT_B004 and ORVELT_C002 ("-" when unset) to the file named by
// ORVELT_TEST_ARGS_OUT, made whole under another name first.

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
  const char *out = std::getenv("ORVELT_TEST_ARGS_OUT");
  if (!out) return 2;
  const std::string tmp = std::string(out) + ".part";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "arg:%s\n", argv[i]);
  const char *b4 = std::getenv("ORVELT_B004");
  const char *c2 = std::getenv("ORVELT_C002");
  std::fprintf(f, "B004:%s\nC002:%s\n", b4 ? b4 : "-", c2 ? c2 : "-");
  std::fclose(f);
  return std::rename(tmp.c_str(), out) == 0 ? 0 : 4;
}
