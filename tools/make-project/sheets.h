// The project's pictures, drawn from code: the system sheets and the pictures that the databases,
// the stages and the world map name (project_layout.h gives their names and sizes).
#pragma once
#include <string>
#include <vector>
#include "canvas.h"

struct PICTURE {
  std::string strFile;  // program path
  cCanvas canvas;
};

std::vector<PICTURE> DrawProjectPictures();

// Graphic numbers of the sheets, shared with the records that name them.
namespace art {
// Block sheet cells.
enum {
  BLOCK_GRASS = 1, BLOCK_DIRT, BLOCK_BRICK, BLOCK_STONE, BLOCK_BONUS, BLOCK_SPIKES, BLOCK_CLOUD,
  BLOCK_PLANK, BLOCK_CAVE_ROCK, BLOCK_CAVE_FLOOR, BLOCK_WATER, BLOCK_USED, BLOCK_ICE, BLOCK_SPRING,
  BLOCK_COUNT
};
// Rows of character sheet 1 (graphic numbers 1 to 14).
enum { CHARA_HERO = 1, CHARA_BLOB, CHARA_BAT, CHARA_MOVER, CHARA_GHOST };
// Cells of a character row: the four poses, then the same for the invincible look (pattern offset
// 4) and the block-character look (offset 8).
enum { CELL_STAND = 0, CELL_WALK1, CELL_WALK2, CELL_AIR };
// Item sheet cells (two frames each).
enum { ITEM_COIN = 1, ITEM_HEART, ITEM_STAR, ITEM_FLAG, ITEM_KEY };
// Shot sheet cells (two frames each, columns 0 and 1 of the row).
enum { SHOT_SPARK = 1, SHOT_FIRE, SHOT_STAR, SHOT_ARROW, SHOT_LEAF, SHOT_BUBBLE };
// Map chips: 0 to 4 cannot be entered, 5 to 9 can.
enum { CHIP_SEA = 0, CHIP_MOUNTAIN, CHIP_FOREST, CHIP_ROCK, CHIP_CLIFF, CHIP_GRASS, CHIP_PATH, CHIP_SAND,
       CHIP_BRIDGE, CHIP_FLOWERS, CHIP_COUNT };
// Rows of the map-point picture.
enum { POINT_FLAG = 0, POINT_CAVE, POINT_TOWER };
}  // namespace art
