// Fuzz target: the common palette, as the player reads data\CommonPalette.cplt4.
#include "data/common_palette.h"
#include "fuzz_target.h"

// Reads the bytes as one palette of block, character and item kinds. The seed palette fills all
// three lists and is saved once under version 167 and once under the current one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cCommonPalette>(data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cCommonPalette pal;
  cBlockData block;
  block.m_strName = "岩";
  block.m_nGraphicNumber = 4;
  block.m_nInheritSelector = 1;
  block.m_nInheritIndex = 1;
  block.m_InheritFlags.assign(11, 1);
  // Entry 0 is a default block. Both copies carry inherit index 1, which is the first copy's own
  // position in this list.
  pal.m_vBlockKinds = {cBlockData(), block, block};
  cCharaData chara;
  chara.m_nGraphicNumber = 2;
  cFlowData flow = NewListFlow();
  cCommandData wait;
  wait.m_nKind = CMD_WAIT;
  flow.m_Commands = {wait};
  chara.m_Flows = {flow};
  pal.m_vCharaKinds = {cCharaData(), chara};
  cItemData item;
  item.m_nTakeMode = ITEM_TAKE_ALWAYS;
  item.m_Conditions.resize(2);
  pal.m_vItemKinds = {cItemData(), item};
  std::vector<Bytes> seeds;
  for (int v : {167, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    cCommonPalette rec = pal;
    const std::vector<unsigned char> bytes = rec.SaveBytes();
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  // Restores the global that the loop left changed.
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
