// Fuzz target: user_data\Boot.dat.
#include "data/boot_data.h"
#include "fuzz_target.h"

// Reads the input as a single boot record; the seeds are a default record's save and a hand-built
// file with two fields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cBootData>(data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cBootData def;
  const std::vector<unsigned char> b = def.SaveBytes();
  return {Bytes(b.begin(), b.end()), RecordFile(544, ByteBuilder().Fields({0, 1}).Texts({}))};
}
