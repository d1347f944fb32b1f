/*
 * Checks the reader that turns a standard MIDI file of format 0 or 1 into one merged track held in
 * memory. Each test builds a file from bytes, has cMidiFile read it, and looks either at the
 * refusal text or at the image. Images are decoded by a small parser written here, so an error in
 * the reader's own length helpers cannot hide itself. Those helpers are tested separately, at the
 * limits of each encoded length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "sound/midi_file.h"
#include "sound_test_support.h"

namespace {

using soundtest::Bytes;
using soundtest::MidiFileBytes;
using soundtest::MidiTrack;
using soundtest::NoteOn;

// One event of a merged image: its absolute tick and its bytes (status and data).
struct ImageEvent {
  unsigned long tick;
  Bytes bytes;
  friend bool operator==(const ImageEvent&, const ImageEvent&) = default;
};

// Used by the test library to show mismatches. The stream goes back to decimal after each byte, so
// the next tick is not printed in hexadecimal.
std::ostream& operator<<(std::ostream& os, const ImageEvent& e) {
  os << "{" << e.tick << ":";
  for (auto b : e.bytes) os << " " << std::hex << static_cast<int>(b) << std::dec;
  return os << "}";
}

// The events of an image, read here by the file format rather than by the reader's helpers.
std::vector<ImageEvent> ImageEvents(const std::vector<plat::BYTE>& image) {
  std::vector<ImageEvent> events;
  // Skips the 14 bytes of the file header chunk and the 8 bytes of the track chunk's header; the
  // first delta follows.
  std::size_t at = kMidiImageHeader;
  unsigned long tick = 0;
  // Seven bits per byte, highest first, with the top bit set on all but the last: 0x81 0x00 gives
  // 1 * 128 + 0 = 128. The at() calls throw if the image ends inside a number.
  auto varLen = [&] {
    unsigned long v = 0;
    while (image.at(at) & 0x80) v = v << 7 | (image.at(at++) & 0x7F);
    return v << 7 | image.at(at++);
  };
  while (at < image.size()) {
    tick += varLen();
    const std::size_t start = at;
    // Every event in an image carries its own status byte, so this parser needs no memory of the
    // previous one.
    const int status = image.at(at++);
    if (status == 0xFF) {
      ++at;
      // The right side of += is evaluated first, so varLen has already stepped over the length's
      // own bytes when its value is added.
      at += varLen();
    } else if (status == 0xF0 || status == 0xF7) {
      at += varLen();
    } else {
      // Program change and channel pressure have one data byte, the other channel messages two.
      at += (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
    }
    // The delta is left out and the status included, so events compare equal whatever their
    // distance from the one before.
    events.push_back({tick, Bytes(image.begin() + static_cast<long>(start), image.begin() + static_cast<long>(at))});
  }
  EXPECT_EQ(at, image.size()) << "the last event ends the image";
  return events;
}

const Bytes kEnd = {0xFF, 0x2F, 0x00};

class MidiFileTest : public soundtest::SoundTest {
 protected:
  // The reader's result for the bytes written to a file.
  cMidiFile& Read(const Bytes& bytes) {
    const std::string path = temp.Write("tune.mid", bytes);
    // Replaces the previous reader, so a reference returned by an earlier call is no longer valid.
    // Tests that need older results must copy them first.
    file_ = std::make_unique<cMidiFile>(path.c_str());
    return *file_;
  }
  std::string Path() const { return temp.Program("tune.mid"); }

 private:
  std::unique_ptr<cMidiFile> file_;
};

TEST(MidiVarLen, WritesAndReadsEachLength) {
  // The values sit on both sides of each change in length. Four groups of seven bits hold at most
  // 0x0FFFFFFF; the next value yields a length of 0 and no bytes.
  const struct {
    plat::DWORD value;
    Bytes bytes;  // empty: cannot be written
  } cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    plat::BYTE out[4] = {};
    const int n = WriteVarLen(out, c.value);
    ASSERT_EQ(n, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Bytes(out, out + n), c.bytes);
    // A refused value has no bytes to read back.
    if (n == 0) continue;
    plat::DWORD back = 0;
    EXPECT_EQ(ReadVarLen(c.bytes.data(), c.bytes.size(), back), n);
    EXPECT_EQ(back, c.value);
  }
}

TEST(MidiVarLen, RefusesFiveBytesAndTruncation) {
  // All five bytes are present, so the refusal is about the length of the number and not about
  // running out of data. The format allows four.
  const Bytes five = {0x81, 0x80, 0x80, 0x80, 0x00};
  plat::DWORD v = 0;
  EXPECT_EQ(ReadVarLen(five.data(), five.size(), v), 0);
  const Bytes cut = {0x81, 0x80};
  EXPECT_EQ(ReadVarLen(cut.data(), cut.size(), v), 0) << "the bytes run out before the last one";
}

TEST_F(MidiFileTest, HeaderChecksRefuseWithTheirLines) {
  const Bytes good = MidiFileBytes(0, 96, {MidiTrack().End()});
  // Changes one byte in a copy, so each row has a single fault. Offset 7 is the low byte of the
  // header length, 8 and 9 are the format, and 14 starts the track tag.
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // Setting byte 8 to 1 makes the format 0x0100, which is 256; a reader that looked at the low
  // byte alone would take it for format 0. The shortened files end inside the first tag, inside
  // the header fields and inside the track tag.
  const struct {
    const char* name;
    Bytes bytes;
    const char* line;  // after "Midi <path> Init "
  } cases[] = {
      {"not MThd", with(0, 'X'), "標準MIDIでない(4)"},
      {"header length 7", with(7, 7), "標準MIDIでない(6)"},
      {"format 2", with(9, 2), "対応フォーマットが2でない"},
      {"format 3", with(9, 3), "対応フォーマットが0または1でない"},
      {"format 256", with(8, 1), "対応フォーマットが0または1でない"},
      {"no MTrk", with(14, 'm'), "標準MIDIでない(4)"},
      {"three bytes", Bytes(good.begin(), good.begin() + 3), "標準MIDIでない(4)"},
      {"cut in the header", Bytes(good.begin(), good.begin() + 11), "標準MIDIでない(6)"},
      {"cut before MTrk", Bytes(good.begin(), good.begin() + 16), "標準MIDIでない(4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cMidiFile& f = Read(c.bytes);
    EXPECT_FALSE(f.HasImage());
    const std::string line = "Midi " + Path() + " Init " + c.line;
    EXPECT_EQ(f.RefusalText(), line);
    // The same words must also reach the report, as a line of their own.
    EXPECT_NE(ReportText().find(line + "\n"), std::string::npos);
  }
}

TEST_F(MidiFileTest, MissingFileIsRefused) {
  // Construction still succeeds for a file that cannot be opened; callers learn of it from the
  // absent image. The line says Create where the content checks say Init.
  const cMidiFile f(temp.Program("none.mid").c_str());
  EXPECT_FALSE(f.HasImage());
  EXPECT_NE(ReportText().find("Midi " + temp.Program("none.mid") + " Create ファイルが開けません"), std::string::npos);
}

TEST_F(MidiFileTest, DamagedTracksAreRefusedWithoutReadingPastTheEnd) {
  // The file buffer is exactly the file's size, so a read past its end is an AddressSanitizer fault.
  const Bytes header = MidiFileBytes(1, 96, {});
  // Byte 11 is the low byte of the track count. Setting it separately lets the announced number
  // differ from the tracks that follow.
  auto file = [&](int tracks, const Bytes& body) {
    Bytes b = header;
    b[11] = static_cast<std::uint8_t>(tracks);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  const Bytes mtrk = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  auto track = [&](const Bytes& events) {
    Bytes b = mtrk;
    b.insert(b.end(), events.begin(), events.end());
    return b;
  };
  // Each row stops short in a different place or promises more than is there: the long meta event
  // claims 0x40 = 64 bytes and has two, the system exclusive claims 127 and has one.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"no tracks announced", file(0, track(kEnd))},
      {"no track length", file(1, {'M', 'T', 'r', 'k'})},
      {"no end of track", file(1, track({0x00, 0x90, 0x3C, 0x64}))},
      {"a second track missing", file(2, track({0x00, 0xFF, 0x2F, 0x00}))},
      {"note cut", file(1, track({0x00, 0x90, 0x3C}))},
      {"status without data", file(1, track({0x00, 0xC0}))},
      {"delta cut", file(1, track({0x81}))},
      {"five-byte delta", file(1, track({0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00}))},
      {"meta longer than the file", file(1, track({0x00, 0xFF, 0x01, 0x40, 'a', 'b'}))},
      {"meta length cut", file(1, track({0x00, 0xFF, 0x01, 0x81}))},
      {"system exclusive longer than the file", file(1, track({0x00, 0xF0, 0x7F, 0x01}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cMidiFile& f = Read(c.bytes);
    EXPECT_FALSE(f.HasImage());
    // Finding the prefix at position 0 means the text starts with it. The rest of the wording is
    // left open, since the rows fail in different checks.
    EXPECT_EQ(f.RefusalText().rfind("Midi " + Path() + " Init ", 0), 0u) << f.RefusalText();
  }
}

// Bytes after a track's end and chunks of other kinds between the tracks are skipped by the lengths
// their headers give; the merged image is that of the plain file.
TEST_F(MidiFileTest, PaddingAfterTheEndAndOtherChunksAreSkipped) {
  const std::vector<MidiTrack> plain = {MidiTrack().Event(0, NoteOn(60)).End(20),
                                        MidiTrack().Event(4, NoteOn(61)).End(2)};
  const Bytes plainFile = MidiFileBytes(1, 96, plain);
  // The payload of this chunk is itself an end-of-track event, so a reader that scanned it instead
  // of jumping its three bytes would be misled.
  const Bytes other = {'X', 'F', 'I', 'H', 0, 0, 0, 3, 0xFF, 0x2F, 0x00};
  // Cuts the second track, with its chunk header, out of the plain file: 14 bytes of file header,
  // 8 of chunk header and the first track's data come before it.
  const Bytes secondTrack(plainFile.begin() + 14 + 8 + static_cast<long>(plain[0].Data().size()), plainFile.end());
  auto withFirstTrack = [&](MidiTrack first, const Bytes& between) {
    Bytes b = MidiFileBytes(1, 96, {first});
    // The builder was given one track, so the announced count is raised to 2 by hand before the
    // second is appended.
    b[11] = 2;
    b.insert(b.end(), between.begin(), between.end());
    b.insert(b.end(), secondTrack.begin(), secondTrack.end());
    return b;
  };
  MidiTrack padded = plain[0];
  // These bytes follow the end event but still belong to the track's data. The last one looks like
  // a note-on status, which must not be read as an event.
  padded.Raw({0x00, 0x00, 0x00, 0x00, 0x90});
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"padding after the end of track", withFirstTrack(padded, {})},
      {"a chunk of another kind", withFirstTrack(plain[0], other)},
      {"both", withFirstTrack(padded, other)},
  };
  const cMidiFile& expected = Read(plainFile);
  ASSERT_TRUE(expected.HasImage());
  // Taken now because the next Read destroys the reader that expected refers to.
  const std::vector<ImageEvent> expectedEvents = ImageEvents(expected.lpImage);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cMidiFile& f = Read(c.bytes);
    ASSERT_TRUE(f.HasImage()) << f.RefusalText();
    EXPECT_EQ(ImageEvents(f.lpImage), expectedEvents);
  }
}

// Where ticks are equal, all of one track's events come before those of the next, and a track's
// own order is kept. The second and third tracks end at tick 5, but the image has a single end, at
// 10.
TEST_F(MidiFileTest, TrackEventsAtOneTickMergeInTrackOrder) {
  const cMidiFile& f = Read(MidiFileBytes(1, 480,
                                          {MidiTrack().Event(0, NoteOn(60)).Event(0, NoteOn(61)).End(10),
                                           MidiTrack().Event(0, NoteOn(62)).Event(5, NoteOn(63)).End(),
                                           MidiTrack().Event(0, NoteOn(64)).Event(5, NoteOn(65)).End()}));
  ASSERT_TRUE(f.HasImage());
  const std::vector<ImageEvent> expected = {
      {0, NoteOn(60)}, {0, NoteOn(61)}, {0, NoteOn(62)}, {0, NoteOn(64)},
      {5, NoteOn(63)}, {5, NoteOn(65)}, {10, kEnd},
  };
  EXPECT_EQ(ImageEvents(f.lpImage), expected);
}

TEST_F(MidiFileTest, ImageHeaderIsOneFormatZeroTrackWithTheDivision) {
  const cMidiFile& f = Read(MidiFileBytes(1, 0x01E0, {MidiTrack().End(), MidiTrack().Event(3, NoteOn(60)).End()}));
  ASSERT_TRUE(f.HasImage());
  // Whatever follows the header is the track's data, and the header must announce exactly that
  // size. This image is small enough for the two upper length bytes to be zero.
  const std::size_t length = f.lpImage.size() - kMidiImageHeader;
  const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k',
                        0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  EXPECT_EQ(Bytes(f.lpImage.begin(), f.lpImage.begin() + kMidiImageHeader), header);
}

TEST_F(MidiFileTest, RunningStatusIsWrittenWithItsStatus) {
  const cMidiFile& f =
      Read(MidiFileBytes(0, 96, {MidiTrack().Event(0, {0x91, 60, 100}).Raw({0x10, 62, 90, 0x00, 0xC2, 5, 0x08, 6}).End()}));
  ASSERT_TRUE(f.HasImage());
  const std::vector<ImageEvent> expected = {
      {0, {0x91, 60, 100}}, {16, {0x91, 62, 90}}, {16, {0xC2, 5}}, {24, {0xC2, 6}}, {24, kEnd}};
  EXPECT_EQ(ImageEvents(f.lpImage), expected);
}

// The tracks end at ticks 100, 50 + 250 = 300 and 120. The merged end takes the latest of these,
// which keeps the silence after the last note and with it the length of a loop.
TEST_F(MidiFileTest, EndLiesAtTheLatestEndOfTrack) {
  const cMidiFile& f = Read(MidiFileBytes(1, 96,
                                          {MidiTrack().Event(0, NoteOn(60)).End(100),
                                           MidiTrack().Event(50, NoteOn(61)).End(250),  // ends at 300
                                           MidiTrack().Event(120, NoteOn(62)).End()}));
  ASSERT_TRUE(f.HasImage());
  const std::vector<ImageEvent> expected = {{0, NoteOn(60)}, {50, NoteOn(61)}, {120, NoteOn(62)}, {300, kEnd}};
  EXPECT_EQ(ImageEvents(f.lpImage), expected);
}

TEST_F(MidiFileTest, FormatZeroKeepsItsEventsAndDivision) {
  const Bytes sysex = soundtest::SysEx({0x41, 0x10, 0x42, 0xF7});
  const Bytes text = soundtest::Meta(0x01, {'h', 'i'});
  // Deltas add up to ticks 0, 0, 10, 210 and 210 + 0x4000, with the end 7 later. The step of
  // 0x4000 is the smallest that needs three bytes, so the image is also checked with a longer
  // delta.
  const cMidiFile& f = Read(MidiFileBytes(0, 192,
                                          {MidiTrack()
                                               .Event(0, soundtest::Tempo(400000))
                                               .Event(0, text)
                                               .Event(10, sysex)
                                               .Event(200, {0xB0, 7, 100})
                                               .Event(0x4000, {0xE0, 0, 64})
                                               .End(7)}));
  ASSERT_TRUE(f.HasImage());
  // Bytes 12 and 13 hold the division with the high byte first; 192 fits in the low one.
  EXPECT_EQ(f.lpImage[12], 0);
  EXPECT_EQ(f.lpImage[13], 192);
  const std::vector<ImageEvent> expected = {{0, soundtest::Tempo(400000)}, {0, text}, {10, sysex},
                                            {210, {0xB0, 7, 100}}, {210 + 0x4000, {0xE0, 0, 64}},
                                            {217 + 0x4000, kEnd}};
  EXPECT_EQ(ImageEvents(f.lpImage), expected);
}

}  // namespace
