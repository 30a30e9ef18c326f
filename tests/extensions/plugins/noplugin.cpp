// A shared library that is no plugin at all.

extern "C" int orvelt_test_no_plugin() {
  return 1;
}
