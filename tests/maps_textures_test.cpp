/*
 * Checks the generated textures, the texture coordinates derived from vertex positions, and the
 * bump map with its smoothing pass. Maps are flat arrays stored row by row, which at() indexes.
 * Smoothing works in place, so an entry's result depends on neighbours already rewritten in the
 * same pass; the expected heights are traced in that order. The noise map draws from the scene's
 * randomState and so moves it on for later users.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "maps/lights.h"
#include "maps/textures.h"

namespace orlesk {
namespace {

std::size_t at(int row, int column) { return std::size_t(row) * kMapSize + column; }

TEST(MapsTexture, StripesAreSixteenWideStartingWhiteInEveryRow) {
  auto scene = makeScene(64, 164);
  fillTextureStripes(*scene);
  const uint8_t red[4] = {0x00, 0x00, 0xFF, 0x00};
  // Compares bytes in memory, not the integer, which fixes the order as blue, green, red, unused
  // on a little-endian machine.
  EXPECT_EQ(std::memcmp(&scene->Texture[at(0, 16)], red, 4), 0);
  EXPECT_EQ(scene->Texture[at(0, 15)], 0xFFFFFFFFu);
  EXPECT_EQ(scene->Texture[at(0, 31)], 0x00FF0000u);
  EXPECT_EQ(scene->Texture[at(0, 32)], 0xFFFFFFFFu);
  EXPECT_EQ(scene->Texture[at(0, 511)], 0x00FF0000u);
  for (int row = 1; row < kMapSize; ++row) {
    ASSERT_EQ(std::memcmp(&scene->Texture[at(row, 0)], &scene->Texture[0], kMapSize * 4), 0);
  }
}

TEST(MapsTexture, XorGreyLevelsAndWhite) {
  auto scene = makeScene(64, 164);
  fillTextureXor(*scene);
  EXPECT_EQ(scene->Texture[at(3, 5)], 0x00060606u);
  EXPECT_EQ(scene->Texture[at(300, 44)], 0u);
  EXPECT_EQ(scene->Texture[at(511, 0)], 0x00FFFFFFu);
  EXPECT_EQ(scene->Texture[at(256, 1)], 0x00010101u);  // 257 keeps only its low byte
  fillTextureWhite(*scene);
  for (uint32_t t : scene->Texture) ASSERT_EQ(t, 0xFFFFFFFFu);
}

TEST(MapsTexCoords, EachKindFromPositions) {
  struct Case {
    uint8_t kind;
    Vertex position;
    uint16_t u, v;
  };
  // Kinds 0 to 2 map a coordinate from -1..1 to 0..512, as (c + 1) * 256; they differ in the axes
  // used: x and y, y and z, z and y. Kind 3 takes u from the angle around the y axis, starting at
  // +z: a quarter turn to +x adds 64 to 256, a half turn adds 128.
  const Case cases[] = {
      {0, {1, -1, 0}, 512, 0},
      {0, {1.0f / 512, 3.0f / 512, 0}, 256, 258},  // 256.5 and 257.5 round to even
      {0, {-2, 0, 0}, uint16_t(-256), 256},        // outside the cube: kept to 16 bits
      {1, {0, 1, -1}, 512, 0},
      {2, {0, 1, -1}, 0, 512},
      {3, {0, 0, 1}, 256, 256},
      {3, {0, 0, -1}, 384, 256},
      {3, {1, 0, 0}, 320, 256},
      {3, {0, 1, 0}, 256, 320},  // the latitude's radius includes y itself
      {3, {0, 0, 0}, 256, 256},
  };
  auto scene = makeScene(64, 164);
  for (const Case& c : cases) {
    scene->texCoordKind = c.kind;
    scene->vertexCount = 2;
    scene->Vertices[0] = {0.5f, 0.5f, 0.5f};
    scene->Vertices[1] = c.position;
    scene->Vertices[2] = c.position;
    scene->TexCoords[2] = {7, 7};
    generateTexCoords(*scene);
    EXPECT_EQ(scene->TexCoords[1].u, c.u) << int(c.kind);
    EXPECT_EQ(scene->TexCoords[1].v, c.v) << int(c.kind);
    EXPECT_EQ(scene->TexCoords[2].u, 7);  // past vertexCount: untouched
  }
}

TEST(MapsBumpMap, OnePassDragsASpotDownAndRight) {
  std::array<uint8_t, kMapTexels> h{};
  h[at(100, 100)] = 255;
  smoothBumpMap(h);
  struct Case {
    int row, column, height;
  };
  // Each entry becomes a quarter of the sum of its four neighbours, rounded down, in row order.
  // (99,100) sees 255 below: 63. (99,101) then sees that 63 on its left: 15. (100,100) has 63
  // above and 63 on its left: 126 / 4 = 31. (98,100) was done while (99,100) was still 0.
  const Case cases[] = {{99, 100, 63}, {100, 99, 63},  {100, 100, 31}, {99, 101, 15},
                        {101, 99, 15}, {100, 101, 11}, {101, 100, 11}, {98, 100, 0},
                        {100, 98, 0},  {99, 99, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(h[at(c.row, c.column)], c.height) << c.row << "," << c.column;
  for (int row = 0; row < 99; ++row) {
    for (int column = 0; column < kMapSize; ++column) ASSERT_EQ(h[at(row, column)], 0);
  }
}

TEST(MapsBumpMap, NeighboursWrapAsOneLongRow) {
  std::array<uint8_t, kMapTexels> h{};
  h[at(511, 511)] = 255;
  smoothBumpMap(h);
  EXPECT_EQ(h[at(0, 0)], 63);  // its left neighbour is the very last entry
  EXPECT_EQ(h[at(0, 1)], 15);
  EXPECT_EQ(h[at(0, 2)], 3);
  EXPECT_EQ(h[at(0, 511)], 63);  // the row above row 0 is row 511
}

TEST(MapsBumpMap, TextureBrightnessIgnoresTheFourthByteAndUniformStaysUniform) {
  struct Case {
    uint32_t texel;
    uint8_t height;
  };
  // The height is the mean of the three low bytes, rounded down: (0x10 + 0x20 + 0x30) / 3 = 32,
  // and (1 + 1 + 0) / 3 = 0. Averaging four equal neighbours returns the same height, so smoothing
  // cannot blur the expected value.
  const Case cases[] = {
      {0xFFFFFFFFu, 255}, {0x80102030u, 32}, {0xFF000101u, 0}, {0x0000FFFFu, 170}};
  auto scene = makeScene(64, 164);
  scene->bumpKind = 1;
  for (const Case& c : cases) {
    scene->Texture.fill(c.texel);
    buildBumpMap(*scene);
    for (uint8_t h : scene->BumpMap) ASSERT_EQ(h, c.height) << std::hex << c.texel;
  }
}

TEST(MapsBumpMap, NoiseDrawsOncePerEntryFromTheSharedGenerator) {
  auto scene = makeScene(64, 164);
  scene->randomState = 0x1234;
  uint16_t expectedState = 0x1234;
  // Replays the draws on a separate state, one per entry, to know where the scene's generator must
  // stand afterwards.
  for (std::size_t k = 0; k < kMapTexels; ++k) nextRandom(expectedState, 0, 255);
  buildBumpMap(*scene);
  EXPECT_EQ(scene->randomState, expectedState);
  uint8_t lowest = 255, highest = 0;
  for (uint8_t h : scene->BumpMap) {
    lowest = std::min(lowest, h);
    highest = std::max(highest, h);
  }
  EXPECT_LT(lowest, highest);
  // The draws stop at 254 and an average cannot exceed its largest input.
  EXPECT_LT(highest, 255);
}

}  // namespace
}  // namespace orlesk
