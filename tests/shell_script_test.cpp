/*
 * Feeds script text to parseScript and compares the resulting entries, or the error, with what the
 * text should give. The first test takes a script of valid lines, the second a table of refused
 * ones whose errors must name the right line. The last checks the text that stateText writes for a
 * fresh scene. No app is started: the tests work on strings and in-memory values.
 */
#include <gtest/gtest.h>

#include "shell/headless.h"
#include "shell/script.h"

namespace orlesk::shell {
namespace {

TEST(Script, ParsesEveryKindOfLine) {
  std::vector<ScriptLine> l;
  const Result parsed = parseScript(
      "# a comment line\n"
      "key Space\n"
      "key 0x44   # D\n"
      "mouse move 10 -20\n"
      "mouse down right 5 6\n"
      "mouse up left 7 8\n"
      "close\n"
      "frames 12\n"
      "dialog /tmp/a file.raw\n"
      "dialog cancel\n"
      "screenshot out.png\n"
      "dump bumpmap b.bin\n"
      "state s.txt\n",
      l);
  ASSERT_TRUE(parsed) << parsed.error;
  // Thirteen lines give twelve entries because the comment line yields none. The assertion also
  // ends the test before an index below could run past the end.
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0].message.kind, MessageKind::KeyDown);
  EXPECT_EQ(l[0].message.key, 0x20u);
  EXPECT_EQ(l[0].lineNumber, 2);
  EXPECT_EQ(l[1].message.key, 0x44u);
  EXPECT_EQ(l[2].message.kind, MessageKind::MouseMove);
  EXPECT_EQ(l[2].message.y, -20);
  EXPECT_EQ(l[3].message.kind, MessageKind::RightDown);
  EXPECT_EQ(l[4].message.kind, MessageKind::LeftUp);
  EXPECT_EQ(l[5].message.kind, MessageKind::Close);
  EXPECT_EQ(l[6].frames, 12);
  // The path keeps its space, while the word cancel leaves the answer empty.
  EXPECT_EQ(l[7].answer, "/tmp/a file.raw");
  EXPECT_FALSE(l[8].answer.has_value());
  EXPECT_EQ(l[9].file, "out.png");
  EXPECT_EQ(l[10].name, "bumpmap");
  EXPECT_EQ(l[11].kind, ScriptLine::Kind::State);
}

TEST(Script, RefusesBadLinesWithTheirNumber) {
  using namespace std::string_literals;
  // The last two inputs need the s suffix: built from a plain literal, the string would end at the
  // embedded NUL and the parser would never see that byte.
  const std::pair<std::string, const char*> bad[] = {
      {"key\n", "line 1"},
      {"\nkey Nope\n", "line 2"},
      {"mouse move 1\n", "line 1"},
      {"mouse down middle 1 2\n", "line 1"},
      {"mouse move 1 99999\n", "line 1"},
      {"frames -1\n", "line 1"},
      {"frames many\n", "line 1"},
      {"dump vertices\n", "line 1"},
      {"dump everything x\n", "line 1"},
      {"screenshot\n", "line 1"},
      {"close now\n", "line 1"},
      {"jump\n", "line 1"},
      {"frames 3\nstate nul\0tail.txt\n"s, "line 2: holds a NUL byte"},
      {"# a comment \0 too\n"s, "line 1: holds a NUL byte"},
  };
  for (const auto& [text, where] : bad) {
    std::vector<ScriptLine> lines;
    const Result r = parseScript(text, lines);
    EXPECT_FALSE(r) << text;
    // rfind from position 0 matches only at the start, so the error must begin with the expected
    // text.
    EXPECT_EQ(r.error.rfind(where, 0), 0u) << text << " -> " << r.error;
  }
}

TEST(Script, StateListsEverySetting) {
  auto scene = makeScene(640, 480);
  const std::string text = stateText(*scene);
  // The newline pins the end of each value: "zoom 190" cannot match "zoom 1900". Sizes follow from
  // 640 by 480: viewHeight is 480 - 100 = 380, zoom 380 / 2 = 190, outlineLimit 640 - 3 and 480 -
  // 3.
  for (const char* name : {"RenderMode 1\n",
                           "MeshSource 0\n",
                           "rotationAngle 0 0 0\n",
                           "rotationAxis 0\n",
                           "autoRotateStep 1\n",
                           "angleUnit 0.0245436914\n",
                           "zoom 190\n",
                           "zoomInFactor 1.20000005\n",
                           "zoomOutFactor 0.800000012\n",
                           "screenWidth 640\n",
                           "viewHeight 380\n",
                           "screenCentreX 320\n",
                           "screenCentreY 240\n",
                           "depthOffset 1000\n",
                           "outlineLimit 637 477\n",
                           "trailMode 0\n",
                           "texCoordKind 0\n",
                           "bumpKind 0\n",
                           "textureKind 0\n",
                           "selectedProfile 0\n",
                           "modelFileKind 0\n",
                           "vertexCount 4\n",
                           "faceCount 4\n",
                           "randomState 0\n",
                           "profileBlockSize 0\n",
                           "paramDragActive 0\n",
                           "pointDragActive 0\n",
                           "textureDragActive 0\n",
                           "selectedPoint 0\n"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace orlesk::shell
