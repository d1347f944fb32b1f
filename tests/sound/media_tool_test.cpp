/*
 * Checks the inspection tool's functions by calling them directly: the SHA-256 helper, the MIDI
 * and wave printers, and the test for paths that are no regular files. Each printer takes a path
 * and fills either an output text or an error text, and its result says which one to read. The
 * expected output is compared character for character, so any change of key order, spacing or
 * number format shows up here. Input files are built byte by byte in a temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include "../../tools/qm-inspect/inspect_media.h"
#include "../../tools/qm-inspect/sha256.h"
#include "sound_test_support.h"

namespace {

using soundtest::Bytes;
using soundtest::MidiFileBytes;
using soundtest::MidiTrack;
using soundtest::NoteOn;

std::string Sha256(const std::string& s) {
  return Sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Padding needs one marker byte and eight length bytes. With 55 bytes that exactly fills a 64-byte
// block, while 56 spill into a second one; 64 need a whole extra block, and 120 repeat the spill
// after one full block.
TEST(Sha256, KnownDigestsAcrossTheBlockEdges) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
      {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256(c.input), c.digest) << c.input.size() << " bytes";
}

class InspectMediaTest : public soundtest::SoundTest {};

TEST_F(InspectMediaTest, MidiPrintsTheMergedEventsThenTheDivision) {
  // The raw bytes 0x81 0x00 are a delta of 128 with no status after it, so the note-on status
  // carries over and the event lands at tick 10 + 128 = 138. The second track's own end at 138 is
  // not printed; the single end stands at 960, the later of the two.
  const std::string path = temp.Write(
      "tune.mid", MidiFileBytes(1, 480,
                                {MidiTrack().Event(0, soundtest::Tempo(500000)).End(960),
                                 MidiTrack().Event(0, {0xC0, 5}).Event(10, NoteOn(60)).Raw({0x81, 0x00, 60, 0}).End()}));
  std::string out;
  std::string error;
  ASSERT_TRUE(DescribeMidi(path.c_str(), out, error)) << error;
  EXPECT_EQ(out,
            "{\"tick\": 0, \"bytes\": \"ff510307a120\"}\n"
            "{\"tick\": 0, \"bytes\": \"c005\"}\n"
            "{\"tick\": 10, \"bytes\": \"903c64\"}\n"
            "{\"tick\": 138, \"bytes\": \"903c00\"}\n"
            "{\"tick\": 960, \"bytes\": \"ff2f00\"}\n"
            "{\"division\": 480}\n");
}

TEST_F(InspectMediaTest, RefusedMidiFilesSayWhyInUtf8) {
  // Apart from its format number the file is well formed, so the refusal can only come from that
  // check. The output must stay empty, so no partial listing is left behind.
  Bytes format2 = MidiFileBytes(2, 96, {MidiTrack().End()});
  const std::string path = temp.Write("tune.mid", format2);
  std::string out;
  std::string error;
  EXPECT_FALSE(DescribeMidi(path.c_str(), out, error));
  EXPECT_EQ(error, "Midi " + path + soundtest::Utf8(u8" Init 対応フォーマットが2でない"));
  EXPECT_TRUE(out.empty());
}

TEST_F(InspectMediaTest, WavePrintsTheFormatAndTheDigestOfTheSamples) {
  // Eight 16-bit values over two channels make four frames, the count expected below.
  const Bytes samples = soundtest::Pcm16({0, 1000, -1000, 32767, -32768, 5, 6, 7});
  const std::string path = temp.Write("se.wav", soundtest::WaveFileBytes(1, 2, 44100, 16, samples));
  std::string out;
  std::string error;
  ASSERT_TRUE(DescribeWave(path.c_str(), out, error)) << error;
  EXPECT_EQ(out,
            "{\"format\": 1, \"channels\": 2, \"rate\": 44100, \"bits\": 16, \"frames\": 4, \"sha256\": "
            "\"07d693c5c1b39e1eced46bdf41ec45f63f24ccb523faba7bae61189e13ba724b\"}\n");
}

TEST_F(InspectMediaTest, WaveFilesThePlayerRefusesAreRefused) {
  // Format 3 is floating-point samples. The header and the data agree with each other, so it is
  // the format that is turned down.
  const std::string path = temp.Write("float.wav", soundtest::WaveFileBytes(3, 1, 44100, 32, Bytes(16, 0)));
  std::string out;
  std::string error;
  EXPECT_FALSE(DescribeWave(path.c_str(), out, error));
  EXPECT_FALSE(error.empty());
}

// A folder or a named pipe given to the tool is named as such; the tool does not wait on a pipe.
TEST_F(InspectMediaTest, FoldersAndPipesAreNoFiles) {
  const std::string folder = temp.Os("sub");
  std::filesystem::create_directory(folder);
  const std::string pipe = temp.Os("pipe");
  // Nothing ever writes to this pipe, so an ordinary open for reading would block. The test
  // finishing at all shows that the path is examined before it is opened.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  temp.Write("se.wav", soundtest::WaveFileBytes(1, 1, 22050, 8, Bytes(4, 128)));
  EXPECT_EQ(NonFileRefusal(folder.c_str()), "is a folder");
  EXPECT_EQ(NonFileRefusal(pipe.c_str()), "is not a regular file");
  EXPECT_EQ(NonFileRefusal(temp.Os("se.wav").c_str()), "");
  // A missing file gets no refusal text here, the same answer as for a regular file; this check
  // speaks only about things that exist.
  EXPECT_EQ(NonFileRefusal(temp.Os("missing.wav").c_str()), "");
  // The whole command must give the failing result 1 for both kinds of path, whichever printer is
  // asked for.
  for (const std::string& path : {folder, pipe}) {
    for (const char* command : {"midi", "wave"}) EXPECT_EQ(InspectMedia(command, path.c_str()), 1) << path;
  }
}

}  // namespace
