#include "data/world_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "byte_builder.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

struct Chip {
  int nValue, bBlocked, nPicture;
  std::string strMemo, strLabel;
};
struct Item {
  int nKind = 0, nSymbol = 0, nStage = 0, bAskFirst = 0, bReplayable = 0, nAfterClear = 0;
  int nNeedStage = 0, nVarNo = 0, nVarValue = 0, nVarCompare = 0, nNeedScore = 0;
  std::string strCaption, strStageFile;
};
struct Event {
  int nX = 0, nY = 0;
  std::string strName;
  std::vector<Item> items;
};

// A WorldMap.dat as an editor of a given version writes it.
struct MapFile {
  int nWidth = 20, nHeight = 15, nPitch = 32, nShift = 5, nStartX = 9, nStartY = 7, nBackColour = 16,
      bBackScroll = 0;
  std::string strName = "ワールド", strBackFile;
  std::vector<Chip> chips;
  std::vector<int> grid = std::vector<int>(32 * 15, 0);
  std::vector<Event> events;
  std::vector<Event> templates = {{0, 0, "デフォルト", {Item{}}}};

  MapFile() {
    for (int i = 0; i < 10; ++i) chips.push_back({0, i < 5, i, "", i < 5 ? "通行不可" : "通行可"});
  }

  Bytes Write(int v) const {
    ByteBuilder b;
    b.I32(v);
    b.Fields({nWidth, nHeight, nPitch, nShift, nStartX, nStartY, nBackColour, bBackScroll});
    b.Texts({strName, strBackFile});
    b.I32(static_cast<std::int64_t>(chips.size()));
    for (const Chip& c : chips) b.Fields({c.nValue, c.bBlocked, c.nPicture}).Texts({c.strMemo, c.strLabel});
    b.I32(static_cast<std::int64_t>(grid.size()));
    for (int x : grid) b.I32(x);
    for (const std::vector<Event>* list : {&events, &templates}) {
      b.I32(static_cast<std::int64_t>(list->size()));
      for (const Event& e : *list) {
        b.Fields({e.nX, e.nY}).Texts({e.strName});
        b.I32(static_cast<std::int64_t>(e.items.size()));
        for (const Item& i : e.items) {
          if (v >= 209) {
            b.Fields({i.nKind, i.nSymbol, i.nStage, i.bAskFirst, i.bReplayable, i.nAfterClear, i.nNeedStage,
                      i.nVarNo, i.nVarValue, i.nVarCompare, i.nNeedScore});
          } else {
            b.Fields({i.nKind, i.nSymbol, i.nStage, i.bAskFirst, i.bReplayable, i.nAfterClear, i.nNeedStage,
                      i.nVarNo, i.nVarValue, i.nVarCompare});
          }
          b.Texts({i.strCaption, i.strStageFile});
        }
      }
    }
    return b.Data();
  }
};

Item StageItem(int nStage, int nNeedScore) {
  Item i;
  i.nKind = 0;
  i.nSymbol = 2;
  i.nStage = nStage;
  i.bReplayable = 1;
  i.nAfterClear = 1;
  i.nNeedStage = nStage - 1;
  i.nVarNo = 4;
  i.nVarValue = -7;
  i.nVarCompare = 3;
  i.nNeedScore = nNeedScore;
  i.strCaption = "森";
  i.strStageFile = "data\\stg4\\forest";
  return i;
}

// A small project map: 6 x 4, chips on every cell, two points.
MapFile SmallMap() {
  MapFile f;
  f.nWidth = 6;
  f.nHeight = 4;
  f.nPitch = 8;
  f.nShift = 3;
  f.nStartX = 2;
  f.nStartY = 1;
  f.bBackScroll = 1;
  f.strBackFile = "bmp\\back.bmp";
  f.chips.resize(3);
  f.grid.assign(8 * 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) f.grid[static_cast<std::size_t>(x + y * 8)] = (x + y) % 3;
  f.events = {{1, 1, "a", {StageItem(1, 500)}}, {5, 3, "b", {StageItem(2, 0), Item{}}}};
  return f;
}

int Cell(const cWorldMapData& m, int x, int y) {
  return m.m_Grid[static_cast<std::size_t>(x) + (static_cast<std::size_t>(y) << m.m_nPitchShift)];
}

class WorldMapTest : public ::testing::Test {
 protected:
  RecordGlobalsGuard m_guard;

  static int Load(cWorldMapData& m, const Bytes& file) {
    std::string strDamage;
    const int n = m.LoadBytes(file.data(), file.size(), &strDamage);
    EXPECT_TRUE(n == 0 || strDamage.empty()) << strDamage;
    return n;
  }
};

// ---- layout and byte counts ----

TEST_F(WorldMapTest, NewMapSavesThePartsDefaultsByteForByte) {
  cWorldMapData m;
  EXPECT_EQ(ToBytes(m.SaveBytes()), MapFile().Write(544));
}

TEST_F(WorldMapTest, RecordsHaveTheSizesTheTablesImply) {
  auto saved = [](cRecord& r) {
    cRecordWriter w;
    r.Save(w);
    return w.Bytes().size();
  };
  cWorldChip chip;
  cWorldEventItem item;
  cWorldEvent ev;  // a new point has one new variant
  EXPECT_EQ(saved(chip), 4u + 3 * 4 + 4 + 2 * 4);
  EXPECT_EQ(saved(item), 4u + 11 * 4 + 4 + 2 * 4);
  EXPECT_EQ(saved(ev), 4u + 2 * 4 + 4 + 4 + 4 + saved(item));

  cWorldMapData m;
  cRecordWriter w;
  m.cRecord::Save(w);
  EXPECT_EQ(w.Bytes().size(), 4u + 8 * 4 + 4 + (4 + 9) + 4);  // the name "ワールド" is 8 bytes
}

// ---- golden files ----

TEST_F(WorldMapTest, Version208VariantsHaveNoScoreTestAndResaveWithIt) {
  const MapFile in = SmallMap();
  cWorldMapData m;
  ASSERT_EQ(Load(m, in.Write(208)), 1);
  ASSERT_EQ(m.m_Events.Size(), 2u);
  EXPECT_EQ(m.m_Events.At(0).m_Items.At(0).m_nNeedScore, 0);
  EXPECT_EQ(m.m_Events.At(0).m_Items.At(0).m_nVarValue, -7);
  EXPECT_EQ(m.m_Events.At(1).m_Items.Size(), 2u);

  MapFile want = in;
  want.events[0].items[0].nNeedScore = 0;
  EXPECT_EQ(ToBytes(m.SaveBytes()), want.Write(544));
}

TEST_F(WorldMapTest, Version209AndLaterReadTheScoreTestAndResaveAsTheyStand) {
  for (int v : {209, 544}) {
    const MapFile in = SmallMap();
    cWorldMapData m;
    ASSERT_EQ(Load(m, in.Write(v)), 1) << v;
    EXPECT_EQ(m.m_Events.At(0).m_Items.At(0).m_nNeedScore, 500);
    EXPECT_EQ(m.m_strBackFile, "bmp\\back.bmp");
    EXPECT_EQ(Cell(m, 5, 3), 2);
    EXPECT_EQ(ToBytes(m.SaveBytes()), in.Write(544)) << v;
  }
}

// ---- grid ----

TEST_F(WorldMapTest, PitchIsTheSmallestPowerOfTwoNotBelowTheWidth) {
  struct Case {
    int nWidth, nPitch, nShift;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 4, 2}, Case{4, 4, 2}, Case{5, 8, 3}, Case{20, 32, 5},
                        Case{32, 32, 5}, Case{33, 64, 6}, Case{0, 1, 0}, Case{-4, 1, 0}}) {
    int nPitch = -1, nShift = -1;
    cWorldMapData::PitchForWidth(c.nWidth, nPitch, nShift);
    EXPECT_EQ(nPitch, c.nPitch) << c.nWidth;
    EXPECT_EQ(nShift, c.nShift) << c.nWidth;
  }
}

TEST_F(WorldMapTest, SetSizeKeepsTheCellsInsideBothSizes) {
  cWorldMapData m;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) m.m_Grid.At(x + (y << 5)) = 100 * y + x + 1;
  ASSERT_EQ(m.SetSize(10, 20), 1);
  EXPECT_EQ(m.m_nPitch, 16);
  EXPECT_EQ(m.m_nPitchShift, 4);
  ASSERT_EQ(m.m_Grid.Size(), 320u);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Cell(m, x, y), y < 15 ? 100 * y + x + 1 : 0) << x << "," << y;
}

TEST_F(WorldMapTest, SetSizeRefusesUnusableSizes) {
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}, std::pair{8192, 4096},
                      std::pair{0x7FFFFFFF, 1}}) {
    cWorldMapData m;
    EXPECT_EQ(m.SetSize(w, h), 0) << w << " x " << h;
    EXPECT_EQ(m.m_nWidth, 20);
    EXPECT_EQ(m.m_Grid.Size(), 32u * 15);
  }
}

TEST_F(WorldMapTest, StoredPitchIsMatchedToTheWidthAndTheGridPadded) {
  // A 20-wide map stored at pitch 16: each cell keeps the chip the stored row shift gave it.
  MapFile f;
  f.nPitch = 16;
  f.nShift = 4;
  f.grid.resize(16 * 15);
  for (std::size_t i = 0; i < f.grid.size(); ++i) f.grid[i] = static_cast<int>(i) + 1;
  cWorldMapData m;
  ASSERT_EQ(Load(m, f.Write(544)), 1);
  EXPECT_EQ(m.m_nPitch, 32);
  EXPECT_EQ(m.m_nPitchShift, 5);
  ASSERT_EQ(m.m_Grid.Size(), 32u * 15);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int nOld = x + (y << 4);
      EXPECT_EQ(Cell(m, x, y), nOld < 16 * 15 ? nOld + 1 : 0) << x << "," << y;
    }
  }

  // A grid shorter than pitch x height is padded with chip 0; its entries stay where they are.
  MapFile shortGrid;
  shortGrid.grid.assign(100, 3);
  ASSERT_EQ(Load(m, shortGrid.Write(544)), 1);
  ASSERT_EQ(m.m_Grid.Size(), 32u * 15);
  EXPECT_EQ(m.m_Grid.At(99), 3);
  EXPECT_EQ(m.m_Grid.At(100), 0);

  // A pitch that is no power of two and a shift out of range: the entries stay where they are.
  MapFile odd;
  odd.nPitch = 21;
  odd.nShift = 40;
  odd.grid.assign(480, 0);
  odd.grid[40] = 9;
  ASSERT_EQ(Load(m, odd.Write(544)), 1);
  EXPECT_EQ(m.m_nPitch, 32);
  EXPECT_EQ(m.m_nPitchShift, 5);
  EXPECT_EQ(Cell(m, 8, 1), 9);
}

// ---- normalisation ----

TEST_F(WorldMapTest, PointsOutsideTheMapAreDroppedAndTheStartKeptInside) {
  MapFile f;
  f.nStartX = 30;
  f.nStartY = -2;
  f.events = {{25, 0, "out1", {Item{}}}, {3, 15, "out2", {Item{}}}, {19, 14, "in", {Item{}}},
              {20, 3, "out3", {Item{}}}};
  f.templates = {{40, 40, "template", {Item{}}}};
  cWorldMapData m;
  ASSERT_EQ(Load(m, f.Write(544)), 1);
  ASSERT_EQ(m.m_Events.Size(), 1u);
  EXPECT_EQ(m.m_Events.At(0).m_strName, "in");
  EXPECT_EQ(m.m_EventTemplates.Size(), 1u);  // templates are not dropped
  EXPECT_EQ(m.m_nStartX, 19);
  EXPECT_EQ(m.m_nStartY, 0);
}

TEST_F(WorldMapTest, FindWorldEntryGivesTheFirstPointOfTheCell) {
  cWorldMapData m;
  m.m_Events.assign(3, cWorldEvent());
  m.m_Events.At(0).m_nX = 1;
  m.m_Events.At(1).m_nX = 4;
  m.m_Events.At(1).m_nY = 2;
  m.m_Events.At(1).m_strName = "first";
  m.m_Events.At(2).m_nX = 4;
  m.m_Events.At(2).m_nY = 2;
  ASSERT_NE(m.FindWorldEntry(4, 2), nullptr);
  EXPECT_EQ(m.FindWorldEntry(4, 2)->m_strName, "first");
  EXPECT_EQ(m.FindWorldEntry(2, 4), nullptr);
}

// ---- damaged files ----

TEST_F(WorldMapTest, UnusableSizesAndImpossibleCountsAreRefused) {
  struct Case {
    const char* szWhat;
    int nWidth, nHeight, nGridCount;
  };
  for (const Case& c : {Case{"negative width", -1, 15, 0}, Case{"negative height", 20, -1, 0},
                        Case{"a grid of a million rows", 20, 1000000, 0},
                        Case{"a grid far shorter than the map", 200, 400, 0},
                        Case{"a grid count beyond the file", 20, 15, 0x3FFFFFFF}}) {
    MapFile f;
    f.nWidth = c.nWidth;
    f.nHeight = c.nHeight;
    f.grid.clear();
    Bytes file = f.Write(544);
    if (c.nGridCount) {
      // The grid count follows the record part and the chips.
      MapFile noGrid;
      noGrid.grid.clear();
      noGrid.events.clear();
      noGrid.templates.clear();
      const std::size_t nAt = noGrid.Write(544).size() - 3 * 4;
      ByteBuilder b;
      b.I32(c.nGridCount);
      std::copy(b.Data().begin(), b.Data().end(), file.begin() + static_cast<std::ptrdiff_t>(nAt));
    }
    cWorldMapData m;
    EXPECT_EQ(m.LoadBytes(file.data(), file.size()), 0) << c.szWhat;
  }
}

// A side of 0 loads a map of no cells: no point stays and no cell is read outside it.
TEST_F(WorldMapTest, AMapWithASideOfZeroLoadsEmpty) {
  struct Case {
    int nWidth, nHeight, nGridCount;
  };
  for (const Case& c : {Case{0, 15, 0}, Case{20, 0, 0}, Case{0, 0, 0}, Case{0, 15, 480}}) {
    SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight << ", grid " << c.nGridCount);
    MapFile f;
    f.nWidth = c.nWidth;
    f.nHeight = c.nHeight;
    f.grid.assign(static_cast<std::size_t>(c.nGridCount), 7);
    f.events = {{0, 0, "a", {Item{}}}, {3, 2, "b", {Item{}}}};
    cWorldMapData m;
    ASSERT_EQ(Load(m, f.Write(544)), 1);
    EXPECT_EQ(m.m_nWidth, c.nWidth);
    EXPECT_EQ(m.m_nHeight, c.nHeight);
    EXPECT_TRUE(m.m_Events.empty());
    EXPECT_EQ(m.m_Grid.size(), static_cast<std::size_t>(c.nGridCount));
    EXPECT_LT(m.m_nStartX, std::max(c.nWidth, 1));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 2}, std::pair{m.m_nStartX, m.m_nStartY}}) {
      EXPECT_EQ(m.GetChip(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(m.FindWorldEntry(0, 0), nullptr);
    m.SaveBytes();  // saving keeps it as it is
    EXPECT_EQ(m.m_nWidth, c.nWidth);
  }
}

TEST_F(WorldMapTest, GetChipReadsOnlyCellsInsideTheMapAndTheGrid) {
  MapFile f = SmallMap();
  cWorldMapData m;
  ASSERT_EQ(Load(m, f.Write(544)), 1);
  EXPECT_EQ(m.GetChip(5, 3), Cell(m, 5, 3));
  EXPECT_EQ(m.GetChip(2, 1), Cell(m, 2, 1));
  for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{6, 0}, std::pair{0, 4}}) {
    EXPECT_EQ(m.GetChip(x, y), 0) << x << "," << y;
  }
  m.m_Grid.resize(3);  // a grid shorter than the map
  EXPECT_EQ(m.GetChip(5, 3), 0);
}

TEST_F(WorldMapTest, EveryTruncatedFixtureIsRefused) {
  const std::vector<std::pair<int, Bytes>> fixtures = {
      {208, SmallMap().Write(208)}, {544, SmallMap().Write(544)}, {544, MapFile().Write(544)}};
  for (const auto& [v, file] : fixtures) {
    cWorldMapData m;
    for (std::size_t n = 0; n < file.size(); ++n) {
      ASSERT_EQ(m.LoadBytes(file.data(), n), 0) << "version " << v << " cut at " << n;
    }
    m.SaveBytes();  // the record stays usable
    ASSERT_EQ(m.LoadBytes(file.data(), file.size()), 1);
  }
}

class WorldMapFileTest : public datatest::DataFolderTest {
 protected:
  RecordGlobalsGuard m_guard;
};

TEST_F(WorldMapFileTest, LoadFileReadsTheProjectFile) {
  WriteFile("data/WorldMap.dat", SmallMap().Write(300));
  cWorldMapData m;
  ASSERT_EQ(m.LoadFile("data\\WorldMap.dat"), 1);
  EXPECT_EQ(m.m_nWidth, 6);
  EXPECT_EQ(m.m_Events.Size(), 2u);
}

}  // namespace
